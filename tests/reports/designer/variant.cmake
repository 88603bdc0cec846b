# The designer's variant commands and closing, their dialogs and the
# caption text editor.
tabulon_test_program(designer_variant_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/variant_dialogs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_loop_test.cpp
  LINK tabulon_report_designer tabulon_variant_fixture tabulon_store_test_support tabulon_report_folders_test_support
    tabulon_report_preview Qt6::Test
    Qt6::PrintSupport)
