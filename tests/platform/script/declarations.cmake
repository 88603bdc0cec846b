# Declaration texts, declared classes and functions, the items of a script
# and the module list.
tabulon_test_program(script_declaration_tests QT_CORE
  SOURCES declaration_test.cpp items_test.cpp
  LINK tabulon_script)
