// (being written)
#include "platform/report/qr_printable.h"
