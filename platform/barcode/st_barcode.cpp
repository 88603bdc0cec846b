// TStBarCode (to be written).
#include "platform/barcode/st_barcode.h"
