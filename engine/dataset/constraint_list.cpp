// The constraint list: adding, removing and recompiling items, and running
// the checks and defaults on record buffers.
#include "engine/dataset/constraint_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

// The compiler's results go to locals and reach the item only once both checks pass, so after a
// failure its context, field and required flag are as they were. Recompile depends on this: a
// context it has reset stays null and marks the item for removal.
uint32_t ConstraintList::Compile(Item& item, const ExpressionSchema& schema) {
  uint16_t field = 0;
  bool required = false;
  ExpressionPtr context;
  const uint32_t rc =
      CompileExpression(item.kind, item.block.data(), item.block.size(), &field, &context, &required, schema);
  if (rc != kOk) return rc;
  // A header about a field the dataset does not have could neither mark
  // that field nor be checked with it.
  if (field > schema.fields.size()) return kInvalidParameter;
  item.context = std::move(context);
  item.field = field;
  item.required = required;
  return kOk;
}

// Counted afresh from the items, so it must run after every change to the compiled ones.
// AddCallback can skip it, since a callback item has no context and never counts.
void ConstraintList::Count() {
  defaults_ = static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [](const Item& item) {
    return item.context != nullptr && item.kind == expr_block::kKindDefault;
  }));
}

uint32_t ConstraintList::AddCompiled(const uint8_t* block, size_t length, uint32_t kind, const ExpressionSchema& schema,
                                     uint32_t* id) {
  // A null block of length 0 goes on to the compiler as an empty block.
  if (block == nullptr && length != 0) return kInvalidParameter;
  try {
    Item item;
    item.kind = kind;
    if (length != 0) item.block.assign(block, block + length);
    if (const uint32_t rc = Compile(item, schema); rc != kOk) return rc;
    item.id = next_id_;
    items_.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Advanced only once the item is in the list, so a failed add uses up no id; removal never gives
  // one back.
  ++next_id_;
  Count();
  if (id != nullptr) *id = items_.back().id;
  return kOk;
}

uint32_t ConstraintList::AddCallback(void* user_data, DSFilterCallback callback, uint32_t* id) {
  if (callback == nullptr) return kInvalidParameter;
  try {
    Item item;
    item.id = next_id_;
    item.user_data = user_data;
    item.callback = callback;
    items_.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  ++next_id_;
  if (id != nullptr) *id = items_.back().id;
  return kOk;
}

uint32_t ConstraintList::Remove(uint32_t id) {
  const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.id == id; });
  if (it == items_.end()) return kObjectNotFound;
  items_.erase(it);
  Count();
  return kOk;
}

void ConstraintList::RemoveField(uint32_t field) {
  // Field 0 marks items about the whole record, which must not go along with a field.
  if (field == 0) return;
  std::erase_if(items_, [field](const Item& item) { return item.context != nullptr && item.field == field; });
  Count();
}

uint32_t ConstraintList::Recompile(const ExpressionSchema& schema) {
  uint32_t result = kOk;
  // The old contexts read the old layout: none may survive this.
  for (Item& item : items_) {
    if (item.callback != nullptr) continue;
    item.context.reset();
    // A failure does not end the loop: the later items still hold contexts for the old layout.
    if (const uint32_t rc = Compile(item, schema); rc != kOk && result == kOk) result = rc;
  }
  std::erase_if(items_, [](const Item& item) { return item.callback == nullptr && item.context == nullptr; });
  Count();
  return result;
}

bool ConstraintList::CheckRecord(const uint8_t* record) {
  for (Item& item : items_) {
    if (item.callback != nullptr) {
      if (item.callback(item.user_data, record) != 0) continue;
      // Otherwise the text of an earlier failure would be reported for this one.
      message_.clear();
      return false;
    }
    if (item.kind == expr_block::kKindDefault || EvaluateExpression(*item.context, record)) continue;
    message_ = CopyExpressionMessage(*item.context);
    return false;
  }
  return true;
}

// Callback items are passed over, having no context. Field 0 would select the constraints about
// the whole record.
bool ConstraintList::CheckField(const uint8_t* record, uint32_t field) {
  for (Item& item : items_) {
    if (item.context == nullptr || item.kind != expr_block::kKindConstraint || item.field != field) continue;
    if (EvaluateExpression(*item.context, record)) continue;
    message_ = CopyExpressionMessage(*item.context);
    return false;
  }
  return true;
}

// Defaults run in list order on the same buffer, so a later one can read what an earlier one
// stored. When the target refuses a value, the earlier ones are not undone.
uint32_t ConstraintList::ApplyDefaults(uint8_t* record, DefaultTarget& target) {
  if (defaults_ == 0) return kOk;
  for (Item& item : items_) {
    if (item.context == nullptr || item.kind != expr_block::kKindDefault || item.field == 0) continue;
    // A default is an assignment: its value is that of the last operation,
    // whatever the truth of it.
    static_cast<void>(EvaluateExpression(*item.context, record));
    const uint8_t* value = ExpressionResultValue(*item.context);
    // A blank result leaves the field as it is.
    if (value == nullptr) continue;
    if (const uint32_t rc = target.StoreDefault(record, item.field, value, ExpressionResultTypeOf(*item.context));
        rc != kOk)
      return rc;
  }
  return kOk;
}

uint8_t* ConstraintList::scratch(size_t size) {
  if (scratch_.size() < size) {
    try {
      // At least doubles: with 100 bytes held, a request for 120 makes 200 and one for 500 makes
      // 500. Old contents are not cleared.
      scratch_.resize(std::max(size, scratch_.size() * 2));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return scratch_.data();
}

}  // namespace tabulon::engine
