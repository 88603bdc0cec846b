# Variant files: names, value kinds, whole files on disk and in the store,
# and applying them onto reports.

# The host-form fixture (variant_fixture.h), shared with the variant
# reader's fuzz target and the editor benchmark.
add_library(tabulon_variant_fixture INTERFACE)
tabulon_include_root(tabulon_variant_fixture)
target_link_libraries(tabulon_variant_fixture INTERFACE tabulon_report_editor)

tabulon_test_program(variant_file_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/variant_names_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_apply_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_round_trip_test.cpp
  LINK tabulon_report_editor tabulon_variant_fixture tabulon_store_test_support)
