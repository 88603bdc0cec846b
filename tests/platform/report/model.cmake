# The report model: components, registry, page settings, page drawing and
# design painting.
tabulon_test_program(report_model_tests QT
  SOURCES model_component_test.cpp model_page_test.cpp
  LINK tabulon_report tabulon_db tabulon_vcl Qt6::Test)
