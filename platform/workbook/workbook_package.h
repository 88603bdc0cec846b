// The zip package of a workbook: reading a template's entries (whole into
// memory under a cap, or streamed through a QIODevice) and writing the
// result package entry by entry. Internal to the workbook library.
// Objects are single-threaded; an entry device lives no longer than its reader.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

struct zip;
struct zip_file;
struct zip_source;

namespace tabulon::workbook {

// The most bytes of one package part held in memory (the shared strings,
// the workbook's own part); a larger part is refused.
inline constexpr int64_t kMaxPartInMemory = int64_t{256} << 20;

// The most bytes between two markup openings ('<') of a part read: the XML
// reader holds a text or a tag whole, so a longer one is refused as damage.
inline constexpr int64_t kMaxMarkupGap = int64_t{16} << 20;

// An open template package. The constructor refuses a binary (OLE2)
// workbook and anything that is not a zip package with EWorkbookError
// naming `file_name`.
class TPackageReader {
 public:
  explicit TPackageReader(const QString& file_name);
  ~TPackageReader();
  TPackageReader(const TPackageReader&) = delete;
  TPackageReader& operator=(const TPackageReader&) = delete;

  [[nodiscard]] int64_t EntryCount() const;
  // The entry's name as stored (raw bytes); empty for a deleted slot.
  [[nodiscard]] QByteArray EntryName(int64_t index) const;
  [[nodiscard]] int64_t FindEntry(const QByteArray& name) const;  // -1 when absent
  // The entry's bytes, refused past kMaxPartInMemory whatever its stated size.
  [[nodiscard]] QByteArray ReadEntry(int64_t index) const;
  // A sequential device over the entry's unpacked bytes, valid while this
  // reader lives.
  [[nodiscard]] std::unique_ptr<QIODevice> OpenEntry(int64_t index) const;
  [[nodiscard]] const QString& FileName() const { return file_name_; }
  [[nodiscard]] zip* Handle() const { return archive_; }

 private:
  QString file_name_;
  zip* archive_ = nullptr;
};

// The result package, written to `file_name` when Close succeeds. Entries
// are added as copies of template entries, as bytes, or from a file read
// when the package is closed (the file must live until then).
class TPackageWriter {
 public:
  explicit TPackageWriter(const QString& file_name);
  ~TPackageWriter();  // discards an unclosed package
  TPackageWriter(const TPackageWriter&) = delete;
  TPackageWriter& operator=(const TPackageWriter&) = delete;

  void CopyEntry(const TPackageReader& reader, int64_t index, const QByteArray& name);
  void AddBytes(const QByteArray& name, const QByteArray& bytes);
  // A file's entry is packed quickly rather than tightly: the filled sheets
  // are large and their packing dominates the fill.
  void AddFile(const QByteArray& name, const QString& local_file);
  void Close();

 private:
  int64_t Add(const QByteArray& name, ::zip_source* source);
  QString file_name_;
  zip* archive_ = nullptr;
};

// A sequential output gathering small writes into large ones to a file
// (the XML writer writes a few bytes at a time). Finish writes the rest and
// raises vcl::EFileError naming `name` when the file took less.
class TChunkedFileOutput : public QIODevice {
 public:
  TChunkedFileOutput(QIODevice* file, QString name);
  void Finish();
  [[nodiscard]] bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* /*data*/, qint64 /*max_size*/) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  bool WriteOut();
  QIODevice* file_;
  QString name_;
  std::string chunk_;
  bool failed_ = false;
};

// The message for a damaged package part.
[[nodiscard]] QString DamagedPartMessage(const QString& file_name, const QByteArray& entry, const QString& reason);

}  // namespace tabulon::workbook
