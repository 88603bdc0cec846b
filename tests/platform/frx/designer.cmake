# The designer: its editing logic without a window, and the window itself
# (tree, property table, page view, commands, saving, closing, screenshot).
tabulon_test_program(frx_designer_tests QT
  SOURCES designer_model_test.cpp designer_form_test.cpp
  LINK tabulon_frx Qt6::Test)
