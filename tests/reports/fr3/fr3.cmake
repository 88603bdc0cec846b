# The second engine's front end: its seams, its runs through the designer,
# preview, print and export, the print manager's second-engine branch and
# the conversion of banded variants.
tabulon_test_program(report_fr3_tests QT
  SOURCES
    fr3_manager_test.cpp
  LINK tabulon_report_fr3 tabulon_report_manager tabulon_report_preview tabulon_report tabulon_frx
    tabulon_store_test_support tabulon_db_test_support tabulon_engine Qt6::PrintSupport)
