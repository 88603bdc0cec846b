# Variant files: names, value kinds, whole files on disk and in the store,
# and applying them onto reports.
tabulon_test_program(variant_file_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/variant_names_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_apply_test.cpp
  LINK tabulon_report_editor tabulon_store_test_support)
