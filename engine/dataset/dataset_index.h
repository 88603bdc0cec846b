// Indexes of a dataset: arrays of record numbers kept sorted by key
// fields. DSIDX is an ordinary index (the default order among them);
// DSIDXCHG lists the changed records in the order of the change log.
//
// Ownership: the dataset owns its indexes through their use count: it
// holds one reference, cursors that select an index add one, and dropping
// the last reference deletes the index. An index reads keys in place from
// its dataset's record store. Thread rules: the dataset's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

class DSBASE;
class GroupTable;

enum class IndexKind : uint32_t { kOrdinary = 1, kChangeView = 2, kFilter = 3 };

inline constexpr char kDefaultOrderName[] = "DEFAULT_ORDER";
inline constexpr char kChangeIndexName[] = "CHANGEINDEX";

class DSIDX {
 public:
  DSIDX(DSBASE* dataset, IndexKind kind, uint32_t id);
  virtual ~DSIDX();
  DSIDX(const DSIDX&) = delete;
  DSIDX& operator=(const DSIDX&) = delete;

  // Builds the index from a descriptor (null: again from the stored one),
  // over the dataset's records or the given list of record numbers.
  [[nodiscard]] virtual uint32_t Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records = nullptr);
  [[nodiscard]] virtual uint32_t Insert(uint32_t record);
  [[nodiscard]] virtual uint32_t Delete(uint32_t record);
  [[nodiscard]] virtual uint32_t Replace(uint32_t new_record, uint32_t old_record);
  // Deletes several records, in one pass over the entries where the index
  // allows it (an ordinary index without groups), else one by one. On a
  // failure the index holds what it held before.
  [[nodiscard]] uint32_t DeleteMany(std::span<const uint32_t> records);

  IndexKind kind() const { return kind_; }
  [[nodiscard]] uint32_t id() const { return id_; }
  const DSIDXDesc& desc() const { return desc_; }
  const char* name() const { return desc_.szName; }
  bool has_keys() const { return desc_.iFields > 0; }
  bool unique() const { return desc_.bUnique != 0; }
  void set_unique(int32_t unique) { desc_.bUnique = unique; }

  [[nodiscard]] uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  // The record number at a 1-based position.
  [[nodiscard]] uint32_t entry(uint32_t position) const { return entries_[position - 1]; }
  [[nodiscard]] uint32_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  bool hidden() const { return hidden_; }
  void set_hidden(bool hidden) { hidden_ = hidden; }
  // Set on the default order once it was declared through AddIndex.
  bool defined() const { return defined_; }
  void set_defined(bool defined) { defined_ = defined; }
  // Set on an index made automatically for a detail link.
  bool link_index() const { return link_index_; }
  void set_link_index(bool link) { link_index_ = link; }
  // An index without key fields puts an inserted record here (1-based;
  // 0: append).
  void set_insert_hint(uint32_t position) { insert_hint_ = position; }

  // Empties an index its dataset no longer lists (the dataset was defined
  // anew); it stays usable by the cursors that hold it, always empty.
  void Orphan();
  bool orphaned() const { return orphaned_; }

  int use_count() const { return use_count_; }
  void AddUse() { ++use_count_; }
  // Drops one use; true when it was the last (the caller deletes the index).
  bool DropUse() { return --use_count_ <= 0; }

  // Compares two stored records on all key fields (record 0 sorts below
  // and 0xFFFFFFFF above everything).
  int CompareRecords(uint32_t a, uint32_t b) const;
  // Compares a key given as a record buffer (first `key_fields` key fields,
  // then `partial` characters of the next one) with a stored record.
  int CompareKey(const uint8_t* key, uint32_t key_fields, uint32_t partial, uint32_t record) const;
  // Finds a key: the first (or last) equal entry, or 8710 with `position`
  // set to the last entry below the key (0 when none).
  [[nodiscard]] uint32_t Seek(const uint8_t* key, uint32_t key_fields, uint32_t partial, bool last_of_equal,
                              uint32_t* position) const;
  // The position of a record (0 when absent).
  [[nodiscard]] uint32_t PositionOf(uint32_t record) const;
  // Puts record `to` in the place of record `from`, whose key it has.
  void RenumberEntry(uint32_t from, uint32_t to);

  // ---- Groups and aggregates ----
  // The group table (null until made; kept until the index goes).
  GroupTable* groups() const { return groups_.get(); }
  // Makes the group table when missing; 9473 when memory runs out.
  [[nodiscard]] uint32_t MakeGroups();
  // Compares two stored records on the first `n` key fields.
  int CompareLeading(uint32_t a, uint32_t b, uint32_t n) const;

 protected:
  // Sets the descriptor and makes the key handlers; 10000 for an unusable
  // key field.
  [[nodiscard]] uint32_t PrepareKeys(const DSIDXDesc& desc);
  [[nodiscard]] uint32_t InsertEntry(uint32_t record);
  [[nodiscard]] uint32_t RemoveEntry(uint32_t record);
  // Called whenever entries move to other positions (the record-to-
  // position map of an index without keys is then made again on demand).
  void EntriesMoved() { where_valid_ = false; }
  // Puts `record` at a 1-based position in place of the entry there.
  void SetEntry(uint32_t position, uint32_t record);
  bool RecordBelongs(uint32_t record) const;
  // Tell the group table of an entry placed at, or about to leave, a
  // position, and of entries made anew.
  void GroupsInserted(uint32_t position, uint32_t record);
  void GroupsRemoving(uint32_t position, uint32_t record);
  void GroupsReset();

  DSBASE* dataset_;
  std::vector<uint32_t> entries_;
  uint32_t generation_ = 0;

 private:
  struct KeyField {
    uint32_t field;  // 1-based field number
    std::unique_ptr<FLDObj> handler;
  };
  const void* StoredKey(uint32_t record, const KeyField& key) const;
  void SortEntries();
  void StableSortEntries();
  [[nodiscard]] uint32_t BuildEntries(const DSIDXDesc* desc, const std::vector<uint32_t>* records);

  IndexKind kind_;
  uint32_t id_;
  DSIDXDesc desc_{};
  std::vector<KeyField> keys_;
  bool hidden_ = false;
  bool orphaned_ = false;
  // Without keys nothing orders the entries: positions are found through
  // a map from record number to position, made on first use after the
  // entries moved.
  mutable std::vector<uint32_t> where_;
  mutable bool where_valid_ = false;
  bool defined_ = false;
  bool link_index_ = false;
  uint32_t insert_hint_ = 0;
  int use_count_ = 1;
  // ---- Groups and aggregates ----
  std::unique_ptr<GroupTable> groups_;
};

// The change view: the records the change log names, in the order of the
// changes, filtered by kind (bits 2 deleted, 4 inserted, 8 modified; 0
// shows all). It has no key fields.
class DSIDXCHG final : public DSIDX {
 public:
  DSIDXCHG(DSBASE* dataset, uint32_t id);

  [[nodiscard]] uint32_t Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records = nullptr) override;
  [[nodiscard]] uint32_t Insert(uint32_t record) override;
  [[nodiscard]] uint32_t Delete(uint32_t record) override;
  [[nodiscard]] uint32_t Replace(uint32_t new_record, uint32_t old_record) override;

  uint8_t filter() const { return filter_; }
  void set_filter(uint8_t filter) { filter_ = filter; }
  void Suspend() { ++suspended_; }
  void Resume() { --suspended_; }

 private:
  bool Active() const;
  void List(uint32_t record);
  void Unlist(uint32_t record);

  uint8_t filter_ = 0;
  int suspended_ = 0;
  // While Build runs: the position of each listed record. Unlisting then
  // leaves a hole (record 0) that the end of the build closes, so a build
  // takes linear time in the log instead of a search of the list per entry.
  std::unordered_map<uint32_t, size_t>* building_ = nullptr;
  // Whether each record is listed (outside a build), by record number, so
  // that listing one more costs no search of the list.
  std::vector<bool> listed_;
};

}  // namespace tabulon::engine
