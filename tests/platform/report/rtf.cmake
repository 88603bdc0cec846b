# Rich text: the RTF reader's table of documents, the Cyrillic fixture's
# formats and its pixels on a printed page, the writer read back by our
# reader, and the export filter's file read by unrtf.
tabulon_test_program(report_rtf_tests QT
  SOURCES
    rtf_element_test.cpp
    rtf_reader_test.cpp
    rtf_writer_test.cpp
  LINK tabulon_report_test_support tabulon_nls Qt6::Test)
