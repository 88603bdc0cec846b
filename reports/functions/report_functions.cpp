// (being written)
#include "reports/functions/report_functions.h"
