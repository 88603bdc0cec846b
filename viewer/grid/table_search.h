// The walk of the find dialog: the field test (a pure function over texts)
// and TTableSearch, which walks a grid's dataset record by record and the
// grid's fields within each record, from the current cell, in either
// direction, offers to wrap around at an end and reports a text found
// nowhere once it is back where it started.
//
// Ownership: the search neither owns the grid nor the dataset; it keeps a
// guarded reference to both, so a grid or dataset destroyed while the
// search lets messages run is never touched again. The host outlives the
// search. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringView>

#include <chrono>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/dbctrls/db_grid.h"

namespace tabulon::db {
class TField;
}

namespace tabulon::viewer {

struct FieldMatchOptions {
  // The whole value must equal the text (no word boundaries are looked for).
  bool whole_value = false;
  // Letters must match in case; otherwise both sides are upper-cased with
  // the locale's rules.
  bool match_case = false;
  // Without match_case: the text is upper-cased already (UpperCaseText), as
  // a search prepares it once for all the fields it tests.
  bool text_upper_cased = false;
};

// The text upper-cased unit by unit, as TextMatches compares it.
[[nodiscard]] QString UpperCaseText(QStringView text);

// Whether `value` matches the search text `text` (taken as typed, blanks
// included): equal with `whole_value`, contained otherwise.
[[nodiscard]] bool TextMatches(QStringView value, QStringView text, FieldMatchOptions options);

// The field test: the value as a string when both options are on, else the
// display text, matched by TextMatches.
[[nodiscard]] bool FieldMatches(const db::TField& field, QStringView text, FieldMatchOptions options);

// What the search asks of the window that runs it.
class TableSearchHost {
 public:
  virtual ~TableSearchHost() = default;
  // A stop (or the window's destruction) is requested.
  [[nodiscard]] virtual bool StopRequested() const = 0;
  // The finder, its grid, the grid's data source and its dataset exist and
  // the dataset is open.
  [[nodiscard]] virtual bool DataAvailable() = 0;
  // Lets pending messages run (the user may ask to stop meanwhile).
  virtual void LetMessagesRun() = 0;
  // The progress: whole seconds since the start, records visited, the
  // dataset's record number.
  virtual void ShowProgress(int seconds, int visited, int rec_no) = 0;
  // The question at an end of the table; true to go on from the other end.
  [[nodiscard]] virtual bool AskToWrap(const QString& question) = 0;
  // The user answered no: the search stops.
  virtual void RequestStop() = 0;
  // The text is nowhere in the table.
  virtual void ShowNotFound() = 0;
};

struct TableSearchOptions {
  FieldMatchOptions match;
  // Test only the grid's selected field, and not in the current record.
  bool one_column = false;
  // Walk towards the end ("Вниз"), else towards the beginning.
  bool down = true;
};

enum class TableSearchResult : uint8_t {
  kFound,     // the dataset stands on the record, the grid on the column
  kNotFound,  // back at the start without a match; the host was told
  kStopped,   // a stop was requested or the data went away
};

// The two questions at the ends of the table.
[[nodiscard]] QString EndOfTableQuestion();
[[nodiscard]] QString StartOfTableQuestion();

class TTableSearch {
 public:
  // Pending messages run at most this long apart while the search runs;
  // the progress is shown at most this often.
  static constexpr std::chrono::milliseconds kYieldInterval{20};
  static constexpr std::chrono::milliseconds kProgressInterval{500};

  TTableSearch(vcl::TDBGrid& grid, TableSearchHost& host, TableSearchOptions options);
  // Enables the dataset's controls when neither the walk nor End did.
  ~TTableSearch();
  TTableSearch(const TTableSearch&) = delete;
  TTableSearch& operator=(const TTableSearch&) = delete;

  // Searches for `text` from the grid's current cell. Exceptions of the
  // dataset or of a field pass through. Call End afterwards in any case.
  [[nodiscard]] TableSearchResult Run(const QString& text);
  // Enables the dataset's controls when the walk left them disabled and
  // calls the dataset's after-scroll handler (when the dataset still
  // exists and is open).
  void End();

 private:
  using Clock = std::chrono::steady_clock;

  // Lets messages run when the yield interval has passed; false when the
  // search must end (stop requested, data gone or changed under it).
  [[nodiscard]] bool KeepGoing();
  [[nodiscard]] bool DataStillThere();
  // Tests the shown fields from position `first` to `last` (inclusive):
  // the position that matched, kNoMatch, or kInterrupted when the search
  // must end.
  static constexpr int kNoMatch = -1;
  static constexpr int kInterrupted = -2;
  [[nodiscard]] int TestFields(int first, int last, const QString& text, FieldMatchOptions match);
  void VisitRecord(int rec_no);
  // The walk is over with the data there: controls back on, the selection
  // shown, the field at `position` (the first for -1) made the grid's
  // current column unless only one column was searched.
  void Finish(int position);
  void EnableControlsOnce();
  [[nodiscard]] bool Stopped() const { return host_.StopRequested(); }

  QPointer<vcl::TDBGrid> grid_;
  TableSearchHost& host_;
  TableSearchOptions options_;
  // Attached to the searched dataset: it loses the dataset when that is
  // destroyed, which makes it the guarded reference to it.
  db::TDataSource guard_;
  bool controls_disabled_ = false;
  // The fields of the grid's visible columns, in column order.
  std::vector<db::TField*> fields_;
  db::TField* selected_field_ = nullptr;
  // The record the search began on; the search ends when it becomes
  // invalid (deleted, or the dataset opened anew).
  db::TBookmark start_bookmark_;
  int visited_ = 0;
  Clock::time_point start_;
  Clock::time_point last_yield_;
  Clock::time_point last_progress_;
};

}  // namespace tabulon::viewer
