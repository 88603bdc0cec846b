# The designer's interaction: opening and its loop, hooking, selection with
# handles and frames, the mouse, placing and deleting, the status bar.

# The host-form fixture (designer_fixture.h), shared with the designer
# benchmark.
add_library(tabulon_designer_fixture INTERFACE)
tabulon_include_root(tabulon_designer_fixture)
target_link_libraries(tabulon_designer_fixture INTERFACE tabulon_report_designer tabulon_variant_fixture Qt6::Test)

tabulon_test_program(designer_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/designer_mouse_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/designer_edit_test.cpp
  LINK tabulon_designer_fixture)
