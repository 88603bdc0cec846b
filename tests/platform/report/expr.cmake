# Report expressions and masks, over client datasets of the real engine.
# The result text for test tables is shared with the report function tests.
add_library(tabulon_report_expr_test_support INTERFACE)
tabulon_include_root(tabulon_report_expr_test_support)
target_link_libraries(tabulon_report_expr_test_support INTERFACE tabulon_report)

tabulon_test_program(report_expr_tests QT_CORE
  SOURCES expr_test.cpp format_test.cpp
  LINK tabulon_report tabulon_report_expr_test_support tabulon_db tabulon_engine)
