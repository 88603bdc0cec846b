# Page files (saved and loaded through files and streams, damaged files
# refused), the PDF and page-picture export filters read back with poppler's
# pdftotext and Qt's image readers, and the export-filter library's order.
tabulon_test_program(report_pagefile_tests QT
  SOURCES
    page_file_test.cpp
    page_filters_test.cpp
  LINK tabulon_report tabulon_rtl Qt6::Test)
