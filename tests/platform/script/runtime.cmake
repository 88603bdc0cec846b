# Compiling and running scripts: programs and their globals, errors and
# their places, units, Evaluate, handlers, objects, events and Terminate.
tabulon_test_program(script_runtime_tests QT_CORE
  SOURCES runtime_test.cpp runtime_calls_test.cpp
  LINK tabulon_script)
