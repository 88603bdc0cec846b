# The print manager: report kinds and file names, Execute through the
# dialog and alert seams, the report-editor branch printing to the PDF
# print folder, and the workbook branch.
tabulon_test_program(report_manager_tests QT
  SOURCES
    manager_names_test.cpp
    manager_execute_test.cpp
    manager_banded_test.cpp
    manager_workbook_test.cpp
  LINK tabulon_report_manager tabulon_report_preview tabulon_report tabulon_store_test_support
    tabulon_report_folders_test_support tabulon_db_test_support tabulon_engine Qt6::PrintSupport)
