// Desktop-engine tables: 100,000 rows of the benchmark table (8 columns)
// copied the export's way (Append, SetAsString of each display string,
// Post), flushed and closed, into a Paradox table, a FoxPro table and a
// text table; and Paradox over hostile shapes of as many rows (all values
// equal, 255-character strings, all values blank, memos of up to 300).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

#include "bench/support/bench_table_file.h"
#include "platform/bde/table.h"
#include "platform/db/client_data_set.h"
#include "platform/db/field.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

constexpr int kRows = 100000;

const QString& Folder() { return viewer::BenchFolder(); }

// The benchmark table in a client dataset, loaded once.
TClientDataSet& Source() { return viewer::BenchClientTable(); }

// The export's type map for these tables.
TFieldType MappedType(TFieldType type) {
  switch (type) {
    case TFieldType::ftLargeint: return TFieldType::ftBCD;
    case TFieldType::ftBCD: return TFieldType::ftFloat;
    case TFieldType::ftTime: return TFieldType::ftDateTime;
    default: return type;
  }
}

void CopyTable(benchmark::State& state, TTableType type, const char* name) {
  TClientDataSet& source = Source();
  const QString file = Folder() + QLatin1Char('/') + QLatin1String(name);
  for (auto _ : state) {
    TTable table;
    table.TableName = file;
    table.TableType = type;
    for (int i = 0; i < source.Fields().Count(); ++i) {
      const TField& f = *source.Fields()[i];
      table.FieldDefs().Add(f.FieldName(), MappedType(f.DataType()), f.Size());
    }
    table.CreateTable();
    table.Open();
    const int count = source.Fields().Count();
    int rows = 0;
    for (source.First(); !source.Eof() && rows < kRows; source.Next(), ++rows) {
      table.Append();
      for (int i = 0; i < count; ++i) table.Fields()[i]->SetAsString(source.Fields()[i]->AsString());
      table.Post();
    }
    FlushBDETables(&table);
    table.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Paradox(benchmark::State& state) { CopyTable(state, TTableType::ttParadox, "copy.db"); }
void BM_FoxPro(benchmark::State& state) { CopyTable(state, TTableType::ttFoxPro, "copy.dbf"); }
void BM_Text(benchmark::State& state) { CopyTable(state, TTableType::ttASCII, "copy.txt"); }

// Hostile shapes: an ID and a string of up to 255 characters (or 300,
// which makes it a memo in the ".mb" file).
enum Shape { kAllEqual, kLongStrings, kAllBlank, kMemos };

void BM_ParadoxShape(benchmark::State& state) {
  RegisterEngineEntry(&DllGetClassObject);
  const auto shape = static_cast<Shape>(state.range(0));
  const QString file = Folder() + QStringLiteral("/shape.db");
  const QString long_text(300, u'ж');
  for (auto _ : state) {
    TTable table;
    table.TableName = file;
    table.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    table.FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftString, shape == kMemos ? 300 : 255);
    table.CreateTable();
    table.Open();
    for (int i = 0; i < kRows; ++i) {
      table.Append();
      if (shape != kAllBlank) {
        table.Fields()[0]->SetAsInteger(shape == kAllEqual ? 7 : i);
        table.Fields()[1]->SetAsString(shape == kAllEqual ? QStringLiteral("same value in every row")
                                                          : long_text.left(200 + i % (shape == kMemos ? 101 : 56)));
      }
      table.Post();
    }
    FlushBDETables(&table);
    table.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Paradox)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FoxPro)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParadoxShape)
    ->Arg(kAllEqual)
    ->Arg(kLongStrings)
    ->Arg(kAllBlank)
    ->Arg(kMemos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tabulon::db
