# The workbook data module: filling templates into workbooks (read back by
# python3 with openpyxl), opening them for editing, the variant name
# question, and datasets as tables of the fill.
tabulon_test_program(report_xls_tests QT
  SOURCES
    xls_save_test.cpp
    xls_design_test.cpp
    xls_values_test.cpp
  LINK tabulon_report_manager tabulon_db tabulon_engine tabulon_store_test_support Qt6::Test)
