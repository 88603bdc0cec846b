// (being written)
#include "platform/report/qr_registry.h"
