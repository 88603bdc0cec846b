# The Basic-like front end: programs and the globals they leave, a class
# declared by a module, units through OnGetUnit, errors and their places.
tabulon_test_program(script_basic_tests QT_CORE
  SOURCES basic_script_test.cpp
  LINK tabulon_script)
