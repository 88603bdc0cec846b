// DSBASE: refreshing records from a packet of current rows, keeping the
// user's pending changes, with the nested rows a row carries.
#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

DSResult DSBASE::RefreshFromPacket(SAFEARRAY*, uint32_t) { return kNotSupported; }

uint32_t DSBASE::RefreshMerge(DSBASE&, std::span<const uint32_t>, const RefreshOptions&) { return kNotSupported; }

}  // namespace tabulon::engine
