# Script values (and their QVariant forms), the object handle table and the
# standard library.
tabulon_test_program(script_values_tests QT_CORE
  SOURCES library_script_test.cpp library_test.cpp object_table_test.cpp value_test.cpp variant_test.cpp
  LINK tabulon_script)
