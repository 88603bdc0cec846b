// Helpers shared by the report filters: XML escaping and the zip package
// over libzip.
#include "platform/reportfilters/filter_support.h"

#include <QFile>

#include <zip.h>

#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {

// Works in one pass over the UTF-16 units, so the "&" of an entity just written is not escaped
// again: "a<b" gives "a&lt;b".
QString XmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    // Valid pairs are copied whole, with ++i taking the low half. This must precede the next test,
    // which drops every surrogate that reaches it.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
      continue;
    }
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    switch (u) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&apos;"); break;
      case u'\t':
      case u'\n':
      case u'\r': out += c; break;
      default:
        if (u >= 0x20) out += c;
        break;
    }
  }
  return out;
}

ZipPackage::ZipPackage(const QString& path, QString target) : target_(std::move(target)) {
  int error = 0;
  archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive_ == nullptr) {
    // With no archive to ask, the message has to be built from the bare error code.
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    const QString reason = QString::fromUtf8(zip_error_strerror(&details));
    zip_error_fini(&details);
    throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(target_, reason));
  }
}

ZipPackage::~ZipPackage() {
  if (archive_ != nullptr) zip_discard(archive_);
}

// The reason is copied before the discard because its text belongs to the archive. Clearing the
// pointer keeps the destructor from discarding it a second time.
void ZipPackage::Fail(const QString& what) {
  const QString reason = QString::fromUtf8(zip_strerror(archive_));
  zip_discard(archive_);
  archive_ = nullptr;
  throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\" (%2): %3").arg(target_, what, reason));
}

void ZipPackage::Add(const QString& name, QByteArray bytes, EntryOptions options) {
  // The source made below only points at these bytes (the final 0 means libzip does not free
  // them), so they must outlive this call.
  buffers_.push_back(std::move(bytes));
  const QByteArray& data = buffers_.back();
  zip_source_t* source = zip_source_buffer(archive_, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
  if (source == nullptr) Fail(name);
  const zip_int64_t index = zip_file_add(archive_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive takes over the source only when the add succeeds; until then it must be freed
    // here.
    zip_source_free(source);
    Fail(name);
  }
  if (options.stored && zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
    Fail(name);
  }
}

void ZipPackage::Close() {
  // A failed zip_close leaves the archive open, so Fail can still read its error and discard it.
  // After success the handle is gone, hence the null.
  if (zip_close(archive_) != 0) Fail(QStringLiteral("closing"));
  archive_ = nullptr;
  buffers_.clear();
}

}  // namespace tabulon::reportfilters::internal
