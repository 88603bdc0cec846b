# The report run: layout of bands and columns on the prepared pages, and the
# run under hostile reports and interfering code.
tabulon_test_program(report_layout_tests QT
  SOURCES report_layout_test.cpp report_run_hostile_test.cpp
  LINK tabulon_report tabulon_db tabulon_engine)
