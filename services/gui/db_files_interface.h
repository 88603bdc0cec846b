// The database file store: IDBFilesInterface, a store that keeps files in a
// database under relative path-like names, and FindDBFilesInterface, which
// finds the store an application provides. Modules that read and write
// files by name ask for a store when a name is relative and use the disk
// otherwise. The program itself has no store; another component may offer
// one by answering GetInterface for IID_IDBFilesInterface.
//
// The interface's slots follow IUnknown in a fixed order of 23 operations;
// the program calls eleven of them, the others keep their places. Failures
// are reported by exceptions of the store's choice, which callers pass on.
// Callers look the store up again for every operation and never hold on to
// it. GUI thread only.
#pragma once

#include <QIODevice>
#include <QString>

#include "platform/com/com_ptr.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/string_list.h"

namespace tabulon::vcl {
class TComponent;
}

namespace tabulon::services {

// {B43891E7-536F-4DAF-9362-A1B5E0F0B5C8}
inline constexpr IID IID_IDBFilesInterface = {
    0xB43891E7, 0x536F, 0x4DAF, {0x93, 0x62, 0xA1, 0xB5, 0xE0, 0xF0, 0xB5, 0xC8}};

// Names are relative to the store's root, folders separated by "/".
struct IDBFilesInterface : IUnknown {
  virtual void Reserved01() {}
  // 2: whether the store holds a file of that name.
  [[nodiscard]] virtual bool DBFileExists(const QString& name) = 0;
  virtual void Reserved03() {}
  virtual void Reserved04() {}
  virtual void Reserved05() {}
  virtual void Reserved06() {}
  // 7: fills `list` with the full names of the stored files that match
  // `mask` (a folder name, "*" and an extension).
  virtual void DBListFiles(const QString& mask, vcl::TStringList& list) = 0;
  virtual void Reserved08() {}
  // 9..11: remove, rename, copy a stored file (`flags` is passed as 0).
  virtual void DBDeleteFile(const QString& name) = 0;
  virtual void DBRenameFile(const QString& old_name, const QString& new_name) = 0;
  virtual void DBCopyFile(const QString& source_name, const QString& dest_name, int flags) = 0;
  // 12: writes the file's bytes into `stream`.
  virtual void DBLoadStream(const QString& name, QIODevice& stream) = 0;
  // 13: writes the stored file to a disk file.
  virtual void DBExtractFile(const QString& name, const QString& disk_file_name) = 0;
  // 14: stores the stream's bytes (from its current position) under the
  // name, creating or replacing the file; callers pass the current time and
  // kind 2.
  virtual void DBSaveStream(const QString& name, QIODevice& stream, vcl::TDateTime file_date, int kind) = 0;
  // 15: stores a copy of a disk file under the name.
  virtual void DBImportFile(const QString& name, const QString& disk_file_name, int kind) = 0;
  virtual void Reserved16() {}
  virtual void Reserved17() {}
  virtual void Reserved18() {}
  // 19, 20: the file as text lines.
  virtual void DBLoadStrings(const QString& name, vcl::TStringList& strings) = 0;
  virtual void DBSaveStrings(const QString& name, const vcl::TStringList& strings) = 0;
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  virtual void Reserved23() {}
};

// The store: with `object`, what that component gives for the interface
// (possibly none); without, the first component owned by the application
// object that gives it, then the first data module that does; null when
// nobody does.
[[nodiscard]] ComPtr<IDBFilesInterface> FindDBFilesInterface(vcl::TComponent* object = nullptr);

// A name is relative when it is empty or does not begin with "/" (nor with
// "\" or a drive letter and ":", the forms names carried from elsewhere
// take).
[[nodiscard]] bool IsRelativeFileName(const QString& name);

}  // namespace tabulon::services
