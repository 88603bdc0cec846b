# The Pascal-like front end and the tokenizer the script languages share.
tabulon_test_program(script_pascal_tests QT_CORE
  SOURCES pascal_parser_test.cpp
  LINK tabulon_script)
