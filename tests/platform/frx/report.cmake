# The ".FR3" file of the second engine.
tabulon_test_program(frx_format_tests QT_CORE
  SOURCES format_test.cpp
  LINK tabulon_frx)
