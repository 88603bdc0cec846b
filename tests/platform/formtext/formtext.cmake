# The form-text reader (values, objects, malformed texts) and the loader
# that makes components of it.
tabulon_test_program(form_text_tests QT_CORE
  SOURCES
    form_text_parser_test.cpp
    form_text_loader_test.cpp
  LINK tabulon_form_text)
