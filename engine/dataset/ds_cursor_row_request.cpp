// DSCursor: row requests: a packet of the current record and of its
// masters' current records that asks a provider for details, blobs or a
// refreshed row, and merging the provider's answer back into each level.
#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

DSResult DSCursor::BuildRowRequest(uint32_t, uint32_t, uint32_t, uint32_t, SAFEARRAY**) { return kNotSupported; }
DSResult DSCursor::ApplyRowRefresh(SAFEARRAY*) { return kNotSupported; }

}  // namespace tabulon::engine
