// The workbook over tab-separated text like the table export's (8 columns:
// integers, Cyrillic and Latin strings, floats, currency, dates, times,
// flags) in a temporary file: imported, formatted as the export formats it
// and saved to ".xlsx" (100,000 and 1,000,000 rows, with the peak memory
// of the process) and to ".xls" (65,000 rows); and hostile shapes: every
// value equal, long strings, every value empty.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/xls/xls_file.h"

namespace tabulon::xls {
namespace {

const QString& Folder() {
  static const QString folder = [] {
    const QString path = QDir::tempPath() + QStringLiteral("/tabulon_xls_bench");
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

enum Shape { kExportLike, kAllEqual, kLongStrings, kAllEmpty };

// The text file of `rows` data rows under a title row, made once per shape
// and size, written as it is made (ANSI, as the export writes it).
QString TextFile(Shape shape, int rows) {
  const QString file = Folder() + QStringLiteral("/text_%1_%2.txt").arg(shape).arg(rows);
  if (QFileInfo::exists(file)) return file;
  std::FILE* out = std::fopen(QFile::encodeName(file).constData(), "wb");
  if (!out) std::abort();
  std::fputs("iD\tNAME\tAMOUNT\tPRICE\tDAY\tAT\tFLAG\tNOTE\n", out);
  const QByteArray cyrillic = vcl::ToAnsi(QStringLiteral("Иванов"));
  const std::string long_text(1000, 'x');
  char line[512];
  for (int i = 0; i < rows; ++i) {
    switch (shape) {
      case kExportLike:
        std::snprintf(line, sizeof line, "%d\t%s %d\t%d,%03d\t%d,%02d\t%02d.%02d.%d\t%d:%02d:%02d\t%s\tnote %d\n",
                      i + 1, cyrillic.constData(), i % 977, i % 100000, i % 1000, i % 5000, i % 100, 1 + i % 28,
                      1 + i % 12, 1990 + i % 35, i % 24, i % 60, (i * 7) % 60, i % 3 ? "True" : "False", i);
        std::fputs(line, out);
        break;
      case kAllEqual: std::fputs("7\tsame\t1,5\t2,25\t01.02.2003\t4:05:06\tTrue\tsame\n", out); break;
      case kLongStrings:
        for (int c = 0; c < 8; ++c) {
          std::fputs(long_text.c_str(), out);
          std::fputc(c == 7 ? '\n' : '\t', out);
        }
        break;
      case kAllEmpty: std::fputs("\t\t\t\t\t\t\t\n", out); break;
    }
  }
  std::fclose(out);
  return file;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

TCellFormat NumberFormat(const char* format) {
  TCellFormat f;
  f.number_format = QString::fromUtf8(format);
  return f;
}

// What the export does: open, freeze, column formats, bold title row,
// auto-fit, save.
void ExportText(const QString& text_file, const QString& target) {
  TXlsFile book;
  TTextImportOptions options;
  options.kinds = {TColumnImportKind::General, TColumnImportKind::Text,    TColumnImportKind::General,
                   TColumnImportKind::General, TColumnImportKind::General, TColumnImportKind::General,
                   TColumnImportKind::Text,    TColumnImportKind::Text};
  book.OpenText(std::make_unique<QFile>(text_file), options);
  book.FreezePanes(2, 1);
  const char* formats[] = {"0", "@", "#.###", "#0.00", "dd/mm/yyyy", "HH:MM:SS", "@", "@"};
  for (int c = 1; c <= 8; ++c) book.SetColFormat(c, book.AddFormat(NumberFormat(formats[c - 1])));
  TCellFormat bold;
  bold.font.bold = true;
  book.SetRowFormat(1, book.AddFormat(bold));
  for (int c = 1; c <= book.ColCount(); ++c) book.AutofitCol(c, true, 1.1);
  book.Save(target);
}

void SaveBench(benchmark::State& state, Shape shape, const char* extension) {
  const int rows = static_cast<int>(state.range(0));
  const QString text = TextFile(shape, rows);
  const QString target = Folder() + QStringLiteral("/out") + QString::fromUtf8(extension);
  for (auto _ : state) {
    try {
      ExportText(text, target);
    } catch (const vcl::Exception& error) {
      state.SkipWithError(error.Message().toStdString().c_str());
      return;
    }
  }
  state.counters["file_MB"] = static_cast<double>(QFileInfo(target).size()) / 1e6;
  state.counters["peak_rss_MB"] = PeakMiB();
  QFile::remove(target);
}

// The model's own part of a save: the text read twice (opened, then
// walked row by row into cells), nothing written.
void BM_ExportLikeReadOnly(benchmark::State& state) {
  const QString text = TextFile(kExportLike, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TXlsFile book;
    TTextImportOptions options;
    options.kinds = {TColumnImportKind::General, TColumnImportKind::Text};
    book.OpenText(std::make_unique<QFile>(text), options);
    int64_t numbers = 0;
    book.ForEachRow([&](int, const std::vector<TCell>& cells) {
      for (const TCell& cell : cells) numbers += cell.kind == TCell::Kind::Number;
    });
    benchmark::DoNotOptimize(numbers);
  }
}

void BM_ExportLikeToXlsx(benchmark::State& state) { SaveBench(state, kExportLike, ".xlsx"); }
void BM_ExportLikeToXls(benchmark::State& state) { SaveBench(state, kExportLike, ".xls"); }
void BM_AllEqualToXlsx(benchmark::State& state) { SaveBench(state, kAllEqual, ".xlsx"); }
void BM_AllEqualToXls(benchmark::State& state) { SaveBench(state, kAllEqual, ".xls"); }
void BM_LongStringsToXlsx(benchmark::State& state) { SaveBench(state, kLongStrings, ".xlsx"); }
void BM_LongStringsToXls(benchmark::State& state) { SaveBench(state, kLongStrings, ".xls"); }
void BM_AllEmptyToXlsx(benchmark::State& state) { SaveBench(state, kAllEmpty, ".xlsx"); }

// The peak memory is the process's: the 100,000-row run comes first, so the
// 1,000,000-row one shows what the rows add.
BENCHMARK(BM_ExportLikeToXlsx)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportLikeReadOnly)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportLikeToXls)->Arg(65000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllEqualToXlsx)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AllEqualToXls)->Arg(65000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongStringsToXlsx)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongStringsToXls)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AllEmptyToXlsx)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tabulon::xls
