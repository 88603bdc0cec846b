// The metafile filter. A metafile is one picture, so each page is a file of
// its own: page 1 is the target itself, page n (from 2) goes beside it as
// "<stem>_<n>.<suffix>". All files are written first and renamed into place
// together, so a failed export leaves none of them.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_wmf_writer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report::filters {
namespace {

void WriteBytes(const QString& name, const QString& target, const QByteArray& bytes) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw vcl::EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, file.errorString()));
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, file.errorString()));
}

// The file of page `number` (2 onward) of an export to `file_name`.
QString PageFileName(const QString& file_name, int number) {
  const QFileInfo info(file_name);
  QString name = info.completeBaseName() + QLatin1Char('_') + QString::number(number);
  if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
  return info.dir().filePath(name);
}

class TWmfFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    WriteBytes(temp_name, FileName(), WriteWmfPage(pages.Page(1)));
    // Later pages: (written temporary file, target) pairs.
    std::vector<std::pair<QString, QString>> written;
    try {
      for (int n = 2; n <= pages.PageCount(); ++n) {
        const QString target = PageFileName(FileName(), n);
        written.emplace_back(vcl::CreateFileBeside(target), target);
        WriteBytes(written.back().first, target, WriteWmfPage(pages.Page(n)));
      }
      std::vector<vcl::TPreparedReplacement> prepared;
      for (const auto& [temporary, target] : written) prepared.push_back(vcl::PrepareReplacement(temporary, target));
      for (size_t i = 0; i < prepared.size(); ++i) vcl::CommitReplacement(prepared[i], written[i].second);
    } catch (...) {
      for (const auto& [temporary, target] : written) QFile::remove(temporary);
      throw;
    }
  }
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakeWmfFilter(const QString& file_name) {
  return std::make_unique<TWmfFilter>(file_name);
}

}  // namespace tabulon::report::filters
