# The print flow: the print dialog's run, the run without a dialog, the
# repetitions and the per-report print settings, through the PDF print
# folder and the modal responders.
tabulon_test_program(print_flow_tests QT
  SOURCES
    print_flow_test.cpp
    print_run_test.cpp
  LINK tabulon_report_editor tabulon_report_preview tabulon_report tabulon_store_test_support tabulon_report_folders_test_support Qt6::PrintSupport)
