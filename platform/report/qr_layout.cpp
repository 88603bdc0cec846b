// (being written)
#include "platform/report/qr_layout.h"
