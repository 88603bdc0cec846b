// TDbf: a dataset over a dBase table file (".dbf", memos in ".dbt"), for
// the table export and the table viewer. It creates tables at levels 3, 4,
// 5 and 7 from its field defs, and browses and edits an existing table:
// opening scans only the records' deletion marks, and a record's values
// are converted when its row is asked for, so a large table opens and
// paints quickly.
//
// Ownership: the dataset owns its open files; Close releases them.
// Errors: file errors raise vcl::EFileError, a malformed table or a field
// the level cannot hold raises db::EDatabaseError naming the table and
// the reason; a value too wide for its field raises on Post naming the
// field and the value. Appended records are buffered: they reach the file
// on Close (or when the buffer fills). GUI thread only.
//
// Stored types read as: C string, N integer (no decimals, up to 9 digits),
// large integer (up to 20) or float, F/O float, D date, L boolean, M memo,
// B/G binary blob, I integer, + auto-increment, @ date-time. Blank values
// (and numbers that do not parse) read as null. Insert and Append both add
// the record at the end of the file: a table keeps its records in file
// order, and Delete sets the deletion mark.
#pragma once

#include <QString>

#include <memory>

#include "platform/db/data_set.h"

namespace tabulon::db {

class TDbf : public TDataSet {
 public:
  explicit TDbf(vcl::TComponent* owner = nullptr);
  ~TDbf() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDbf"); }

  // The table's file name (with its extension).
  QString TableName;
  // The level a new table is created at: 3, 4, 5 (the IV layout), 7, or
  // dbf::kLevelFoxPro (25) for a FoxPro 2.x table with ".fpt" memos.
  int TableLevel = 7;
  // The language driver byte a new table records (38: Russian, code page
  // 866); the driver decides the code page strings are kept in. 0 writes
  // the system ANSI code page's driver.
  int LanguageID = 0;
  // Opens the table for reading only.
  bool ReadOnly = false;

  // Creates an empty table (and its memo file when a field needs one) from
  // FieldDefs at TableLevel, replacing a file of that name; the dataset
  // stays closed. Names are cut to the level's limit and made unique with
  // a digit; a string longer than 254 characters becomes a memo. A field
  // the level cannot hold raises EDatabaseError naming the field.
  void CreateTable();

  // The table's level as its header states it (open table): 3, 4 or 7.
  // Levels 4 and 5 share one layout and read as 4; a table of levels 3 to
  // 5 without memo fields reads as 3.
  [[nodiscard]] int OpenTableLevel() const;
  // The language driver byte of the open table.
  [[nodiscard]] int OpenLanguageID() const;

  // False when opened with ReadOnly.
  bool CanModify() const override;

  // The memo file that goes with a table file: its extension replaced by
  // ".dbt" (added when it has none). A caller that renames a table renames
  // this file with it.
  [[nodiscard]] static QString MemoFileName(const QString& table_name);
  // The same for a table of `level` (kLevelFoxPro: ".fpt").
  [[nodiscard]] static QString MemoFileName(const QString& table_name, int level);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() const override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult InternalMoveBy(int distance) override;
  TGetResult InternalGotoSeqNo(int seq_no) override;
  int InternalSeqNo() const override;
  void InternalReadCurrent(uint8_t* record) override;
  bool InternalReadRecordAt(int seq_no, uint8_t* record) const override;
  void InternalInitRecord(uint8_t* record) override;
  void InternalWriteField(uint8_t* record, int field_no, const void* value) override;
  QByteArray InternalReadBlob(const uint8_t* record, int field_no) const override;
  void InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) override;
  void InternalInsert(const uint8_t* record, TInsertPlace place) override;
  void InternalUpdate(const uint8_t* record) override;
  void InternalDelete() override;
  void InternalGetBookmark(int seq_no, uint8_t* bookmark) const override;
  TGetResult InternalGotoBookmark(const uint8_t* bookmark) override;
  int InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const override;
  bool InternalBookmarkValid(const uint8_t* bookmark) const override;
  QString LayoutFieldName(size_t index) const override;

 private:
  struct State;
  // The stored form of an engine record into the state's record bytes;
  // memos set since the edit began go to the memo file first.
  void EncodeRecord(const uint8_t* record, bool inserting);
  std::unique_ptr<State> state_;  // the open table; null while closed
};

}  // namespace tabulon::db
