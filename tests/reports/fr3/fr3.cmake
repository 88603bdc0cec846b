# The second engine's front end: its seams, its runs through the designer,
# preview, print and export, the print manager's second-engine branch and
# the conversion of banded variants.
tabulon_test_program(report_fr3_tests QT
  SOURCES
    fr3_manager_test.cpp
    fr3_run_test.cpp
    fr3_flow_test.cpp
    fr3_convert_test.cpp
    fr3_export_test.cpp
  LINK tabulon_report_fr3 tabulon_report_manager tabulon_report_preview tabulon_report tabulon_frx
    tabulon_store_test_support tabulon_report_folders_test_support tabulon_db_test_support tabulon_engine Qt6::PrintSupport)
# The print manager's test fixture is shared with the manager's own tests.
set(fr3_tests_root ${PROJECT_BINARY_DIR}/include_roots/report_fr3_tests/tests/reports)
file(REMOVE ${fr3_tests_root}/manager)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/tests/reports/manager ${fr3_tests_root}/manager SYMBOLIC)
