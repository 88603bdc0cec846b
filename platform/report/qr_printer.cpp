// (being written)
#include "platform/report/qr_printer.h"
