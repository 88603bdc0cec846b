// The in-memory test store: files as byte arrays under case-insensitive
// names; text read as its byte-order mark says (else the ANSI code page)
// and stored in the encoding its list has.
#include "tests/support/store/mem_db_files.h"

#include <QFile>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "services/core/file_mask.h"

namespace tabulon::testing {
namespace {

// Keeps the stored files in one map from lower-case name to a record of the name as given and the
// bytes. The DB operations count themselves in calls_ before doing their work, so a call that
// throws is counted too; Bytes, Put and Names leave the counter alone. Operations that need a
// stored file's content get it through Existing, which throws when the name is missing, while
// writes replace the whole record, spelling included.
QString Key(const QString& name) { return name.toLower(); }

}  // namespace

TMemDBFiles::TMemDBFiles(vcl::TComponent* owner) : vcl::TComponent(owner != nullptr ? owner : vcl::Application()) {}

bool TMemDBFiles::GetInterface(const IID& iid, void** out) { return SUCCEEDED(QueryInterface(iid, out)); }

HRESULT TMemDBFiles::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  // The pointer is handed out without AddRef, since the object's lifetime does not depend on
  // references.
  if (riid == services::IID_IDBFilesInterface || riid == IID_IUnknown) {
    *out = static_cast<services::IDBFilesInterface*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The reference points into files_ and dies with its entry, so a caller that erases the entry must
// copy the record first.
const TMemDBFiles::File& TMemDBFiles::Existing(const QString& name) const {
  const auto it = files_.find(Key(name));
  if (it == files_.end()) throw vcl::EFileError(QStringLiteral("No stored file \"%1\"").arg(name));
  return it->second;
}

bool TMemDBFiles::DBFileExists(const QString& name) {
  ++calls_;
  return files_.contains(Key(name));
}

void TMemDBFiles::DBListFiles(const QString& mask, vcl::TStringList& list) {
  ++calls_;
  list.Clear();
  // The order is that of the lower-case keys, while the mask is tried on the spelling as stored.
  for (const auto& [key, file] : files_) {
    if (services::MatchesFileMask(file.name, mask)) list.Add(file.name);
  }
}

void TMemDBFiles::DBDeleteFile(const QString& name) {
  ++calls_;
  files_.erase(Key(name));
}

void TMemDBFiles::DBRenameFile(const QString& old_name, const QString& new_name) {
  ++calls_;
  // Copied before the erase, and a missing file throws while the store is still unchanged. Erasing
  // before storing also lets a change of case work: "a.txt" to "A.txt" has the same key both
  // times. A file already under the new name is replaced.
  File file = Existing(old_name);
  files_.erase(Key(old_name));
  file.name = new_name;
  files_[Key(new_name)] = std::move(file);
}

void TMemDBFiles::DBCopyFile(const QString& source_name, const QString& dest_name, int) {
  ++calls_;
  // The right side of the assignment is evaluated first, so a missing source throws before
  // files_[] can create an empty entry for the destination.
  files_[Key(dest_name)] = File{dest_name, Existing(source_name).bytes};
}

void TMemDBFiles::DBLoadStream(const QString& name, QIODevice& stream) {
  ++calls_;
  stream.write(Existing(name).bytes);
}

void TMemDBFiles::DBExtractFile(const QString& name, const QString& disk_file_name) {
  ++calls_;
  QFile file(disk_file_name);
  if (!file.open(QIODevice::WriteOnly) || file.write(Existing(name).bytes) < 0) {
    throw vcl::EFileError(QStringLiteral("Cannot create file \"%1\"").arg(disk_file_name));
  }
}

void TMemDBFiles::DBSaveStream(const QString& name, QIODevice& stream, vcl::TDateTime, int) {
  ++calls_;
  // Takes what is left from the stream's current position; the date and kind are not kept.
  files_[Key(name)] = File{name, stream.readAll()};
}

void TMemDBFiles::DBImportFile(const QString& name, const QString& disk_file_name, int) {
  ++calls_;
  QFile file(disk_file_name);
  // Opened before the map is touched, so a failed import leaves the stored file as it was.
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\"").arg(disk_file_name));
  }
  files_[Key(name)] = File{name, file.readAll()};
}

void TMemDBFiles::DBLoadStrings(const QString& name, vcl::TStringList& strings) {
  ++calls_;
  vcl::TTextEncoding encoding = vcl::TTextEncoding::teAnsi;
  const QString text = vcl::DecodeTextBytes(Existing(name).bytes, &encoding);
  // As LoadFromFile: the list saves back in the encoding it was read in.
  strings.SetText(text);
  strings.SetEncoding(encoding);
}

void TMemDBFiles::DBSaveStrings(const QString& name, const vcl::TStringList& strings) {
  ++calls_;
  files_[Key(name)] = File{name, strings.FileBytes()};
}

// A missing file and a stored empty one look the same here; DBFileExists tells them apart, at the
// cost of a counted call.
QByteArray TMemDBFiles::Bytes(const QString& name) const {
  const auto it = files_.find(Key(name));
  return it == files_.end() ? QByteArray() : it->second.bytes;
}

void TMemDBFiles::Put(const QString& name, const QByteArray& bytes) { files_[Key(name)] = File{name, bytes}; }

QStringList TMemDBFiles::Names() const {
  QStringList names;
  for (const auto& [key, file] : files_) names.append(file.name);
  return names;
}

}  // namespace tabulon::testing
