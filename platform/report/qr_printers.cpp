// The printer list (fake printers from TABULON_PRINTERS or Qt's), print
// jobs of prepared pages (to a PDF folder with a job log, or to a Qt
// printer) and the PDF writer: each page at its own paper size, replayed at
// the device's resolution, written beside the target and renamed over it.
#include "platform/report/qr_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report {

namespace {

constexpr char kPrintersVariable[] = "TABULON_PRINTERS";
constexpr char kPdfFolderVariable[] = "TABULON_PRINT_TO_PDF";
constexpr char kJobLogName[] = "jobs.log";
// QPdfWriter's resolution: fine enough that text placed in design pixels
// keeps its positions and sizes to a small fraction of a point.
constexpr int kPdfResolution = 1200;
// Paper sides are kept within these bounds (millimetres); the upper one is
// the page setup's own limit.
constexpr double kMinPaperMM = 1.0;
constexpr double kMaxPaperMM = 10000.0;
// A job prints at most this many copies (the print dialogs' limit).
constexpr int kMaxCopies = 1000;

const QSizeF kA4MM{210, 297};

// The finite test matters because std::clamp lets a NaN through: its comparisons with the bounds
// are both false.
bool UsableSize(QSizeF size) {
  return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

// Expects portrait sides and swaps them for landscape: 210 x 297 becomes 297 x 210.
QSizeF Oriented(QSizeF portrait, TPrinterOrientation orientation) {
  return orientation == TPrinterOrientation::poLandscape ? portrait.transposed() : portrait;
}

}  // namespace

// The page's own pixel size comes first and is not turned, because its width and height are taken
// as they are. The printer's paper and then A4 are fallbacks stored as portrait, so they go
// through Oriented. Each side is clamped on its own: 0.5 x 20000 becomes 1 x 10000.
QSizeF PagePaperMM(const TQRPage& page, const TQRPrinter& pages) {
  QSizeF mm(PixelsToMM(page.Size().width()), PixelsToMM(page.Size().height()));
  if (!UsableSize(mm)) mm = Oriented(pages.PaperMM(), pages.Orientation());
  if (!UsableSize(mm)) mm = Oriented(kA4MM, pages.Orientation());
  return {std::clamp(mm.width(), kMinPaperMM, kMaxPaperMM), std::clamp(mm.height(), kMinPaperMM, kMaxPaperMM)};
}

namespace {

// The size is given to Qt as portrait and the orientation separately, since QPageLayout swaps the
// sides itself. For 297 x 210 that means a 210 x 297 page size with Landscape; a square page
// counts as portrait. ExactMatch keeps a size close to a standard one from being replaced by it,
// and zero margins put the origin at the paper's corner.
QPageLayout LayoutFor(QSizeF mm) {
  const bool landscape = mm.width() > mm.height();
  const QSizeF portrait = landscape ? mm.transposed() : mm;
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Replays pages `numbers` of `pages` on `device`, one device page each.
// False when the device cannot be painted on.
bool PaintPages(QPagedPaintDevice& device, const TQRPrinter& pages, const std::vector<int>& numbers) {
  // The list must not be empty: with no pages the painter is never begun, and end then returns
  // false as if drawing had failed. Both callers deal with an empty list first.
  QPainter painter;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const TQRPage page = pages.Page(numbers[i]);
    const QPageLayout layout = LayoutFor(PagePaperMM(page, pages));
    // The first layout has to be set before begin, which opens the first device page. Each later
    // layout is set before newPage, so that the page being opened takes its own size and not that
    // of the page before.
    if (i == 0) {
      device.setPageLayout(layout);
      if (!painter.begin(&device)) return false;
    } else {
      device.setPageLayout(layout);
      if (!device.newPage()) return false;
    }
    // Saving and restoring around the replay keeps one page's painter state, such as its
    // transform, from carrying over to the next.
    painter.save();
    // The factor is the number of device dots for one design pixel.
    page.Replay(painter, device.logicalDpiX() / kDesignDpi);
    painter.restore();
  }
  return painter.end();
}

// The job's sides from the settings: the dialog's duplex code when it gave
// one (2 long edge, 3 short edge, 1 simplex), else the Duplex switch.
int JobDuplex(const TQRPrinterSettings& s) {
  // The result is the job's own code: 0 for one side, 1 for the long edge, 2 for the short edge. A
  // dialog code of 1 gives 0 even when Duplex is on, and 3 gives 2, which PrintToQtPrinter maps to
  // DuplexShortSide. The plain Duplex switch means the long edge.
  switch (s.ExtendedDuplex) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return s.Duplex ? 1 : 0;
  }
}

// The pages of `job`'s range, copies and collation applied.
std::vector<int> JobPageNumbers(const TQRPrinter& pages, const TQRPrintJob& job, int* first, int* last) {
  *first = std::max(job.FirstPage, 1);
  *last = job.LastPage <= 0 ? pages.PageCount() : std::min(job.LastPage, pages.PageCount());
  const int copies = std::clamp(job.Copies, 1, kMaxCopies);
  std::vector<int> numbers;
  // *first and *last are set even when the range is empty, because the job log reports them. With
  // three pages, FirstPage 5 and LastPage 0, they are 5 and 3 and the list is empty.
  if (*first > *last) return numbers;
  // For pages 2 to 3 in two copies, collated gives 2, 3, 2, 3 and uncollated gives 2, 2, 3, 3.
  if (job.Collate) {
    for (int c = 0; c < copies; ++c) {
      for (int p = *first; p <= *last; ++p) numbers.push_back(p);
    }
  } else {
    for (int p = *first; p <= *last; ++p) numbers.insert(numbers.end(), static_cast<size_t>(copies), p);
  }
  return numbers;
}

// Writes the numbered pages in list order, so a repeated number gives a repeated page. The empty
// list is refused before any file is created.
void WritePdfPages(const TQRPrinter& pages, const QString& file_name, const std::vector<int>& numbers) {
  if (numbers.empty()) {
    throw vcl::Exception(QStringLiteral("There are no pages to write to \"%1\"").arg(file_name));
  }
  // The pages go to a temporary file first, so an existing target keeps its content until the new
  // document is complete.
  const QString temporary = vcl::CreateFileBeside(file_name);
  // Always throws, so the code after a call to it runs only when that step succeeded.
  const auto fail = [&](const QString& reason) {
    QFile::remove(temporary);
    throw vcl::EFileError(QStringLiteral("Cannot write the PDF file \"%1\": %2").arg(file_name, reason));
  };
  {
    // The file is declared before the writer that uses it, so it is destroyed after it. The
    // enclosing block closes both before the temporary file is moved into place.
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
    QPdfWriter writer(&file);
    writer.setResolution(kPdfResolution);
    writer.setTitle(pages.Title());
    writer.setCreator(QStringLiteral("Tabulon"));
    if (!PaintPages(writer, pages, numbers)) fail(QStringLiteral("the pages could not be drawn"));
    // Buffered data may fail to reach the disk even though painting succeeded, for example when
    // the disk is full. Flushing here reveals that while the old target is still in place.
    if (!file.flush() || file.error() != QFileDevice::NoError) fail(file.errorString());
  }
  try {
    // An exception from either step removes the temporary file and then goes on to the caller
    // unchanged.
    vcl::CommitReplacement(vcl::PrepareReplacement(temporary, file_name), file_name);
  } catch (...) {
    QFile::remove(temporary);
    throw;
  }
}

// A custom code of 13 or more wins over the bin and is logged as a number, so code 15 gives "15"
// whatever the bin is. The names are looked up by enum value, so their order must follow TQRBin. A
// value outside the table is logged as its number.
QString BinName(TQRBin bin, int custom_code) {
  static const char* const kNames[] = {"First",       "Upper",         "Lower",    "Middle",  "Manual",
                                       "Envelope",    "EnvManual",     "Auto",     "Tractor", "SmallFormat",
                                       "LargeFormat", "LargeCapacity", "Cassette", "Last"};
  constexpr int kFirstCustomBin = 13;
  if (custom_code >= kFirstCustomBin) return QString::number(custom_code);
  const auto i = static_cast<size_t>(bin);
  return i < std::size(kNames) ? QString::fromLatin1(kNames[i]) : QString::number(static_cast<int>(bin));
}

// A value of the job log: tabs, line breaks and backslashes escaped so a
// job stays one line of tab-separated fields.
QString LogValue(QString text) {
  // Backslashes must be doubled first. Done last, this step would also double the backslash that
  // the other replacements put in, and a tab would end up looking like an escaped backslash
  // followed by a t.
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
  text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
  return text;
}

// Gives up to ten significant digits without trailing zeros, so 210 stays "210" and 215.9 stays
// "215.9". QString::number ignores the user's locale, so the decimal sign is a point.
QString MMText(double mm) { return QString::number(mm, 'g', 10); }

QString JobLogLine(const TQRPrintJob& job, const QString& printer, int first, int last, size_t page_count,
                   const QString& file) {
  // The paper is logged as the job holds it, with the orientation in a field of its own. The range
  // is the one JobPageNumbers worked out, while the page count includes copies: range 2-3 in two
  // copies gives pages=4.
  const QSizeF mm = job.PaperMM;
  const QStringList fields = {
      QStringLiteral("printer=") + LogValue(printer),
      QStringLiteral("title=") + LogValue(job.Title),
      QStringLiteral("copies=") + QString::number(std::clamp(job.Copies, 1, kMaxCopies)),
      QStringLiteral("collate=") + QString::number(job.Collate ? 1 : 0),
      QStringLiteral("duplex=") + QString::number(job.Duplex),
      QStringLiteral("bin=") + BinName(job.Bin, job.CustomBinCode),
      QStringLiteral("paper=") + LogValue(PaperSizeName(job.PaperSize)) + QLatin1Char(' ') + MMText(mm.width()) +
          QLatin1Char('x') + MMText(mm.height()),
      QStringLiteral("orientation=") + (job.Orientation == TPrinterOrientation::poLandscape
                                            ? QStringLiteral("landscape")
                                            : QStringLiteral("portrait")),
      QStringLiteral("range=") + QString::number(first) + QLatin1Char('-') + QString::number(last),
      QStringLiteral("pages=") + QString::number(page_count),
      QStringLiteral("file=") + LogValue(file),
  };
  return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// The next free job number in `folder`: one past the highest there.
// The name of the next job's file: one past the highest job number in the
// folder, and past any name that is taken, so no job file is overwritten.
QString NextJobFileName(const QDir& folder) {
  // At most 18 digits are accepted so that the number always fits a qint64; a longer name is not
  // counted.
  static const QRegularExpression kJobFile(QStringLiteral("^job-(\\d{1,18})\\.pdf$"));
  qint64 highest = 0;
  // Hidden and system files are listed too, so their numbers count. Gaps are not filled: with
  // job-1.pdf and job-3.pdf present the next name is job-4.pdf.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch match = kJobFile.match(name);
    if (match.hasMatch()) highest = std::max(highest, match.captured(1).toLongLong());
  }
  QString file;
  do {
    // The listing holds files only, but exists also sees folders. If a folder is called job-4.pdf,
    // the loop moves on to job-5.pdf.
    file = QStringLiteral("job-%1.pdf").arg(++highest);
  } while (folder.exists(file));
  return file;
}

// Append mode keeps the lines of earlier jobs. The flush is part of the condition so that a failed
// write is reported here and not lost when the file closes.
void AppendJobLog(const QDir& folder, const QString& line) {
  QFile log(folder.filePath(QString::fromLatin1(kJobLogName)));
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(line.toUtf8()) < 0 || !log.flush()) {
    throw vcl::EFileError(QStringLiteral("Cannot write the job log \"%1\": %2").arg(log.fileName(), log.errorString()));
  }
}

void PrintToPdfFolder(const TQRPrinter& pages, const TQRPrintJob& job, const QString& printer, const QString& path) {
  QDir folder(path);
  // mkpath also creates missing parent folders, and it succeeds when the folder is already there.
  if (!folder.mkpath(QStringLiteral("."))) {
    throw vcl::EFileError(QStringLiteral("Cannot create the print folder \"%1\"").arg(path));
  }
  int first = 0;
  int last = 0;
  const std::vector<int> numbers = JobPageNumbers(pages, job, &first, &last);
  QString file;
  // A range without pages writes no PDF but is still logged, with pages=0 and an empty file field.
  if (!numbers.empty()) {
    file = NextJobFileName(folder);
    WritePdfPages(pages, folder.filePath(file), numbers);
  }
  // The log line comes last, so a job whose PDF could not be written throws before it and leaves
  // no line.
  AppendJobLog(folder, JobLogLine(job, printer, first, last, numbers.size(), file));
}

void PrintToQtPrinter(const TQRPrinter& pages, const TQRPrintJob& job, const QString& printer_name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(printer_name);
  if (info.isNull()) throw vcl::Exception(QStringLiteral("No printer is available"));
  int first = 0;
  int last = 0;
  // Copies are left to the printer through setCopyCount, so the page list is built for a single
  // one. Repeating the pages here as well would turn three copies into nine.
  TQRPrintJob one_copy = job;
  one_copy.Copies = 1;
  const std::vector<int> numbers = JobPageNumbers(pages, one_copy, &first, &last);
  // An empty range returns quietly before any printer is opened, since PaintPages would report it
  // as a failure.
  if (numbers.empty()) return;
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(job.Title);
  printer.setCopyCount(std::clamp(job.Copies, 1, kMaxCopies));
  printer.setCollateCopies(job.Collate);
  printer.setDuplex(job.Duplex == 1   ? QPrinter::DuplexLongSide
                    : job.Duplex == 2 ? QPrinter::DuplexShortSide
                                      : QPrinter::DuplexNone);
  printer.setPaperSource(PaperSourceOf(job.Bin));
  // Full page mode puts the origin at the corner of the paper and not of the printable area, which
  // matches the zero margins of LayoutFor.
  printer.setFullPage(true);
  if (!PaintPages(printer, pages, numbers)) {
    throw vcl::Exception(QStringLiteral("Cannot print to the printer \"%1\"").arg(printer_name));
  }
}

}  // namespace

// ---- The printer list.

void TQRPrinters::Refresh() {
  printers_.clear();
  default_.clear();
  // A variable that is set replaces Qt's list entirely. "A;;B" gives the printers A and B with A
  // as the default, and names are not trimmed. A value of semicolons alone gives an empty list and
  // no default.
  const QString fake = qEnvironmentVariable(kPrintersVariable);
  if (!fake.isEmpty()) {
    for (const QString& name : fake.split(QLatin1Char(';'), Qt::SkipEmptyParts)) printers_.append(name);
    if (!printers_.isEmpty()) default_ = printers_.front();
  } else {
    printers_ = QPrinterInfo::availablePrinterNames();
    default_ = QPrinterInfo::defaultPrinterName();
  }
  loaded_ = true;
}

const QStringList& TQRPrinters::Printers() const {
  // The list is loaded on first use and then kept until Refresh is called again. The cast is valid
  // because the object behind QRPrinters is not itself const.
  if (!loaded_) const_cast<TQRPrinters*>(this)->Refresh();
  return printers_;
}

QString TQRPrinters::PrinterName(int index) const {
  // Fetching the list first matters even for index -1, because that call is what fills default_.
  const QStringList& list = Printers();
  if (index == -1) return default_;
  return index >= 0 && index < list.size() ? list[index] : QString();
}

// The name must match exactly, including case; an unknown name gives -1, which PrintPages tests
// for.
int TQRPrinters::IndexOf(const QString& name) const { return static_cast<int>(Printers().indexOf(name)); }

// Printers is called only for its loading; without it the default would be empty until something
// else had asked for the list.
QString TQRPrinters::DefaultPrinter() const {
  (void)Printers();
  return default_;
}

TQRPrinters& QRPrinters() {
  static TQRPrinters printers;
  return printers;
}

// ---- Jobs.

TQRPrintJob JobOf(const TQRPrinter& pages) {
  const TQRPrinterSettings& s = pages.PrinterSettings();
  TQRPrintJob job;
  const int index = s.PrinterIndex;
  // An index outside the list, -1 included, leaves the name empty. PrintPages then looks up the
  // default printer when the job is printed.
  job.PrinterName = index >= 0 && index < QRPrinters().Count() ? QRPrinters().PrinterName(index) : QString();
  job.Title = pages.Title();
  job.Copies = s.Copies;
  job.Collate = s.Collate;
  job.Duplex = JobDuplex(s);
  job.Bin = s.OutputBin;
  job.CustomBinCode = s.CustomBinCode;
  job.PaperSize = pages.PaperSize();
  job.PaperMM = pages.PaperMM();
  job.Orientation = pages.Orientation();
  job.FirstPage = s.FirstPage;
  job.LastPage = s.LastPage;
  return job;
}

// The printer must be in the list even when the job ends up in the PDF folder, because the name is
// checked before the target is chosen. The folder variable is read for each job, so a change made
// while the program runs applies to the next one.
void PrintPages(const TQRPrinter& pages, const TQRPrintJob& job) {
  const QString printer = job.PrinterName.isEmpty() ? QRPrinters().DefaultPrinter() : job.PrinterName;
  if (printer.isEmpty()) throw vcl::Exception(QStringLiteral("No printer is available"));
  if (QRPrinters().IndexOf(printer) < 0) {
    throw vcl::Exception(QStringLiteral("The printer \"%1\" is not in the list of printers").arg(printer));
  }
  const QString folder = qEnvironmentVariable(kPdfFolderVariable);
  if (!folder.isEmpty()) {
    PrintToPdfFolder(pages, job, printer, folder);
  } else {
    PrintToQtPrinter(pages, job, printer);
  }
}

// Only the range and a single copy matter here; the other job fields keep their defaults and are
// not used. A last page of 0 or less means up to the end, and a range without pages makes
// WritePdfPages throw.
void WritePdf(const TQRPrinter& pages, const QString& file_name, int first, int last) {
  TQRPrintJob range;
  range.FirstPage = first;
  range.LastPage = last;
  range.Copies = 1;
  int from = 0;
  int to = 0;
  WritePdfPages(pages, file_name, JobPageNumbers(pages, range, &from, &to));
}

QPrinter::PaperSource PaperSourceOf(TQRBin bin) {
  switch (bin) {
    case TQRBin::First:
    case TQRBin::Upper: return QPrinter::Upper;
    case TQRBin::Lower: return QPrinter::Lower;
    case TQRBin::Middle: return QPrinter::Middle;
    case TQRBin::Manual: return QPrinter::Manual;
    case TQRBin::Envelope: return QPrinter::Envelope;
    case TQRBin::EnvManual: return QPrinter::EnvelopeManual;
    case TQRBin::Tractor: return QPrinter::Tractor;
    case TQRBin::SmallFormat: return QPrinter::SmallFormat;
    case TQRBin::LargeFormat: return QPrinter::LargeFormat;
    case TQRBin::LargeCapacity: return QPrinter::LargeCapacity;
    case TQRBin::Cassette: return QPrinter::Cassette;
    // These values are listed in place of a default label, so a compiler can warn when a new bin
    // is not handled. They, and any value outside the enum, end in Auto below.
    case TQRBin::Auto:
    case TQRBin::Last: break;
  }
  return QPrinter::Auto;
}

}  // namespace tabulon::report
