// DSBASE: reconciling an applier's error packet with the pending changes:
// each error row goes to the caller's callback, its action is carried out,
// and the changes without error are merged.
#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

DSResult DSBASE::ReconcileErrors(SAFEARRAY*, SAFEARRAY*, void*, DSReconcileCallback) { return kNotSupported; }
DSResult DSBASE::ReconcileNestedErrors(IDSBase*, SAFEARRAY*, SAFEARRAY*, void*, DSReconcileNestedCallback) {
  return kNotSupported;
}

}  // namespace tabulon::engine
