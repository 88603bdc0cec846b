// DSBASE operations. Error texts are complete; the record store, packets,
// indexes and edits are added with their own modules.
#include "engine/ds_base.h"

#include <algorithm>
#include <cstring>

#include "engine/error_text.h"
#include "engine/result_codes.h"

namespace tabulon::engine {

// Error lookup answers from two sources: a constraint message held by the dataset, handed out
// once, and otherwise the engine's error texts, in UTF-8 or ANSI as error_texts_utf8_ selects. The
// remaining operations touch no state and return a fixed result code. They leave output parameters
// as the caller set them, so the result must be checked before an output is read.
DSResult DSBASE::LookupErrorText(uint32_t code, char* text) {
  // With a null text the message cannot be delivered, so it stays pending and the call goes on to
  // the general lookup.
  if (code == kConstraintFailed && text != nullptr && !constraint_message_.empty()) {
    // The failed constraint's own message, handed out once.
    const size_t n = std::min(constraint_message_.size(), static_cast<size_t>(kErrorTextBufferSize - 1));
    // n is capped one below kErrorTextBufferSize so that the terminator still fits. A message of
    // that size or longer loses its tail; a shorter one of 10 bytes writes 11.
    std::memcpy(text, constraint_message_.data(), n);
    text[n] = '\0';
    // Clearing makes the next lookup of this code fall through to the general text instead of
    // repeating the message of an earlier failure.
    constraint_message_.clear();
    return kOk;
  }
  return error_texts_utf8_ ? LookupErrorTextUtf8(code, text) : LookupErrorTextAnsi(code, text);
}

// Slots 23 to 25 have no operation and refuse; slot 26 accepts and ignores.
DSResult DSBASE::Reserved23() { return kNotApplicable; }
DSResult DSBASE::Reserved24() { return kNotApplicable; }
DSResult DSBASE::Reserved25() { return kNotApplicable; }
DSResult DSBASE::Reserved26(void*, void*, void*, void*) { return kOk; }

// Not yet supported.
DSResult DSBASE::DefineDataset(uint32_t, DSFLDDesc*, const char*) { return kNotSupported; }
DSResult DSBASE::AppendFieldDesc(DSFLDDesc*) { return kNotSupported; }
DSResult DSBASE::LoadDataPacket(SAFEARRAY*, uint32_t) { return kNotSupported; }
DSResult DSBASE::ReadOptParam(uint32_t, uint32_t, char*, uint32_t*, uint32_t*, void**) { return kNotSupported; }
DSResult DSBASE::WriteOptParam(uint32_t, const char*, uint32_t, uint32_t, const void*) { return kNotSupported; }
DSResult DSBASE::ReadDatasetProps(DSProps*) { return kNotSupported; }
DSResult DSBASE::ReadFieldDescs(DSFLDDesc*) { return kNotSupported; }
DSResult DSBASE::ReadIndexDescs(DSIDXDesc*) { return kNotSupported; }
// No interface is handed out here, nor by GetNestedDataset and CloneDataset below, so the caller
// gains no reference to release.
DSResult DSBASE::ExtractDelta(IDSBase**) { return kNotSupported; }
DSResult DSBASE::SaveToPacket(SAFEARRAY**) { return kNotSupported; }
DSResult DSBASE::CommitChanges() { return kNotSupported; }
DSResult DSBASE::MarkFieldBlank(uint8_t*, uint32_t, uint32_t, uint32_t) { return kNotSupported; }
DSResult DSBASE::AddIndex(const DSIDXDesc*) { return kNotSupported; }
DSResult DSBASE::DeleteIndex(const char*) { return kNotSupported; }
// The return value is a result code, not an ordering of the two values.
DSResult DSBASE::CompareFieldValues(uint32_t, const void*, const void*, uint32_t, uint32_t) { return kNotSupported; }
DSResult DSBASE::QueryProperty(uint32_t, void*) { return kNotSupported; }
DSResult DSBASE::AssignProperty(uint32_t, uint32_t) { return kNotSupported; }
// Neither the context nor the callback is stored, so the dataset keeps no pointer to the caller's
// data after the call.
DSResult DSBASE::SetCalcCallback(void*, DSCalcCallback) { return kNotSupported; }
DSResult DSBASE::ReconcileErrors(SAFEARRAY*, SAFEARRAY*, void*, DSReconcileCallback) { return kNotSupported; }
DSResult DSBASE::ResetData() { return kNotSupported; }
DSResult DSBASE::RevertToSavepoint(uint32_t) { return kNotSupported; }
DSResult DSBASE::GetNestedDataset(uint32_t, IDSBase**) { return kNotSupported; }
DSResult DSBASE::LinkAsDetail(IDSBase*, uint32_t, const uint32_t*, const uint32_t*, const char*, const char*) {
  return kNotSupported;
}
DSResult DSBASE::RefreshFromPacket(SAFEARRAY*, uint32_t) { return kNotSupported; }
DSResult DSBASE::FreeBlobs(uint32_t) { return kNotSupported; }
DSResult DSBASE::CloneDataset(uint32_t, uint32_t, uint32_t, IDSBase**) { return kNotSupported; }
DSResult DSBASE::ReconcileNestedErrors(IDSBase*, SAFEARRAY*, SAFEARRAY*, void*, DSReconcileNestedCallback) {
  return kNotSupported;
}
DSResult DSBASE::RemoveOptParam(uint32_t, const char*) { return kNotSupported; }

}  // namespace tabulon::engine
