# The printer object, page packing, printers, print jobs and PDF files (read
# back with poppler's pdftotext and pdfinfo).
tabulon_test_program(report_print_tests QT
  SOURCES
    page_pack_test.cpp
    print_jobs_test.cpp
    printer_object_test.cpp
  LINK tabulon_report tabulon_rtl Qt6::Test ZLIB::ZLIB)
