// The "Word.Basic" stand-in: an in-memory document of paragraphs that can
// become one table, saved as RTF through the shared file replacement.
#include "platform/office/word_basic.h"

#include "platform/office/document_opener.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/xls/xls_file.h"

namespace tabulon::office {

// Builds a document in memory and writes it out as RTF. Insert adds text as paragraphs,
// EditSelectAll followed by TextToTable turns them into rows, and FileSaveAs writes whichever form
// the document then has. This state is shared by all the members, and those that act pass its
// Enter check first.
struct TWordBasic::State {
  bool closed = false;
  bool has_document = false;
  bool all_selected = false;
  bool shown = false;
  bool opened = false;  // the saved file went to the opener
  QString saved_file;
  // The paragraph being typed into is the last one; a new document has one
  // empty paragraph.
  TRtfDocument document;

  // The common start of every member: the fault seam, then the state.
  void Enter(std::string_view member, bool needs_document) const {
    xls::CheckOperationFault(member);
    if (closed) throw vcl::Exception(QStringLiteral("Word has been closed"));
    if (needs_document && !has_document) throw vcl::Exception(QStringLiteral("No document is open in Word"));
  }
  void ShowSaved() {
    if (!shown || opened || saved_file.isEmpty()) return;
    opened = true;
    OpenDocument(saved_file);
  }
};

TWordBasic::TWordBasic() : state_(std::make_unique<State>()) {}
TWordBasic::~TWordBasic() = default;

void TWordBasic::AppShow() {
  state_->Enter("WordBasic.AppShow", false);
  state_->shown = true;
  state_->ShowSaved();
}

void TWordBasic::FileNew() {
  state_->Enter("WordBasic.FileNew", false);
  state_->has_document = true;
  state_->all_selected = false;
  // Forgetting the old name keeps AppShow from opening the previous document's file for a new,
  // unsaved one.
  state_->saved_file.clear();
  state_->opened = false;
  state_->document = TRtfDocument{};
  // Insert appends to the last paragraph without testing for an empty list, so there must be one
  // from the start.
  state_->document.paragraphs.append(QString());
}

void TWordBasic::Insert(const QString& text) {
  state_->Enter("WordBasic.Insert", true);
  TRtfDocument& document = state_->document;
  // TextToTable empties the paragraph list, so past this point there would be no last paragraph to
  // append to.
  if (document.columns > 0) throw vcl::Exception(QStringLiteral("Text cannot be inserted after a table"));
  state_->all_selected = false;
  // Each CR (a CR LF counts once) ends a paragraph; the runs between go
  // over whole.
  qsizetype start = 0;
  // In a new document "a\r\nb\r" gives "a", "b" and an empty paragraph, which the next Insert
  // continues. After the final CR start equals the text size, hence the bound check before looking
  // for LF.
  for (;;) {
    const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
    document.paragraphs.last() += QStringView(text).mid(start, (cr < 0 ? text.size() : cr) - start);
    if (cr < 0) break;
    document.paragraphs.append(QString());
    start = cr + 1;
    if (start < text.size() && text.at(start) == QLatin1Char('\n')) ++start;
  }
}

void TWordBasic::EditSelectAll() {
  state_->Enter("WordBasic.EditSelectAll", true);
  state_->all_selected = true;
}

void TWordBasic::TextToTable(int num_columns) {
  state_->Enter("WordBasic.TextToTable", true);
  TRtfDocument& document = state_->document;
  if (!state_->all_selected) throw vcl::Exception(QStringLiteral("TextToTable needs the whole document selected"));
  if (document.columns > 0) throw vcl::Exception(QStringLiteral("The document is a table already"));
  if (num_columns <= 0)
    throw vcl::Exception(QStringLiteral("A table needs at least one column, not %1").arg(num_columns));
  QStringList paragraphs = document.paragraphs;
  // Drops only the one paragraph left open by a closing CR; empty paragraphs before it become rows
  // of empty cells.
  if (!paragraphs.isEmpty() && paragraphs.last().isEmpty()) paragraphs.removeLast();
  std::vector<QStringList> rows;
  rows.reserve(static_cast<size_t>(paragraphs.size()));
  for (qsizetype i = 0; i < paragraphs.size(); ++i) {
    // Empty items between tabs are kept, so columns stay aligned. With three columns, "a\tb" is
    // padded to "a", "b" and an empty cell.
    QStringList cells = paragraphs.at(i).split(QLatin1Char('\t'));
    if (cells.size() > num_columns)
      throw vcl::Exception(QStringLiteral("Line %1 has %2 items, more than the table's %3 columns")
                               .arg(i + 1)
                               .arg(cells.size())
                               .arg(num_columns));
    while (cells.size() < num_columns) cells.append(QString());
    rows.push_back(std::move(cells));
  }
  // The document changes only after every line has fitted, so a line with too many items leaves
  // the paragraphs as they were.
  document.columns = num_columns;
  document.rows = std::move(rows);
  document.paragraphs.clear();
}

void TWordBasic::FileSaveAs(const QString& file_name) {
  state_->Enter("WordBasic.FileSaveAs", true);
  vcl::ReplaceFileContents(file_name, DocumentRtf(state_->document));
  // Set after the write, so a failed save keeps the earlier name and opens nothing.
  state_->saved_file = file_name;
  state_->opened = false;
  state_->ShowSaved();
}

void TWordBasic::AppClose() {
  state_->Enter("WordBasic.AppClose", false);
  // Nothing is saved here. The document's content stays in memory, and Document() can still read
  // it because it skips Enter.
  state_->closed = true;
  state_->has_document = false;
}

const TRtfDocument& TWordBasic::Document() const { return state_->document; }

}  // namespace tabulon::office
