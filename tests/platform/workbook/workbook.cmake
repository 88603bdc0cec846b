# Tests of platform/workbook: references and formulas moved over the
# bands, value cells, and templates filled and read back by python
# openpyxl (read_workbook.py beside this file).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WORKBOOK_TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(WORKBOOK_TEST_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
tabulon_test_program(workbook_tests QT_CORE
  SOURCES
    workbook_fill_test.cpp
    workbook_formula_test.cpp
    workbook_test_support.cpp
  LINK tabulon_workbook tabulon_rtl Qt6::Core PkgConfig::WORKBOOK_TEST_LIBZIP PkgConfig::WORKBOOK_TEST_XLSXWRITER)
target_compile_definitions(workbook_tests PRIVATE TABULON_WORKBOOK_TEST_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}")
