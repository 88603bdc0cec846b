// (being written)
#include "platform/report/qr_band.h"
