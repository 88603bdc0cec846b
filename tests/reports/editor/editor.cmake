# The report editor component: attaching to the report, its export
# filters, the data and after-report steps as report expressions read
# them, element parameters, label captions, shared state and registration.
tabulon_test_program(editor_component_tests QT
  SOURCES
    editor_component_test.cpp
    editor_steps_test.cpp
  LINK tabulon_report_editor tabulon_report tabulon_bde Qt6::Test)
