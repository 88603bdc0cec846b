// (being written)
#include "platform/report/qr_composite.h"
