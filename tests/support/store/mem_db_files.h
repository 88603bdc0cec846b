// TMemDBFiles: an in-memory database file store for tests. Placed on the
// application object, it answers FindDBFilesInterface (on a data module it
// is found only through a module that answers for it); names are compared
// without regard to letter case and keep the spelling they were stored
// under. Strings load with the encoding their bytes show and save in the
// list's encoding, as files do. Operations that read a missing file raise
// EFileError; deleting one does nothing.
// The store lives as a component: its owner (or the test) frees it; it
// counts no references. GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>

#include "platform/rtl/component.h"
#include "services/gui/db_files_interface.h"

namespace tabulon::testing {

class TMemDBFiles : public vcl::TComponent, public services::IDBFilesInterface {
 public:
  // `owner` null places it on the application object.
  explicit TMemDBFiles(vcl::TComponent* owner = nullptr);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TMemDBFiles"); }
  [[nodiscard]] bool GetInterface(const IID& iid, void** out) override;

  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  [[nodiscard]] bool DBFileExists(const QString& name) override;
  void DBListFiles(const QString& mask, vcl::TStringList& list) override;
  void DBDeleteFile(const QString& name) override;
  void DBRenameFile(const QString& old_name, const QString& new_name) override;
  void DBCopyFile(const QString& source_name, const QString& dest_name, int flags) override;
  void DBLoadStream(const QString& name, QIODevice& stream) override;
  void DBExtractFile(const QString& name, const QString& disk_file_name) override;
  void DBSaveStream(const QString& name, QIODevice& stream, vcl::TDateTime file_date, int kind) override;
  void DBImportFile(const QString& name, const QString& disk_file_name, int kind) override;
  void DBLoadStrings(const QString& name, vcl::TStringList& strings) override;
  void DBSaveStrings(const QString& name, const vcl::TStringList& strings) override;

  // Test access: the stored bytes of a file (empty when missing), storing
  // bytes directly, the names in store order, and the calls made so far.
  [[nodiscard]] QByteArray Bytes(const QString& name) const;
  void Put(const QString& name, const QByteArray& bytes);
  [[nodiscard]] QStringList Names() const;
  [[nodiscard]] int Calls() const { return calls_; }

 private:
  struct File {
    QString name;
    QByteArray bytes;
  };
  const File& Existing(const QString& name) const;

  std::map<QString, File> files_;  // by lower-case name
  int calls_ = 0;
};

}  // namespace tabulon::testing
