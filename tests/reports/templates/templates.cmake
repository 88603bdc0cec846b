# Report templates read from form text: a whole template printed to PDF,
# the bindings of the report classes, datasets left closed, and refusals;
# persistent fields of datasets and a table's database folder or alias.
tabulon_test_program(report_template_tests QT
  SOURCES
    report_template_test.cpp
    template_fields_test.cpp
  LINK tabulon_report_templates tabulon_report tabulon_report_editor tabulon_bde tabulon_db tabulon_engine)
