// Benchmarks of barcode symbols in report pages (to be written).
