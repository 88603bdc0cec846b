// DSBASE: the index list, AddIndex, DeleteIndex, ReadIndexDescs and
// rebuilding.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "platform/nls/code_page.h"
#include "platform/nls/collation.h"

namespace tabulon::engine {
namespace {

// Compares position by position, so keys on fields 2, 5 and on 5, 2 differ. The per-field flags
// count as true or false, whatever nonzero value they hold, and names are not compared.
bool SameKeys(const DSIDXDesc& a, const DSIDXDesc& b) {
  if (a.iFields != b.iFields || a.bUnique != b.bUnique) return false;
  for (int32_t k = 0; k < a.iFields; ++k) {
    if (a.iKeyFields[k] != b.iKeyFields[k] || (a.bDescending[k] != 0) != (b.bDescending[k] != 0) ||
        (a.bCaseInsensitive[k] != 0) != (b.bCaseInsensitive[k] != 0))
      return false;
  }
  return true;
}

}  // namespace

uint32_t DSBASE::RegisterIndex(std::unique_ptr<DSIDX> index) {
  try {
    // The list takes the pointer before the unique_ptr lets go of it: if push_back throws, the
    // index is still owned here and is destroyed on return.
    indexes_.push_back(index.get());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  index.release();
  return kOk;
}

DSIDX* DSBASE::FindIndex(const char* name) const {
  if (name == nullptr) return nullptr;
  const uint32_t cp = nls::SystemAnsiCodePage();
  const std::u16string wanted = nls::AnsiToUtf16(name, cp);
  for (DSIDX* index : indexes_) {
    // Filters and hidden indexes cannot be found by name, so they neither block a name for
    // AddIndex nor can be removed through DeleteIndex.
    if (index->kind() == IndexKind::kFilter || index->hidden()) continue;
    if (nls::CompareStringUtf16(lcid_, nls::kSortStringSort, nls::AnsiToUtf16(index->name(), cp), wanted) == 0)
      return index;
  }
  return nullptr;
}

// Makes the link field the leading key, so that one master's details stand together. With link
// field 7, keys 2, 5 become 7, 2, 5; a description that already starts with 7 is left alone, and a
// full one is refused.
uint32_t DSBASE::LinkFieldFirst(DSIDXDesc* desc) const {
  if (link_field_ == 0) return kOk;
  if (desc->iFields > 0 && static_cast<uint32_t>(desc->iKeyFields[0]) == link_field_) return kOk;
  if (desc->iFields >= kMaxIndexFields) return kInvalidParameter;
  // Runs from the end down, so each key is moved before its place is overwritten.
  for (int32_t k = desc->iFields; k > 0; --k) {
    desc->iKeyFields[k] = desc->iKeyFields[k - 1];
    desc->bDescending[k] = desc->bDescending[k - 1];
    desc->bCaseInsensitive[k] = desc->bCaseInsensitive[k - 1];
  }
  desc->iKeyFields[0] = static_cast<int32_t>(link_field_);
  desc->bDescending[0] = 0;
  desc->bCaseInsensitive[0] = 0;
  ++desc->iFields;
  return kOk;
}

DSResult DSBASE::AddIndex(const DSIDXDesc* given) {
  if (given == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (state_ == State::kUndefined) return kNotApplicable;
  DSIDXDesc desc = *given;
  // The name may fill the whole array without a terminator; this cuts it off, in the copy and not
  // in the caller's description.
  desc.szName[sizeof desc.szName - 1] = '\0';
  if (desc.szName[0] == '\0') std::strcpy(desc.szName, kDefaultOrderName);
  if (desc.iFields < 0 || desc.iFields > kMaxIndexFields) return kInvalidParameter;
  // Done before the lookup, so that SameKeys compares like with like: the keys of an index added
  // earlier also got the link field in front.
  if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;

  if (DSIDX* existing = FindIndex(desc.szName)) {
    if (existing == default_order_) {
      // The default order is declared once, while it has no key fields.
      if (existing->has_keys() && !(link_field_ != 0 && existing->desc().iFields == 1)) return kIndexInUse;
      if (existing->defined()) return kIndexInUse;
      const DSIDXDesc before = existing->desc();
      if (const uint32_t rc = existing->Build(&desc); rc != kOk) {
        DropResult(existing->Build(&before), "the failure is reported; an order that cannot be restored is left empty");
        return rc;
      }
      existing->set_defined(true);
      return kOk;
    }
    // Declaring the same index again succeeds without doing anything; the same name with other
    // keys is refused.
    return SameKeys(existing->desc(), desc) ? static_cast<uint32_t>(kOk) : static_cast<uint32_t>(kNameNotUnique);
  }
  std::unique_ptr<DSIDX> index;
  try {
    index = std::make_unique<DSIDX>(this, IndexKind::kOrdinary, next_index_id_++);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Built before it is registered, so a failed build just destroys the index and the list never
  // shows it.
  if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
  return RegisterIndex(std::move(index));
}

// Unlike AddIndex, takes the description as it stands: no link field is put in front and the name
// is not checked against the list. *made is set only on success, and the index stays owned by the
// list.
uint32_t DSBASE::AddBuiltIndex(const DSIDXDesc& desc, const BuiltIndexOptions& options, DSIDX** made) {
  std::unique_ptr<DSIDX> index;
  try {
    index = std::make_unique<DSIDX>(this, IndexKind::kOrdinary, next_index_id_++);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  index->set_hidden(options.hidden);
  index->set_link_index(options.link_index);
  if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
  DSIDX* raw = index.get();
  if (const uint32_t rc = RegisterIndex(std::move(index)); rc != kOk) return rc;
  *made = raw;
  return kOk;
}

void DSBASE::ReleaseIndex(DSIDX* index) {
  if (index == nullptr || !index->DropUse()) return;
  DropIndex(index);
}

void DSBASE::DropIndex(DSIDX* index) {
  // Leaves the list and the two shortcut pointers before it is deleted, so nothing here still
  // points to it. The use count is not consulted; callers check it first.
  indexes_.erase(std::remove(indexes_.begin(), indexes_.end(), index), indexes_.end());
  if (index == default_order_) default_order_ = nullptr;
  if (index == change_index_) change_index_ = nullptr;
  delete index;
}

DSResult DSBASE::DeleteIndex(const char* name) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // An empty name stands for the default order, as in AddIndex, and that order cannot be deleted.
  if (name == nullptr || name[0] == '\0') return kIndexInUse;
  DSIDX* index = FindIndex(name);
  if (index == nullptr) return kNoSuchIndex;
  if (index == default_order_ || index->use_count() > 1) return kIndexInUse;
  DropIndex(index);
  return kOk;
}

// Writes one description per index that is neither a filter nor hidden, in list order. No count is
// returned, so the caller must provide enough room.
DSResult DSBASE::ReadIndexDescs(DSIDXDesc* out) {
  if (out == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  size_t n = 0;
  for (const DSIDX* index : indexes_)
    if (index->kind() != IndexKind::kFilter && !index->hidden()) out[n++] = index->desc();
  return kOk;
}

uint32_t DSBASE::RebuildIndexes() {
  if (delta_ && default_order_ != nullptr) {
    // In delta mode the default order holds every slot in slot order (a
    // nested dataset keeps its link field).
    DSIDXDesc desc{};
    std::strcpy(desc.szName, kDefaultOrderName);
    // Without a link field the description keeps no keys at all; with one, the link field becomes
    // its single key.
    if (const uint32_t rc = LinkFieldFirst(&desc); rc != kOk) return rc;
    if (const uint32_t rc = default_order_->Build(&desc); rc != kOk) return rc;
  }
  // Build(nullptr) rebuilds an index from the description it already has. The nested datasets
  // follow, each with its own nested ones, and the first failure ends the run.
  for (DSIDX* index : indexes_)
    if (const uint32_t rc = index->Build(nullptr); rc != kOk) return rc;
  for (NestedEntry& entry : nested_)
    if (const uint32_t rc = entry.dataset->RebuildIndexes(); rc != kOk) return rc;
  return kOk;
}

}  // namespace tabulon::engine
