// TWordBasic: the stand-in for the "Word.Basic" automation object the Word
// export drives. It keeps one document in memory, makes its text a table
// and saves it as RTF. Shown (AppShow), a saved document is opened through
// the document opener, once. Every member first runs
// xls::CheckOperationFault("WordBasic.<Member>"), so tests can make any
// step fail. Errors raise vcl::Exception (file errors vcl::EFileError).
// GUI thread only; one object per export.
#pragma once

#include <QString>

#include <memory>

#include "platform/office/rtf_document.h"

namespace tabulon::office {

class TWordBasic {
 public:
  TWordBasic();
  ~TWordBasic();
  TWordBasic(const TWordBasic&) = delete;
  TWordBasic& operator=(const TWordBasic&) = delete;

  // Makes the application visible: the document is opened through the
  // opener once it has been saved (now, when it already was).
  void AppShow();
  // A new empty document; the previous one is dropped.
  void FileNew();
  // Appends `text` at the end of the document; CR ends a paragraph (LF
  // after it is ignored). Leaves nothing selected.
  void Insert(const QString& text);
  // Selects the whole document.
  void EditSelectAll();
  // Makes the selection (it must be the whole document) one table of
  // `num_columns` columns: each paragraph is a row, split at tabs; a row
  // with fewer items gets empty cells at its end, a row with more raises
  // (nothing is cut silently). A last empty paragraph is not a row.
  void TextToTable(int num_columns);
  // Writes the document as RTF under `file_name`; the file is replaced only
  // when the whole text was written.
  void FileSaveAs(const QString& file_name);
  // Closes the application; every later member raises.
  void AppClose();

  // The document as it stands (for tests).
  [[nodiscard]] const TRtfDocument& Document() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tabulon::office
