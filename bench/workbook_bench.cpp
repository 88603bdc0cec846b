// Workbook templates filled from tables: the 1,000,000-row benchmark table
// (eight fields a row) through a detail row with a formula and a total
// below it, its first 10,000 rows, and generated tables of hostile shapes
// (all-equal values, long strings, ascending and descending numbers). Each
// run reports the peak memory the fill added to the process.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/packets/xml_text_forms.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"
#include "platform/workbook/workbook_template.h"

namespace tabulon::engine {
namespace {

using workbook::TTemplateReport;
using workbook::TWorkbookTable;

// A name's index here is the field number both tables' Value takes, its place in the record less
// one, and its column in the template, so the order must agree with all three.
const char* const kFields[] = {"I4", "I8", "R8", "S30", "DATE", "STAMP", "BCD", "BOOL"};

// The benchmark table through a cursor in record order, at most `limit` rows.
class TBenchCursorTable : public TWorkbookTable {
 public:
  TBenchCursorTable(DSBASE* ds, int64_t limit)
      : cursor_(AttachedCursor(ds, "DEFAULT_ORDER")), record_(ds->record_size()), limit_(limit) {}
  [[nodiscard]] QStringList FieldNames() const override {
    QStringList names;
    for (const char* name : kFields) names.append(QString::fromLatin1(name));
    return names;
  }
  // The count is reset before Next, which compares it with the limit and then reads the first row.
  void First() override {
    Must(cursor_->GoBeforeFirst());
    read_ = 0;
    Next();
  }
  [[nodiscard]] bool Eof() const override { return eof_; }
  void Next() override {
    // The limit is tested first, so with a limit of 10,000 the call after the 10,000th row ends
    // the table without moving the cursor. A nonzero result of the move also counts as the end.
    eof_ = read_ >= limit_ || cursor_->MoveBy(1) != 0;
    if (!eof_) {
      Must(cursor_->ReadCurrentRecord(record_.data()));
      ++read_;
    }
  }
  [[nodiscard]] QVariant Value(int field) const override {
    uint8_t value[80] = {};
    int32_t blank = 0;
    // Fields are numbered from 0 here and from 1 in the cursor.
    Must(cursor_->ReadField(record_.data(), static_cast<uint32_t>(field + 1), value, &blank));
    if (blank != 0) return {};
    switch (field) {
      case 0: return Read<int32_t>(value);
      case 1: return static_cast<qint64>(Read<int64_t>(value));
      case 2: return Read<double>(value);
      case 3: return QString::fromUtf8(reinterpret_cast<const char*>(value));
      // Day 1 is 1 January 0001, so one is taken off: 366 adds 365 days and gives 1 January 0002.
      case 4: return QDate(1, 1, 1).addDays(Read<int32_t>(value) - 1);
      case 5: {
        const double ms = Read<double>(value);
        // Whole days and the rest of the milliseconds are split: 129600000 gives day 1 and
        // 43200000 left over, which is 1 January 0001, 12:00.
        const auto days = static_cast<int64_t>(ms / 86400000.0);
        return QDateTime(QDate(1, 1, 1).addDays(days - 1),
                         QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - static_cast<double>(days) * 86400000.0)),
                         Qt::UTC);
      }
      case 6: {
        char text[kMaxBcdText];
        const char* end = FormatBcd(text, value);
        double number = 0;
        // A null end means no text was produced, and the value stays 0. from_chars takes a point
        // as the decimal separator whatever the process's locale.
        if (end != nullptr) std::from_chars(text, end, number);
        return number;
      }
      default: return value[0] != 0;
    }
  }

 private:
  template <typename T>
  static T Read(const uint8_t* bytes) {
    // The copy avoids reading the byte buffer through a pointer of another type, which alignment
    // and aliasing rules forbid.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  ComPtr<DSCursor> cursor_;
  std::vector<uint8_t> record_;
  int64_t limit_;
  int64_t read_ = 0;
  // True until First has read a row, so a table not yet started looks empty.
  bool eof_ = true;
};

// Generated rows of a hostile shape, eight fields a row.
enum class THostile { kEqual, kLongStrings, kAscending, kDescending };
// Values are worked out from the row position when asked for, so the table stores no rows that
// would add to the measured memory.
class TGeneratedTable : public TWorkbookTable {
 public:
  // The long text is built once for every shape; returning it shares the QString's data instead of
  // copying 2000 characters a row.
  TGeneratedTable(THostile shape, int64_t rows) : shape_(shape), rows_(rows), long_text_(2000, QChar(u'Ж')) {}
  [[nodiscard]] QStringList FieldNames() const override {
    QStringList names;
    for (const char* name : kFields) names.append(QString::fromLatin1(name));
    return names;
  }
  void First() override { at_ = 0; }
  [[nodiscard]] bool Eof() const override { return at_ >= rows_; }
  void Next() override { ++at_; }
  [[nodiscard]] QVariant Value(int field) const override {
    // Ascending and long-string rows count from 0 to rows - 1, descending ones from rows down to
    // 1.
    const int64_t n = shape_ == THostile::kEqual ? 7 : shape_ == THostile::kDescending ? rows_ - at_ : at_;
    switch (field) {
      case 0:
      case 1: return static_cast<qint64>(n);
      case 2:
      // Dividing by 8 is exact in binary: the all-equal shape gives 0.875.
      case 6: return static_cast<double>(n) / 8;
      case 3: return shape_ == THostile::kLongStrings ? long_text_ : QStringLiteral("Иванов");
      // The remainder keeps the dates between 1 January 2000 and 18 March 2008, however many rows
      // there are.
      case 4: return QDate(2000, 1, 1).addDays(n % 3000);
      case 5: return QDateTime(QDate(2000, 1, 1), QTime(12, 30), Qt::UTC);
      default: return n % 2 == 0;
    }
  }

 private:
  THostile shape_;
  int64_t rows_;
  QString long_text_;
  int64_t at_ = 0;
};

// A template over the eight fields: a title, a header, the detail row with
// a formula, a merged total row summing the formula column and a row below.
QString TemplateFile() {
  // Static, so that the folder and the template in it last until the process ends; the lambda
  // below runs on the first call only.
  static QTemporaryDir dir;
  static const QString file = [] {
    const QString path = dir.filePath(QStringLiteral("bench.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
    worksheet_write_string(sheet, 0, 0, "Отчёт на <#Current_Date>", nullptr);
    for (int col = 0; col < 8; ++col) {
      worksheet_write_string(sheet, 2, static_cast<lxw_col_t>(col), kFields[col], nullptr);
      // The part before the point must be the name Fill gives the table in AddTable; the first
      // column's tag is <#Dataset.I4>.
      const std::string tag = std::string("<#Dataset.") + kFields[col] + ">";
      worksheet_write_string(sheet, 3, static_cast<lxw_col_t>(col), tag.c_str(), nullptr);
    }
    // Rows and columns count from 0 in the calls, so this is cell I4. A4 and C4 hold the fields I4
    // and R8; the cell I4 and the field I4 are different things.
    worksheet_write_formula(sheet, 3, 8, "=A4*C4", nullptr);
    worksheet_merge_range(sheet, 4, 0, 4, 7, "Итого", nullptr);
    worksheet_write_formula(sheet, 4, 8, "=SUM(I4:I4)", nullptr);
    worksheet_write_string(sheet, 6, 0, "Конец", nullptr);
    // Closing is what writes the file, so the path is of use only after it succeeds.
    if (workbook_close(book) != LXW_NO_ERROR) std::abort();
    return path;
  }();
  return file;
}

// Finds a line such as "VmRSS:   1234 kB" by its start and returns 1234: stol skips the blanks and
// stops at the unit. A key that is not there gives 0.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return 0;
}

// Runs the fill, reporting the rows a second and the memory the run added
// above the resident size it started from.
void Fill(benchmark::State& state, TWorkbookTable* table, int64_t rows) {
  static QTemporaryDir out_dir;
  const QString target = out_dir.filePath(QStringLiteral("out.xlsx"));
  const QString template_file = TemplateFile();  // made once, outside the timing
  long added = 0;
  for (auto _ : state) {
    // The temporary stream is closed at the end of this statement, so the reset has reached the
    // kernel before the sizes are read.
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again
    const long before = StatusKiB("VmRSS:");
    TTemplateReport report;
    report.AddTable(QStringLiteral("Dataset"), table);
    report.Run(template_file, target);
    // The largest growth of all iterations is kept, and never less than 0.
    added = std::max(added, StatusKiB("VmHWM:") - before);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["fill_peak_MB"] = static_cast<double>(added) / 1024;
  state.counters["file_MB"] = static_cast<double>(QFile(target).size()) / 1e6;
}

// The dataset is static, so both row counts share one load. It happens before Fill takes its
// starting size, so neither the time nor the memory of loading is counted.
void BM_BenchTable(benchmark::State& state) {
  static ComPtr<DSBASE> ds = LoadedBenchTable();
  TBenchCursorTable table(ds.Get(), state.range(0));
  Fill(state, &table, state.range(0));
}

// The arguments are the shape's enumerator and the row count, in the order Args gives them below.
void BM_Hostile(benchmark::State& state) {
  TGeneratedTable table(static_cast<THostile>(state.range(0)), state.range(1));
  Fill(state, &table, state.range(1));
}

// Iterations applies to a whole registration, so the two row counts are registered apart under one
// name and told apart by the rows argument.
BENCHMARK(BM_BenchTable)
    ->Name("workbook/fill_bench_table")
    ->ArgName("rows")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_BenchTable)
    ->Name("workbook/fill_bench_table")
    ->ArgName("rows")
    ->Arg(kBenchRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The long-string run has a tenth of the rows but still carries 200 million characters in its text
// column.
BENCHMARK(BM_Hostile)
    ->Name("workbook/fill_hostile")
    ->ArgNames({"shape", "rows"})
    ->Args({static_cast<int>(THostile::kEqual), 1000000})
    ->Args({static_cast<int>(THostile::kLongStrings), 100000})
    ->Args({static_cast<int>(THostile::kAscending), 1000000})
    ->Args({static_cast<int>(THostile::kDescending), 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace tabulon::engine
