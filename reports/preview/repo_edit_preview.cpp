// TRepoEditPreview (to be written).
#include "reports/preview/repo_edit_preview.h"
