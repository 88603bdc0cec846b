// (being written)
#include "platform/report/qr_expr.h"
