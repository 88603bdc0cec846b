# Writers of prepared pages into further file types, read back by other
# tools: python readers of workbooks, documents and tables, unzip, xmllint,
# ghostscript and pdftotext, Qt's picture and SVG readers, a walk of the
# metafile records and golden label printer text.
find_package(Qt6 REQUIRED COMPONENTS Svg)
tabulon_test_program(report_page_writers_tests QT
  SOURCES
    page_writers_fixture.h
    page_writers_test.cpp
    page_writers_tables_test.cpp
  LINK tabulon_report_filters tabulon_report tabulon_rtl Qt6::Svg Qt6::Test)
target_compile_definitions(report_page_writers_tests PRIVATE
  TABULON_READ_TABLES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/read_tables.py")
