// The PS writer: the pages written as PDF into a temporary folder, then
// converted to PostScript by poppler, paper size from the first page.
// Long documents are converted in page ranges on worker threads (a
// document each) and the parts joined into one PostScript document.
#include <QFile>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/reportfilters/page_workers.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;

struct ConvertOptions {
  QString pdf;
  QString output;
  QString title;
  int first = 1;  // the pages first to last (1-based)
  int last = 1;
  int paper_width = 0;  // points
  int paper_height = 0;
};

// Converts a page range of the PDF; false when poppler fails.
[[nodiscard]] bool Convert(const ConvertOptions& options) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(options.pdf);
  if (!document || document->isLocked()) return false;
  std::unique_ptr<Poppler::PSConverter> converter = document->psConverter();
  QList<int> numbers;
  for (int n = options.first; n <= options.last && n <= document->numPages(); ++n) numbers << n;
  converter->setOutputFileName(options.output);
  converter->setPageList(numbers);
  converter->setTitle(options.title);
  converter->setPaperWidth(options.paper_width);
  converter->setPaperHeight(options.paper_height);
  converter->setPSOptions(Poppler::PSConverter::Printing);
  return converter->convert();
}

// Where a line starting with `prefix` begins in `text` at or after `from`;
// -1 when none.
qsizetype FindLine(QByteArrayView text, const char* prefix, qsizetype from = 0) {
  if (from == 0 && text.startsWith(prefix)) return 0;
  const QByteArray needle = QByteArray("\n") + prefix;
  const qsizetype at = text.indexOf(needle, from > 0 ? from - 1 : 0);
  return at < 0 ? -1 : at + 1;
}

qsizetype LineEnd(QByteArrayView text, qsizetype at) {
  const qsizetype end = text.indexOf('\n', at);
  return end < 0 ? text.size() : end + 1;
}

// Writes to a file, remembering whether every write succeeded.
struct Sink {
  QFile& file;
  bool ok = true;
  void operator()(QByteArrayView bytes) {
    if (ok && !bytes.isEmpty()) ok = file.write(bytes.data(), bytes.size()) == bytes.size();
  }
};

// Writes `body` with its "%%Page:" comments numbered on from `*page`.
void WritePages(Sink& out, QByteArrayView body, int* page) {
  constexpr QByteArrayView kPage("%%Page: ");
  qsizetype at = 0;
  while (at < body.size()) {
    qsizetype next = body.sliced(at).startsWith(kPage) ? at : body.indexOf("\n%%Page: ", at);
    if (next < 0) {
      out(body.sliced(at));
      return;
    }
    if (next != at) {
      ++next;  // past the line break
      out(body.sliced(at, next - at));
    }
    ++*page;
    out("%%Page: " + QByteArray::number(*page) + ' ' + QByteArray::number(*page) + '\n');
    at = LineEnd(body, next);
  }
}

// The PostScript documents of consecutive page ranges of one PDF joined
// into one, written to `file`: the first part's header (page count set)
// and prolog, then each part's setup and pages (pages numbered on), then
// one trailer listing every part's resources. Each setup opens the
// procedure dictionary ("xpdf begin") and the trailer closes it, so a
// later part's setup is preceded by the closing "end". False when a part
// does not have the expected structure or a write failed.
[[nodiscard]] bool JoinParts(const std::vector<QByteArrayView>& parts, int page_count, QFile& file) {
  Sink out{file};
  QByteArray resources;
  int page = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const QByteArrayView part = parts[i];
    const qsizetype setup = FindLine(part, "%%BeginSetup");
    const qsizetype trailer = FindLine(part, "%%Trailer", setup < 0 ? 0 : setup);
    if (setup < 0 || trailer < 0) return false;
    if (i == 0) {
      const qsizetype pages = FindLine(part, "%%Pages:");
      if (pages < 0 || pages > setup) return false;
      out(part.first(pages));
      out("%%Pages: " + QByteArray::number(page_count) + '\n');
      out(part.sliced(LineEnd(part, pages), setup - LineEnd(part, pages)));
    } else {
      if (!part.sliced(LineEnd(part, setup)).startsWith("xpdf begin\n")) return false;
      out("end\n");
    }
    WritePages(out, part.sliced(setup, trailer - setup), &page);
    // The resources each part lists ("%%+ font ..." lines after
    // "%%DocumentSuppliedResources:"), gathered for the one trailer.
    const qsizetype listed = FindLine(part, "%%DocumentSuppliedResources:", trailer);
    qsizetype rest = listed < 0 ? trailer : LineEnd(part, listed);
    for (; listed >= 0 && rest < part.size() && part.sliced(rest).startsWith("%%+");) {
      const qsizetype end = LineEnd(part, rest);
      const QByteArrayView line = part.sliced(rest, end - rest);
      if (!resources.contains(line)) resources += line;
      rest = end;
    }
    if (i + 1 == parts.size()) {
      if (listed < 0) {
        out(part.sliced(trailer));
      } else {
        out(part.sliced(trailer, LineEnd(part, listed) - trailer));
        out(resources);
        out(part.sliced(rest));
      }
    }
  }
  return page == page_count && out.ok && file.flush();
}

class PsFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    QTemporaryDir folder;
    if (!folder.isValid()) Fail(QStringLiteral("no temporary folder: %1").arg(folder.errorString()));
    const QString pdf = folder.filePath(QStringLiteral("pages.pdf"));
    report::WritePdf(pages, pdf);
    const QSizeF first = pages.Page(1).Size();
    const int count = pages.PageCount();
    const ConvertOptions whole{pdf,
                               temp_name,
                               pages.Title(),
                               1,
                               std::max(count, 1),
                               static_cast<int>(std::lround(first.width() * kPointsPerPixel)),
                               static_cast<int>(std::lround(first.height() * kPointsPerPixel))};
    const int part_count = std::min(PageWorkerCount(), count);
    if (part_count > 1 && ConvertInParts(whole, count, part_count, folder, FileName())) return;
    if (!Convert(whole)) Fail(QStringLiteral("the conversion failed"));
  }

 private:
  // Converts `part_count` page ranges on threads and writes the joined
  // document; false when a part failed or the parts cannot be joined.
  [[nodiscard]] static bool ConvertInParts(const ConvertOptions& whole, int count, int part_count,
                                           const QTemporaryDir& folder, const QString& target) {
    std::vector<ConvertOptions> ranges;
    for (int i = 0; i < part_count; ++i) {
      ConvertOptions range = whole;
      range.first = 1 + count * i / part_count;
      range.last = count * (i + 1) / part_count;
      range.output = folder.filePath(QStringLiteral("part%1.ps").arg(i + 1));
      ranges.push_back(range);
    }
    std::vector<char> converted(ranges.size(), 0);
    std::vector<std::thread> threads;
    try {
      for (size_t i = 0; i < ranges.size(); ++i) {
        threads.emplace_back([&ranges, &converted, i] { converted[i] = Convert(ranges[i]) ? 1 : 0; });
      }
    } catch (const std::exception&) {
      for (std::thread& t : threads) t.join();
      return false;
    }
    for (std::thread& t : threads) t.join();
    std::vector<std::unique_ptr<QFile>> files;
    std::vector<QByteArrayView> parts;
    for (size_t i = 0; i < ranges.size(); ++i) {
      files.push_back(std::make_unique<QFile>(ranges[i].output));
      QFile& file = *files.back();
      if (converted[i] == 0 || !file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
      const uchar* bytes = file.map(0, file.size());
      if (bytes == nullptr) return false;
      parts.emplace_back(reinterpret_cast<const char*>(bytes), file.size());
    }
    QFile out(whole.output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(target, out.errorString()));
    }
    if (JoinParts(parts, count, out)) return true;
    if (out.error() != QFileDevice::NoError) {
      throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(target, out.errorString()));
    }
    return false;
  }

  [[noreturn]] void Fail(const QString& reason) const {
    throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(FileName(), reason));
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakePsFilter(const QString& file_name) {
  return std::make_unique<PsFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
