// Internals shared by the writers of this library: their factories, XML
// escaping and a zip package over libzip. Internal to the report filters library.
#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>

#include "platform/report/qr_export_filters.h"

struct zip;

namespace tabulon::reportfilters::internal {

[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeXlsxFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeOdsFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeOdtFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeDocxFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakePptxFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeXmlSheetFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeDbfFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeBiffFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeSvgFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakePsFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeZplFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeGifFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeEmfFilter(const QString& file_name);

// `text` escaped for XML element text and attribute values; characters
// XML 1.0 cannot carry (controls other than tab and line breaks, lone
// surrogates) are left out.
[[nodiscard]] QString XmlEscape(const QString& text);

// A zip package written to `path` (the new file a filter writes for
// `target`): entries are kept in memory in the order added and written by
// Close. Errors raise EFileError naming `target`. One thread.
class ZipPackage {
 public:
  struct EntryOptions {
    bool stored = false;  // kept uncompressed (an OpenDocument "mimetype")
  };

  ZipPackage(const QString& path, QString target);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  void Add(const QString& name, QByteArray bytes, EntryOptions options);
  void Add(const QString& name, QByteArray bytes) { Add(name, std::move(bytes), EntryOptions{}); }
  void Close();

 private:
  [[noreturn]] void Fail(const QString& what);

  QString target_;
  zip* archive_ = nullptr;
  std::deque<QByteArray> buffers_;  // libzip reads them at Close
};

}  // namespace tabulon::reportfilters::internal
