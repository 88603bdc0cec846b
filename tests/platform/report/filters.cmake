# Export filters: runs placed into rows and columns, CSV and text files
# (golden bytes), workbooks read back with xlrd, metafiles read by
# wmf2svg, HTML, and failed writes that leave no file.
tabulon_test_program(report_filters_tests QT
  SOURCES
    export_filters_test.cpp
    text_grid_test.cpp
  LINK tabulon_report tabulon_rtl tabulon_xls Qt6::Test)
