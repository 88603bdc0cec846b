# The report editor's small forms on the offscreen platform: the print
# dialog (stacking, copies as one stream, buttons and menu, the style
# dialog, deleting variants) and the element list, report properties,
# shape editor and field list.
tabulon_test_program(report_forms_tests QT
  SOURCES
    forms_print_dialog_test.cpp
    forms_small_test.cpp
  LINK tabulon_report_editor tabulon_report tabulon_report_preview Qt6::Test)
