// TREBarcode (to be written).
#include "reports/barcode/re_barcode.h"
