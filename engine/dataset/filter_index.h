// DSIDXFILT: the index a cursor's filters make. It lists the records of an
// order (its descriptor's) that pass every filter of its list (compiled
// expressions and callbacks), and keeps itself so on every insert, delete
// and replace of the dataset.
//
// Ownership: as every index, owned through its use count; it belongs to the
// cursor that made it and is dropped with its last use. It owns its filter
// list. Thread rules: the dataset's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dataset/constraint_list.h"
#include "engine/dataset/dataset_index.h"

namespace tabulon::engine {

class DSIDXFILT final : public DSIDX {
 public:
  DSIDXFILT(DSBASE* dataset, uint32_t id);

  // Builds from a descriptor (null: the stored one). A given list of
  // record numbers is taken as already in the descriptor's order (the
  // entries of a base index whose order begins like it); without one the
  // dataset's records are sorted. Only records that pass are kept. The
  // filters are compiled again first when the record size changed.
  [[nodiscard]] uint32_t Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records = nullptr) override;
  [[nodiscard]] uint32_t Insert(uint32_t record) override;
  [[nodiscard]] uint32_t Delete(uint32_t record) override;
  [[nodiscard]] uint32_t Replace(uint32_t new_record, uint32_t old_record) override;
  // Builds from the entries of `base`, whose order begins like `desc`'s
  // (null: from the dataset's records, sorted).
  [[nodiscard]] uint32_t BuildFrom(const DSIDXDesc& desc, const DSIDX* base);

  // Adds a filter to the list (the index is not rebuilt); its id to *id.
  [[nodiscard]] uint32_t AddExpression(const uint8_t* block, size_t length, uint32_t* id);
  [[nodiscard]] uint32_t AddCallback(void* value, DSFilterCallback callback, uint32_t* id);
  // 0, or 8712 when no filter has that id (the index is not rebuilt).
  [[nodiscard]] uint32_t RemoveFilter(uint32_t id);
  void RemoveAllFilters();
  const ConstraintList& filters() const { return filters_; }

  // Whether a stored record passes every filter.
  [[nodiscard]] bool Passes(uint32_t record);

 private:
  // Compiles the filters anew when the dataset's record size is no longer
  // the one they were compiled for.
  [[nodiscard]] uint32_t FollowLayout();
  // Drops the entries that do not pass, keeping the order of the others.
  void KeepPassing();
  // Notes the fields a check must copy out of the column store: those
  // whose names the expressions' literal pools hold, or all of them when
  // a callback (which sees the whole record) or a child field is there.
  void NoteFieldsRead();
  // Builds from `count` records that `record_at` (0-based) gives in order.
  template <typename At>
  [[nodiscard]] uint32_t BuildOver(const DSIDXDesc* desc, size_t count, const At& record_at);

  ConstraintList filters_;
  std::vector<uint8_t> record_;  // scratch record buffer for the checks
  uint32_t compiled_size_ = 0;   // record size the filters were compiled for
  std::vector<uint32_t> read_fields_;
  bool read_all_ = true;
};

}  // namespace tabulon::engine
