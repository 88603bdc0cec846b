// TClientDataSet: a dataset that keeps a data packet in memory through the
// engine (an IDSBase with one IDSCursor for the user's position and a
// second, private one that reads rows for painting). It loads binary and
// XML packet files, saves them back, switches the change log, and adds and
// selects indexes.
//
// Ownership: the dataset owns its engine objects; closing releases them
// (and the data). Engine errors raise EDBClient with the engine's code and
// text; file errors raise vcl::EFileError. Needs the engine's class-object
// entry (RegisterEngineEntry). GUI thread only.
#pragma once

#include <QString>

#include <map>
#include <vector>

#include "platform/db/data_set.h"
#include "platform/db/engine_entry.h"

namespace tabulon::db {

class TClientDataSet : public TDataSet {
 public:
  explicit TClientDataSet(vcl::TComponent* owner = nullptr);
  ~TClientDataSet() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TClientDataSet"); }

  // Closes the dataset and makes a new, empty one of its FieldDefs (or,
  // without defs, of its persistent data fields), then opens it; the
  // change log is on. Raises EDatabaseError without fields, for a type the
  // engine cannot define or two fields of one name (letter case ignored),
  // and EDBClient for what the engine refuses; the dataset then stays
  // closed.
  void CreateDataSet();

  // Closes the dataset, reads the file (binary or XML packet), opens it in
  // the default order; AfterOpen has run when this returns. On an error the
  // dataset stays closed. Only a regular file is opened: a named pipe, a
  // device, a socket or a folder is refused with the reason, as is an empty
  // file; a file whose first bytes cannot start a packet gets the engine's
  // packet mismatch before it is read whole.
  void LoadFromFile(const QString& file_name);
  // Writes the packet: XML (UTF-8) when the name's extension is ".xml" in
  // any letter case or the format asks for XML, else binary. The file is
  // written beside the target and renamed over it, so a failed save (a
  // full disk, a file too large: the error says which) leaves the previous
  // file as it was; the new file keeps the previous one's permissions and,
  // where the user may give them, its owner and group. Without data
  // (nothing opened) nothing is written and nothing raised.
  void SaveToFile(const QString& file_name, TDataPacketFormat format = TDataPacketFormat::dfBinary);
  // Closes the dataset, takes `packet` (a binary or XML packet array) as
  // its data and opens it in the default order; the array is the
  // dataset's (destroyed on every path). On an error the dataset stays
  // closed.
  void SetData(SAFEARRAY* packet);
  // Closes the dataset and opens it as a second cursor on `source`'s data
  // (which must be open): edits through either show in both. The clone
  // starts reset: default order, no range or filter, on its first record;
  // the source's settings are not kept. Raises EDatabaseError when the
  // source is closed.
  void CloneCursor(TClientDataSet& source);
  // The packet bytes of the data in memory (empty without data).
  QByteArray SaveToBytes(TDataPacketFormat format = TDataPacketFormat::dfBinary);

  // Change logging: with it off, edits go straight into the data.
  bool LogChanges() const;
  void SetLogChanges(bool log);

  // Adds a maintained index. Fields, descending and case-insensitive
  // fields are names separated by ";". A name that the engine keeps for
  // itself ("DEFAULT_ORDER", "CHANGEINDEX"), one longer than the engine
  // allows, or one already used by an index of other keys, is kept under
  // another engine name; IndexName then selects that one.
  void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0,
                const QString& desc_fields = QString(), const QString& case_ins_fields = QString(),
                int grouping_level = 0);
  // The index the rows appear in; empty for the default order (the order
  // of the rows in the packet).
  const QString& IndexName() const { return index_name_; }
  void SetIndexName(const QString& name);

  // The engine dataset while data is held (for the provider and tests); no
  // reference is added.
  IDSBase* EngineDataset() const { return ds_.Get(); }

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
  void UpdateIndexDefs() override;

  // For a subclass that fills an engine dataset itself: the dataset the
  // next InternalOpen opens (a reference is added; the index selection is
  // cleared). The dataset must be closed.
  void SetEngineDataset(IDSBase* ds);

 private:
  void Check(uint32_t result) const { CheckEngine(result, ds_.Get()); }
  // The engine name an index is kept under.
  QString EngineIndexName(const QString& name) const;
  std::vector<uint32_t> FieldNumbers(const QString& names) const;
  void SelectIndexOnCursors(const QString& engine_name);
  // Loads the packet into a new engine dataset (the array is destroyed on
  // every path) and opens it; the dataset is closed.
  void OpenPacket(SAFEARRAY* packet);

  ComPtr<IDSBase> ds_;
  ComPtr<IDSCursor> cursor_;
  ComPtr<IDSCursor> reader_;  // the private cursor that reads rows for painting
  std::vector<DSFLDDesc> descs_;
  QString index_name_;
  std::map<QString, QString> engine_names_;  // index name asked for -> engine name
  mutable std::vector<uint8_t> scratch_;
};

}  // namespace tabulon::db
