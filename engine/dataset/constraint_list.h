// The constraint list: the compiled record and field constraints, default
// values and callback checks of one dataset (a filter index keeps a list of
// its own for its filters). Each item keeps a copy of its expression block,
// so that the whole list can be compiled again when the record layout
// changes.
//
// Ownership: the list owns the block copies and the compiled contexts; the
// blob reader of the schema they were compiled with must outlive them.
// Thread rules: the owner's lock. The message reference stays valid until
// the next check; the scratch record until the next call of scratch().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/expression/expression.h"
#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

// Where the values of default expressions go: the owner stores a value of
// the compiled result type into a field of a record buffer as it stores
// any value given for that field (cut to its width, converted to its
// string form). Answers 0 or the code of a value the field cannot take.
class DefaultTarget {
 public:
  virtual ~DefaultTarget() = default;
  [[nodiscard]] virtual uint32_t StoreDefault(uint8_t* record, uint32_t field, const uint8_t* value,
                                              const ExpressionResultType& type) = 0;
};

class ConstraintList {
 public:
  struct Item {
    uint32_t id = 0;
    std::vector<uint8_t> block;  // the expression block as given (empty for a callback item)
    ExpressionPtr context;       // null for a callback item
    void* user_data = nullptr;
    DSFilterCallback callback = nullptr;
    uint32_t kind = expr_block::kKindFilter;
    uint16_t field = 0;  // the field the expression is about, 0 for the whole record
    bool required = false;
  };

  // Compiles `length` bytes of `block` as an expression of `kind` for the
  // schema and adds it after the others; its id goes to *id. On failure
  // nothing is added and the compiler's code is returned (9986 also for a
  // header naming a field the schema does not have).
  [[nodiscard]] uint32_t AddCompiled(const uint8_t* block, size_t length, uint32_t kind, const ExpressionSchema& schema,
                                     uint32_t* id);
  // Adds a check by callback: a record fails when it answers 0.
  [[nodiscard]] uint32_t AddCallback(void* user_data, DSFilterCallback callback, uint32_t* id);
  // 0, or 8712 when no item has that id.
  [[nodiscard]] uint32_t Remove(uint32_t id);
  // Removes every item about field `field`.
  void RemoveField(uint32_t field);
  // Compiles every compiled item anew for a changed layout, taking its
  // field number and required flag again. An item that no longer compiles
  // (a field it names is gone) is dropped; the first failure code is
  // returned, the list holding the items that did compile.
  [[nodiscard]] uint32_t Recompile(const ExpressionSchema& schema);

  // Checks a record against every constraint and callback item in order
  // (defaults aside); false at the first that fails, with its message
  // kept (empty for a callback item).
  [[nodiscard]] bool CheckRecord(const uint8_t* record);
  // Checks a record against the constraints about one field; false at the
  // first that fails, with its message kept.
  [[nodiscard]] bool CheckField(const uint8_t* record, uint32_t field);
  // Evaluates every default on the record and hands each value that is
  // not blank to the target for its field; the first code it answers.
  [[nodiscard]] uint32_t ApplyDefaults(uint8_t* record, DefaultTarget& target);

  // The message of the constraint that failed last.
  const std::string& message() const { return message_; }
  const std::vector<Item>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  bool has_defaults() const { return defaults_ != 0; }
  // A record buffer of at least `size` bytes for the owner's checks; null
  // when memory runs out.
  uint8_t* scratch(size_t size);

 private:
  [[nodiscard]] static uint32_t Compile(Item& item, const ExpressionSchema& schema);
  void Count();

  std::vector<Item> items_;
  uint32_t next_id_ = 1;
  size_t defaults_ = 0;
  std::vector<uint8_t> scratch_;
  std::string message_;
};

}  // namespace tabulon::engine
