// DSBASE: reconciling a dataset with nested datasets: one Reconciler per
// level in a tree of the dataset's nested datasets, the error rows of each
// nested level visited right after their master's error row, the records
// handed to the callback in the layout of the caller's work dataset, and
// every level's remaining changes merged, nested levels first.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/dataset/reconciler.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The nested dataset a dataset keeps at a field (null when none).
DSBASE* NestedAt(DSBASE* ds, uint32_t field) {
  const uint32_t e = ds != nullptr ? ds->NestedEntryAt(field) : 0;
  return e != 0 ? ds->nested(e).dataset.Get() : nullptr;
}

}  // namespace

// One level of the tree: the dataset, its part of the loaded delta and of
// the error packet, and its part of the work dataset.
class NestedReconcile {
 public:
  NestedReconcile(DSBASE* dataset, DSBASE* work, void* context, DSReconcileNestedCallback callback)
      : context_(context), callback_(callback) {
    root_.ds = dataset;
    root_.work = work;
  }

  [[nodiscard]] uint32_t Prepare(DSBASE* delta, DSBASE* errors) {
    root_.delta = delta;
    root_.errors = errors;
    return PrepareLevel(root_, nullptr);
  }

  // Visits every top error row with its nested error rows; *stopped when
  // a row asked that nothing follow it.
  [[nodiscard]] uint32_t Walk(bool* stopped) {
    *stopped = false;
    for (uint32_t r = 1; r <= root_.errors->store().slot_count() && !*stopped; ++r)
      if (const uint32_t rc = VisitRow(root_, r, stopped); rc != kOk) return rc;
    return kOk;
  }

  [[nodiscard]] uint32_t Merge() { return MergeLevel(root_); }

 private:
  struct Level {
    DSBASE* ds = nullptr;
    DSBASE* delta = nullptr;
    DSBASE* errors = nullptr;
    DSBASE* work = nullptr;  // null when the work dataset has no such level
    ComPtr<DSBASE> empty_errors;
    std::unique_ptr<Reconciler> reconciler;
    uint32_t entry = 0;          // in the master's dataset
    uint32_t error_field = 0;    // the nested field in the master's error dataset
    std::vector<uint32_t> path;  // nested-dataset fields from the top (work numbering)
    std::vector<std::unique_ptr<Level>> children;
    std::vector<uint8_t> work_new, work_old, work_error;
  };

  [[nodiscard]] uint32_t PrepareLevel(Level& level, const Level* master) {
    if (level.errors == nullptr) {
      // No error rows for this level: an empty error dataset stands in.
      const DSBASE::CloneOptions options{DSBASE::kCloneErrors, /*recursive=*/false, /*copy_params=*/false, true};
      if (const uint32_t rc = level.ds->MakeClone(options, &level.empty_errors); rc != kOk) return rc;
      level.errors = level.empty_errors.Get();
    }
    if (level.delta == nullptr) return kPacketMismatch;
    level.reconciler = std::make_unique<Reconciler>(*level.ds, *level.delta, *level.errors);
    if (master != nullptr) level.reconciler->SetMaster(master->reconciler.get(), level.entry);
    if (const uint32_t rc = level.reconciler->Prepare(); rc != kOk) return rc;
    if (level.work != nullptr) {
      level.work_new.resize(level.work->record_size());
      level.work_old.resize(level.work->record_size());
      level.work_error.resize(level.work->record_size());
    }
    const uint32_t shift = level.reconciler->offset();
    for (uint32_t e = 1; e <= level.ds->nested_count(); ++e) {
      auto child = std::make_unique<Level>();
      const uint32_t field = level.ds->nested(e).field;
      child->ds = level.ds->nested(e).dataset.Get();
      child->entry = e;
      child->delta = NestedAt(level.delta, field);
      child->error_field = field + shift;
      child->errors = NestedAt(level.errors, child->error_field);
      child->work = NestedAt(level.work, field + Reconciler::kErrorFields);
      child->path = level.path;
      child->path.push_back(field + Reconciler::kErrorFields);
      if (const uint32_t rc = PrepareLevel(*child, &level); rc != kOk) return rc;
      level.children.push_back(std::move(child));
    }
    return kOk;
  }

  // Copies the fields of a record buffer between a level's dataset layout
  // and the work layout (where they follow the six error fields).
  enum class Toward { kWork, kDataset };
  static void CopyFields(const Level& level, Toward toward, const uint8_t* from, uint8_t* to) {
    for (uint32_t f = 1; f <= level.ds->field_count(); ++f) {
      const uint32_t w = f + Reconciler::kErrorFields;
      if (w > level.work->field_count()) break;
      const DSFLDDesc& mine = level.ds->field(f);
      const DSFLDDesc& work = level.work->field(w);
      if (mine.iFldLen != work.iFldLen || mine.iFldType != work.iFldType) continue;
      const DSFLDDesc& a = toward == Toward::kWork ? mine : work;
      const DSFLDDesc& b = toward == Toward::kWork ? work : mine;
      if (a.iFldLen > 0) std::memcpy(to + b.iFldOffsInRec, from + a.iFldOffsInRec, static_cast<size_t>(a.iFldLen));
      to[b.iNullOffsInRec] = from[a.iNullOffsInRec];
    }
  }

  // The callback of one level: the records go into the work dataset's
  // level as its rows (older version, new version, error data) and reach
  // the caller in that layout; a corrected new version comes back.
  uint32_t Call(Level& level, const ReconcileCall& call) {
    uint8_t* new_record = nullptr;
    uint8_t* old_record = nullptr;
    uint8_t* error_record = nullptr;
    if (level.work != nullptr) {
      std::lock_guard<std::recursive_mutex> guard(level.work->lock());
      DropResult(level.work->ResetData(), "an emptied work dataset only shows the records of this call");
      struct Row {
        const uint8_t* from;
        std::vector<uint8_t>* buffer;
        uint8_t** pointer;
      };
      const Row rows[] = {{call.old_record, &level.work_old, &old_record},
                          {call.new_record, &level.work_new, &new_record},
                          {call.error_record, &level.work_error, &error_record}};
      for (const Row& row : rows) {
        if (row.from == nullptr) continue;
        uint8_t* buffer = row.buffer->data();
        std::memset(buffer, 0, row.buffer->size());
        for (uint32_t f = 1; f <= level.work->field_count(); ++f)
          buffer[level.work->field(f).iNullOffsInRec] = kNullBlank;
        CopyFields(level, Toward::kWork, row.from, buffer);
        DropResult(level.work->AppendRow(buffer, 0), "the work rows are for the caller to look at");
        *row.pointer = buffer;
      }
    }
    const auto depth = static_cast<uint32_t>(level.path.size());
    const uint32_t action =
        callback_(context_, call.status, call.kind, call.response, call.code, call.message, call.context, new_record,
                  old_record, error_record, depth, level.path.empty() ? nullptr : level.path.data());
    if (new_record != nullptr && call.new_record != nullptr)
      CopyFields(level, Toward::kDataset, new_record, call.new_record);
    return action;
  }

  [[nodiscard]] uint32_t VisitRow(Level& level, uint32_t row, bool* stopped) {
    Reconciler& rec = *level.reconciler;
    if (!rec.IsErrorRow(row)) return kOk;
    bool stop = false;
    if (rec.ErrorCodeOf(row) == 0 && rec.DeltaRowOf(row) != 0) {
      // No error, but data: the applier's values reach the record.
      bool applied = false;
      if (const uint32_t rc = rec.ApplyErrorData(row, &applied); rc != kOk) return rc;
    } else {
      const Reconciler::Callback callback = [&](const ReconcileCall& c) { return Call(level, c); };
      if (const uint32_t rc = rec.Visit(row, callback, &stop); rc != kOk) return rc;
    }
    if (stop) {
      *stopped = true;
      return kOk;
    }
    // The error rows of the nested levels under this one follow it.
    for (auto& child : level.children) {
      if (child->errors == child->empty_errors.Get()) continue;
      const uint32_t entry = level.errors->NestedEntryAt(child->error_field);
      if (entry == 0) continue;
      const int32_t id = level.errors->LinkIdOf(row, entry);
      if (id <= 0) continue;
      std::vector<uint32_t> rows;
      if (const uint32_t rc = level.errors->DetailRecordsOf(entry, id, &rows); rc != kOk) return rc;
      for (uint32_t r : rows) {
        if (const uint32_t rc = VisitRow(*child, r, stopped); rc != kOk) return rc;
        if (*stopped) return kOk;
      }
    }
    return kOk;
  }

  [[nodiscard]] uint32_t MergeLevel(Level& level) {
    for (auto& child : level.children)
      if (const uint32_t rc = MergeLevel(*child); rc != kOk) return rc;
    return level.reconciler->MergeUnhandled();
  }

  Level root_;
  void* context_;
  DSReconcileNestedCallback callback_;
};

DSResult DSBASE::ReconcileNestedErrors(IDSBase* work, SAFEARRAY* delta_packet, SAFEARRAY* error_packet, void* context,
                                       DSReconcileNestedCallback callback) {
  if (work == nullptr && delta_packet == nullptr && error_packet == nullptr && callback == nullptr)
    return CommitChanges();
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  if (delta_) return kOk;
  if (delta_packet == nullptr || error_packet == nullptr || callback == nullptr) return kInvalidParameter;
  DSBASE* work_level = nullptr;
  if (work != nullptr) {
    work_level = dynamic_cast<DSBASE*>(work);
    if (work_level == nullptr || work_level == this) return kInvalidParameter;
  }
  try {
    ComPtr<DSBASE> delta, errors;
    if (const uint32_t rc = LoadTemporary(delta_packet, &delta); rc != kOk) return rc;
    if (const uint32_t rc = LoadTemporary(error_packet, &errors); rc != kOk) return rc;
    if (const uint32_t rc = MatchFieldsOf(*delta, 0); rc != kOk) return rc;
    NestedReconcile reconcile(this, work_level, context, callback);
    if (const uint32_t rc = reconcile.Prepare(delta.Get(), errors.Get()); rc != kOk) return rc;
    bool stopped = false;
    if (const uint32_t rc = reconcile.Walk(&stopped); rc != kOk) return rc;
    if (stopped) return kOk;
    return reconcile.Merge();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace tabulon::engine
