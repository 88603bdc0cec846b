// The zip package of a workbook over libzip: the binary-workbook and
// not-a-package refusals, bounded reads of whole parts, a streaming device
// over one part, and the result package.
#include "platform/workbook/workbook_package.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/workbook/workbook_template.h"

namespace tabulon::workbook {
namespace {

// Reads a template's zip package and builds the result package through libzip. The reader looks at
// a file's leading bytes before libzip opens it, then hands out an entry as a streaming device;
// reading an entry whole goes through that same device, so both ways meet the same checks. The
// writer only registers sources: libzip fetches their bytes when the package is closed, so a
// copied entry's reader and an added file must last until then. Devices report failure by -1 and
// an error string, while the classes around them throw. The chunked output needs its Finish call,
// as nothing else writes the last bytes.
constexpr qsizetype kChunkSize = qsizetype{1} << 20;
constexpr unsigned char kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// For a failed zip_open, which leaves no archive to ask. The text is copied before zip_error_fini
// because it belongs to the error object.
QString ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// Gives the error of the archive's latest failed call, so it must be read before another call on
// the archive replaces it.
QString ArchiveErrorText(zip_t* archive) { return QString::fromUtf8(zip_strerror(archive)); }

// The unpacked bytes of one entry, read on demand.
class TEntryDevice : public QIODevice {
 public:
  // Takes over the open entry and closes it in the destructor.
  explicit TEntryDevice(zip_file_t* file) : file_(file) {}
  ~TEntryDevice() override { zip_fclose(file_); }
  [[nodiscard]] bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 max_size) override {
    const zip_int64_t got = zip_fread(file_, data, static_cast<zip_uint64_t>(max_size));
    // Errors are not thrown through the XML reader: it sees the end of its
    // input and reports the part as damaged.
    if (got < 0) {
      setErrorString(QString::fromUtf8(zip_file_strerror(file_)));
      return -1;
    }
    // The gap is counted from the last '<' of this read, or carried on when there is none. With 10
    // bytes and the last '<' at offset 3 it is 10 - 1 - 3 = 6; a next read of 5 bytes without one
    // makes it 11. At the end of the entry `got` is 0 and the gap stays.
    const void* open = got > 0 ? memrchr(data, '<', static_cast<size_t>(got)) : nullptr;
    gap_ = open != nullptr ? got - 1 - (static_cast<const char*>(open) - data) : gap_ + got;
    if (gap_ > kMaxMarkupGap) {
      setErrorString(QStringLiteral("текст или тег длиннее %1 МБ").arg(kMaxMarkupGap >> 20));
      return -1;
    }
    return got;
  }
  qint64 writeData(const char* /*data*/, qint64 /*size*/) override { return -1; }

 private:
  zip_file_t* file_;
  int64_t gap_ = 0;  // bytes since the last '<'
};

}  // namespace

QString DamagedPartMessage(const QString& file_name, const QByteArray& entry, const QString& reason) {
  return QStringLiteral("Файл %1: часть книги %2 повреждена (%3)").arg(file_name, QString::fromUtf8(entry), reason);
}

// The file is opened with QFile first so that one that can't be read raises EFileError, while a
// readable one of the wrong format raises EWorkbookError.
TPackageReader::TPackageReader(const QString& file_name) : file_name_(file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Не удалось открыть файл %1: %2").arg(file_name, file.errorString()));
  }
  const QByteArray head = file.read(8);
  file.close();
  // A file shorter than eight bytes skips this test and is left for zip_open to refuse.
  if (head.size() == 8 && std::memcmp(head.constData(), kOle2Signature, 8) == 0) {
    throw EWorkbookError(QStringLiteral("Файл %1 — книга в двоичном формате Excel 97-2003; шаблоном может быть "
                                        "только книга в формате Office Open XML (.xlsx)")
                             .arg(file_name));
  }
  int error = 0;
  archive_ = zip_open(QFile::encodeName(file_name).constData(), ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    QString message = QStringLiteral("Файл %1 не является книгой в формате Office Open XML (.xlsx)").arg(file_name);
    // For ZIP_ER_NOZIP the message already says all there is; other codes add libzip's reason.
    if (error != ZIP_ER_NOZIP) message += QStringLiteral(": ") + ZipErrorText(error);
    throw EWorkbookError(message);
  }
}

TPackageReader::~TPackageReader() {
  if (archive_ != nullptr) zip_discard(archive_);
}

int64_t TPackageReader::EntryCount() const { return zip_get_num_entries(archive_, 0); }

QByteArray TPackageReader::EntryName(int64_t index) const {
  // Raw names are the stored bytes without any charset conversion. FindEntry and the writer use
  // the same flag, so a name read here can be looked up or written again unchanged.
  const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  return name == nullptr ? QByteArray() : QByteArray(name);
}

int64_t TPackageReader::FindEntry(const QByteArray& name) const {
  return zip_name_locate(archive_, name.constData(), ZIP_FL_ENC_RAW);
}

QByteArray TPackageReader::ReadEntry(int64_t index) const {
  const QByteArray name = EntryName(index);
  const std::unique_ptr<QIODevice> device = OpenEntry(index);
  QByteArray bytes;
  char chunk[65536];
  for (;;) {
    const qint64 got = device->read(chunk, sizeof chunk);
    if (got < 0) throw EWorkbookError(DamagedPartMessage(file_name_, name, device->errorString()));
    if (got == 0) break;
    // Tested before appending, so the buffer stays within the cap; a part of exactly 256 MB is
    // still accepted.
    if (bytes.size() + got > kMaxPartInMemory) {
      throw EWorkbookError(QStringLiteral("Файл %1: часть книги %2 больше %3 МБ")
                               .arg(file_name_, QString::fromUtf8(name))
                               .arg(kMaxPartInMemory >> 20));
    }
    bytes.append(chunk, got);
  }
  return bytes;
}

std::unique_ptr<QIODevice> TPackageReader::OpenEntry(int64_t index) const {
  // Fetched before the entry is opened, so that asking for the name can't disturb the archive's
  // error used in the message below.
  const QByteArray name = EntryName(index);
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) throw EWorkbookError(DamagedPartMessage(file_name_, name, ArchiveErrorText(archive_)));
  auto device = std::make_unique<TEntryDevice>(file);
  // QIODevice refuses reads until it is opened, so callers get the device ready to use.
  device->open(QIODevice::ReadOnly);
  return device;
}

TPackageWriter::TPackageWriter(const QString& file_name) : file_name_(file_name) {
  int error = 0;
  // ZIP_TRUNCATE starts from an empty package even when the file exists.
  archive_ = zip_open(QFile::encodeName(file_name).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive_ == nullptr) {
    throw vcl::EFileError(QStringLiteral("Не удалось создать файл %1: %2").arg(file_name, ZipErrorText(error)));
  }
}

TPackageWriter::~TPackageWriter() {
  if (archive_ != nullptr) zip_discard(archive_);
}

// Accepts a null source so that callers can pass the result of a zip_source call straight in; the
// archive then holds the reason. No overwrite flag is given, so a name added twice fails and
// raises.
int64_t TPackageWriter::Add(const QByteArray& name, zip_source_t* source) {
  if (source == nullptr) {
    throw vcl::EFileError(
        QStringLiteral("Не удалось записать файл %1: %2").arg(file_name_, ArchiveErrorText(archive_)));
  }
  const zip_int64_t index = zip_file_add(archive_, name.constData(), source, ZIP_FL_ENC_RAW);
  if (index < 0) {
    const QString reason = ArchiveErrorText(archive_);
    // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
    // to free.
    zip_source_free(source);
    throw EWorkbookError(DamagedPartMessage(file_name_, name, reason));
  }
  return index;
}

void TPackageWriter::CopyEntry(const TPackageReader& reader, int64_t index, const QByteArray& name) {
  // Start 0 and length -1 take the entry whole.
  Add(name, zip_source_zip(archive_, reader.Handle(), static_cast<zip_uint64_t>(index), 0, 0, -1));
}

void TPackageWriter::AddBytes(const QByteArray& name, const QByteArray& bytes) {
  // libzip releases this copy with free(), hence malloc. The extra byte keeps the size above zero
  // for empty content, where malloc(0) might return null and look like a lack of memory.
  void* copy = std::malloc(static_cast<size_t>(bytes.size()) + 1);
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
  zip_source_t* source = zip_source_buffer(archive_, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
  // Without a source nobody else owns the copy. Add then raises for the null source.
  if (source == nullptr) std::free(copy);
  Add(name, source);
}

void TPackageWriter::AddFile(const QByteArray& name, const QString& local_file) {
  const int64_t index = Add(name, zip_source_file(archive_, QFile::encodeName(local_file).constData(), 0, -1));
  // Level 1 is deflate's fastest setting.
  zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
}

// When closing fails the archive stays open, which lets the message read its error and the
// destructor discard it.
void TPackageWriter::Close() {
  if (zip_close(archive_) < 0) {
    throw vcl::EFileError(
        QStringLiteral("Не удалось записать файл %1: %2").arg(file_name_, ArchiveErrorText(archive_)));
  }
  // zip_close has freed the archive, so the destructor must not discard it again.
  archive_ = nullptr;
}

TChunkedFileOutput::TChunkedFileOutput(QIODevice* file, QString name) : file_(file), name_(std::move(name)) {
  chunk_.reserve(static_cast<size_t>(kChunkSize));
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TChunkedFileOutput::writeData(const char* data, qint64 size) {
  chunk_.append(data, static_cast<size_t>(size));
  // A write is never split: with 1,048,000 bytes held, 1,000 more pass the limit of 1,048,576 and
  // all 1,049,000 go out together. Returning `size` means the bytes were taken, not that they
  // reached the file.
  if (chunk_.size() >= static_cast<size_t>(kChunkSize) && !WriteOut()) return -1;
  return size;
}

bool TChunkedFileOutput::WriteOut() {
  const auto size = static_cast<qint64>(chunk_.size());
  // One short write marks the whole output as failed. Later chunks are dropped without trying, so
  // the file can't go on after a hole and Finish still raises.
  if (!failed_ && file_->write(chunk_.data(), size) != size) failed_ = true;
  chunk_.clear();  // the room stays for the next chunk
  return !failed_;
}

void TChunkedFileOutput::Finish() {
  if (!WriteOut()) {
    throw vcl::EFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(name_, file_->errorString()));
  }
}

}  // namespace tabulon::workbook
