# The ".FR3" file of the second engine.
tabulon_test_program(frx_format_tests QT_CORE
  SOURCES format_test.cpp
  LINK tabulon_frx)

# Runs, printing, export and the preview window of the second engine.
tabulon_test_program(frx_report_tests QT
  SOURCES run_test.cpp
  LINK tabulon_frx tabulon_db tabulon_engine Qt6::Test)
