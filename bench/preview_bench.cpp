// Benchmarks of the report preview (to be written).
