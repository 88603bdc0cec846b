// (being written)
#include "platform/report/qr_format.h"
