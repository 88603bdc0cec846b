# Seeded random report models (random_model.h), shared with the fuzz seeds.
add_library(tabulon_frx_test_support INTERFACE)
tabulon_include_root(tabulon_frx_test_support)
target_link_libraries(tabulon_frx_test_support INTERFACE tabulon_frx)

# The ".FR3" file of the second engine.
tabulon_test_program(frx_format_tests QT_CORE
  SOURCES format_test.cpp
  LINK tabulon_frx_test_support)

# Runs, printing, export and the preview window of the second engine.
tabulon_test_program(frx_report_tests QT
  SOURCES output_test.cpp run_test.cpp
  LINK tabulon_frx tabulon_report_test_support Qt6::Test)
