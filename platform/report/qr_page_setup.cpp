// (being written)
#include "platform/report/qr_page_setup.h"
