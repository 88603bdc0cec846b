// (being written)
#include "platform/report/qr_types.h"
