// The find dialog's walk over the dataset and the field test. Messages run
// by time, not per field, so a table of a million records is searched in
// seconds and a stop request is still seen within a few milliseconds.
#include "viewer/grid/table_search.h"

#include <algorithm>

#include "platform/db/field.h"
#include "platform/db/fields.h"
#include "platform/nls/case_map.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

char16_t Upper(char16_t unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
  return nls::UpperCaseUnit(unit);
}

}  // namespace

QString UpperCaseText(QStringView text) {
  QString upper(text.size(), Qt::Uninitialized);
  for (qsizetype k = 0; k < text.size(); ++k) upper[k] = QChar(Upper(text[k].unicode()));
  return upper;
}

bool TextMatches(QStringView value, QStringView text, FieldMatchOptions options) {
  if (options.match_case) return options.whole_value ? value == text : value.contains(text, Qt::CaseSensitive);
  // Both sides upper-cased unit by unit (simple mappings keep the lengths):
  // the text once, the value at each place it is compared.
  const QString prepared = options.text_upper_cased ? QString() : UpperCaseText(text);
  const QStringView upper = options.text_upper_cased ? text : QStringView(prepared);
  const auto equal_at = [&](qsizetype at) {
    for (qsizetype k = 0; k < upper.size(); ++k) {
      if (Upper(value[at + k].unicode()) != upper[k].unicode()) return false;
    }
    return true;
  };
  if (options.whole_value) return value.size() == upper.size() && equal_at(0);
  for (qsizetype at = 0; at + upper.size() <= value.size(); ++at) {
    if (equal_at(at)) return true;
  }
  return false;
}

bool FieldMatches(const db::TField& field, QStringView text, FieldMatchOptions options) {
  const QString value = options.whole_value && options.match_case ? field.AsString() : field.DisplayText();
  return TextMatches(value, text, options);
}

QString EndOfTableQuestion() {
  return QStringLiteral("Поиск достиг конца таблицы?") + QStringLiteral("\r") + QStringLiteral(" продолжить с начала?");
}

QString StartOfTableQuestion() {
  return QStringLiteral("Поиск достиг начала таблицы?") + QStringLiteral("\r") + QStringLiteral(" продолжить с конца?");
}

TTableSearch::TTableSearch(vcl::TDBGrid& grid, TableSearchHost& host, TableSearchOptions options)
    : grid_(&grid), host_(host), options_(options) {
  db::TDataSource* source = grid.DataSource();
  guard_.SetDataSet(source != nullptr ? source->DataSet() : nullptr);
}

TTableSearch::~TTableSearch() {
  try {
    EnableControlsOnce();
  } catch (...) {  // the grid's repaint notices failed: the walk is over anyway
  }
}

void TTableSearch::EnableControlsOnce() {
  if (!controls_disabled_) return;
  controls_disabled_ = false;
  if (db::TDataSet* dataset = guard_.DataSet()) dataset->EnableControls();
}

void TTableSearch::End() {
  EnableControlsOnce();
  db::TDataSet* dataset = guard_.DataSet();
  if (dataset != nullptr && dataset->Active() && dataset->AfterScroll) dataset->AfterScroll(*dataset);
}

bool TTableSearch::DataStillThere() {
  db::TDataSet* dataset = guard_.DataSet();
  if (grid_ == nullptr || dataset == nullptr || !dataset->Active() || !host_.DataAvailable()) return false;
  // Closed and opened again meanwhile (the fields are new ones), or the
  // start record deleted: the place to come back to is lost.
  if (!start_bookmark_.isEmpty() && !dataset->BookmarkValid(start_bookmark_)) return false;
  const db::TFields& now = dataset->Fields();
  if (selected_field_ != nullptr && now.IndexOf(selected_field_) < 0) return false;
  return std::all_of(fields_.begin(), fields_.end(), [&now](const db::TField* f) { return now.IndexOf(f) >= 0; });
}

bool TTableSearch::KeepGoing() {
  if (Clock::now() - last_yield_ < kYieldInterval) return !Stopped();
  host_.LetMessagesRun();
  last_yield_ = Clock::now();
  return !Stopped() && DataStillThere();
}

void TTableSearch::VisitRecord(int rec_no) {
  ++visited_;
  const Clock::time_point now = Clock::now();
  if (now - last_progress_ <= kProgressInterval) return;
  last_progress_ = now;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
  host_.ShowProgress(static_cast<int>(seconds), visited_, rec_no);
}

int TTableSearch::TestFields(int first, int last, const QString& text, FieldMatchOptions match) {
  const int end = std::min(last, static_cast<int>(fields_.size()) - 1);
  for (int position = std::max(first, 0); position <= end; ++position) {
    if (!KeepGoing()) return kInterrupted;
    if (FieldMatches(*fields_[static_cast<size_t>(position)], text, match)) return position;
  }
  return kNoMatch;
}

void TTableSearch::Finish(int position) {
  EnableControlsOnce();
  if (grid_ == nullptr) return;
  grid_->SetOptions(grid_->Options() | vcl::dgAlwaysShowSelection);
  if (!options_.one_column && !fields_.empty()) {
    const db::TField* field = fields_[static_cast<size_t>(std::max(position, 0))];
    const vcl::TDBGridColumns& columns = grid_->Columns();
    for (int k = 0; k < columns.Count(); ++k) {
      if (columns[k]->Field() == field) {
        grid_->SetSelectedIndex(k);
        break;
      }
    }
  }
  if (auto* zk_grid = dynamic_cast<TzkDBGrid*>(grid_.data())) zk_grid->LayoutChanged();
}

TableSearchResult TTableSearch::Run(const QString& typed) {
  db::TDataSet* dataset = guard_.DataSet();
  if (grid_ == nullptr || dataset == nullptr || !dataset->Active()) return TableSearchResult::kStopped;
  dataset->DisableControls();
  controls_disabled_ = true;
  if (dataset->Eof()) {
    dataset->Last();
  } else if (dataset->Bof()) {
    dataset->First();
  }
  grid_->SetOptions(grid_->Options() & ~vcl::dgAlwaysShowSelection);

  // The fields in the order the grid shows them; the walk starts after the
  // current column's field.
  const vcl::TDBGridColumns& columns = grid_->Columns();
  const int selected = grid_->SelectedIndex();
  int start = -1;
  for (int k = 0; k < columns.Count(); ++k) {
    db::TField* field = columns[k]->Field();
    if (field == nullptr || !columns[k]->Visible()) continue;
    if (k <= selected) start = static_cast<int>(fields_.size());
    fields_.push_back(field);
  }
  selected_field_ = grid_->SelectedField();
  const int last = static_cast<int>(fields_.size()) - 1;

  // Without match case the text is upper-cased once for every field tested.
  FieldMatchOptions field_match = options_.match;
  const QString text = field_match.match_case ? typed : UpperCaseText(typed);
  field_match.text_upper_cased = !field_match.match_case;

  start_ = last_yield_ = last_progress_ = Clock::now();
  if (dataset->IsEmpty()) {
    Finish(start);
    host_.ShowNotFound();
    return TableSearchResult::kNotFound;
  }
  const int start_rec_no = dataset->RecNo();
  start_bookmark_ = dataset->Bookmark();
  bool first_record = true;
  bool wrapped = false;
  for (;;) {
    const int rec_no = dataset->RecNo();
    VisitRecord(rec_no);
    if (!KeepGoing()) return TableSearchResult::kStopped;
    // Past the end and round again to the record the search began on: its
    // fields up to the start column are the last ones not yet tested.
    const bool back_at_start = wrapped && (options_.down ? rec_no >= start_rec_no : rec_no <= start_rec_no);
    int match = kNoMatch;
    if (options_.one_column) {
      if (!first_record && selected_field_ != nullptr && FieldMatches(*selected_field_, text, field_match)) {
        match = start;
      }
    } else {
      match = TestFields(first_record ? start + 1 : 0, back_at_start ? start : last, text, field_match);
      if (match == kInterrupted) return TableSearchResult::kStopped;
    }
    if (match != kNoMatch) {
      Finish(match);
      return TableSearchResult::kFound;
    }
    if (back_at_start) {
      Finish(start);
      host_.ShowNotFound();
      return TableSearchResult::kNotFound;
    }
    first_record = false;

    if (options_.down) {
      dataset->Next();
    } else {
      dataset->Prior();
    }
    if (Stopped() || !dataset->Active()) return TableSearchResult::kStopped;
    const bool at_end = options_.down && dataset->Eof();
    if (at_end || dataset->Bof()) {
      if (!host_.AskToWrap(at_end ? EndOfTableQuestion() : StartOfTableQuestion())) {
        host_.RequestStop();
        return TableSearchResult::kStopped;
      }
      if (Stopped() || !DataStillThere()) return TableSearchResult::kStopped;
      if (at_end) {
        dataset->First();
      } else {
        dataset->Last();
      }
      wrapped = true;
    }
  }
}

}  // namespace tabulon::viewer
