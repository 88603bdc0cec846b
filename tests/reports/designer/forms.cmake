# The designer's element editors on the offscreen platform: the barcode
# editor (each control on the preview, showing and copying properties, the
# font and expression buttons) and the expression builder.
tabulon_test_program(report_designer_forms_tests QT
  SOURCES
    forms_barcode_test.cpp
    forms_expression_builder_test.cpp
  LINK tabulon_report_designer tabulon_engine Qt6::Test)
