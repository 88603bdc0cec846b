# The designer's tool window: rules and values, alignment, spin boxes
# (widget-free parts) and the window's controls on a host form.
tabulon_test_program(designer_panel_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/panel_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/panel_actions_test.cpp
  LINK tabulon_report_designer tabulon_variant_fixture)
