// (being written)
#include "platform/report/quick_rep.h"
