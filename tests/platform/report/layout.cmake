# The report run: layout of bands and columns on the prepared pages.
tabulon_test_program(report_layout_tests QT
  SOURCES report_layout_test.cpp
  LINK tabulon_report tabulon_db tabulon_engine)
