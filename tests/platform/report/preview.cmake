# The preview control (page view, zoom, thumbnails, search marks) and the
# search dialog, on the offscreen platform.
tabulon_test_program(report_preview_tests QT
  SOURCES preview_test.cpp preview_picture_test.cpp
  LINK tabulon_report Qt6::Test)
