// (being written)
#include "platform/report/qr_printers.h"
