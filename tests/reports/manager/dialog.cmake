# The print manager's dialog on the offscreen platform: controls, menu and
# its enabling rules, variant nodes, results, stacking, the style dialog,
# and deleting and copying variants on disk and in a file store.
tabulon_test_program(report_manager_dialog_tests QT
  SOURCES
    dialog_form_test.cpp
    dialog_files_test.cpp
  LINK tabulon_report_manager tabulon_report tabulon_store_test_support Qt6::Test)
