// (being written)
#include "platform/report/qr_page.h"
