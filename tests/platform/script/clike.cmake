# The C-like front end: programs run through a script object, errors with
# their places, units through #include and Evaluate.
tabulon_test_program(script_clike_tests QT_CORE
  SOURCES clike_test.cpp
  LINK tabulon_script)
