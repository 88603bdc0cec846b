// dBase tables through TDbf: writing 1,000,000 rows x 8 columns at level 7
// the way the table export writes them (Append, each field's AsString,
// Post), for varied, sorted and all-equal rows; and opening the written
// table and reading its first and last screens.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <array>
#include <vector>

#include "platform/db/field.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/rtl/date_time.h"

namespace tabulon::db {
namespace {

// Also the count the reading benchmark checks: after a change here, a table left in the temporary
// folder by an earlier run ends in "wrong record count" until BM_WriteLevel7 writes it anew.
constexpr int kRows = 1000000;
constexpr int kScreen = 40;

// The numeric values serve both as benchmark arguments and as part of the file name, so
// renumbering them changes which leftover file is picked up.
enum class Shape { Varied, Sorted, AllEqual };

QString TablePath(Shape shape) {
  static const QString folder = QDir::tempPath() + QStringLiteral("/tabulon_bench");
  QDir().mkpath(folder);
  return folder + QStringLiteral("/dbf_%1.dbf").arg(static_cast<int>(shape));
}

// The display strings of a row, as a source dataset would give them.
std::array<QString, 8> RowTexts(int i) {
  // For i = 61: "62", "Name 62", "15.5", "06.02.2001", "06.01.2002 13:01:01", "True", "0,61" and a
  // note ending in 62. Days stay within 1 to 28, so they exist in each month. The third text has a
  // decimal point, the seventh a decimal comma.
  return {
      QString::number(i + 1),
      QStringLiteral("Name %1").arg(i + 1),
      QString::number((i + 1) * 0.25),
      QStringLiteral("%1.%2.2001").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 12, 2, 10, QLatin1Char('0')),
      QStringLiteral("%1.01.2002 %2:%3:%4")
          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
          .arg(i % 24, 2, 10, QLatin1Char('0'))
          .arg(i % 60, 2, 10, QLatin1Char('0'))
          .arg((i / 60) % 60, 2, 10, QLatin1Char('0')),
      i % 2 ? QStringLiteral("True") : QStringLiteral("False"),
      QStringLiteral("%1,%2").arg(i / 100).arg(i % 100, 2, 10, QLatin1Char('0')),
      i % 3 ? QStringLiteral("Заметка %1").arg(i + 1) : QString()};
}

void WriteTable(const QString& path, Shape shape) {
  TDbf table;
  table.TableName = path;
  table.TableLevel = 7;
  table.LanguageID = 38;
  // The order must match RowTexts, since the loop below pairs texts and fields by index alone.
  table.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
  table.FieldDefs().Add(QStringLiteral("NAME"), TFieldType::ftString, 20);
  table.FieldDefs().Add(QStringLiteral("PRICE"), TFieldType::ftFloat);
  table.FieldDefs().Add(QStringLiteral("BORN"), TFieldType::ftDate);
  table.FieldDefs().Add(QStringLiteral("STAMP"), TFieldType::ftDateTime);
  table.FieldDefs().Add(QStringLiteral("ACTIVE"), TFieldType::ftBoolean);
  table.FieldDefs().Add(QStringLiteral("AMOUNT"), TFieldType::ftFloat);
  table.FieldDefs().Add(QStringLiteral("NOTE"), TFieldType::ftWideString, 40);
  table.CreateTable();
  table.Open();
  std::array<TField*, 8> fields{};
  for (int f = 0; f < 8; ++f) fields[static_cast<size_t>(f)] = table.Fields()[f];
  // The texts are made beforehand (a cycle of 1,000 rows) so that the
  // figure is the table's work, not the source's formatting.
  std::vector<std::array<QString, 8>> texts;
  // AllEqual repeats row 0 throughout, so its ID is always 1 and its note always empty.
  for (int i = 0; i < 1000; ++i) texts.push_back(RowTexts(shape == Shape::AllEqual ? 0 : i));
  for (int i = 0; i < kRows; ++i) {
    const std::array<QString, 8>& row = texts[static_cast<size_t>(i % 1000)];
    table.Append();
    for (size_t f = 0; f < 8; ++f) {
      // The cycled texts would restart the ID at 1 after every 1,000 rows. Sorted sets it from i
      // instead, rising from 1 to 1,000,000, while its other columns still cycle.
      if (shape == Shape::Sorted && f == 0) {
        fields[0]->SetAsInteger(i + 1);
      } else if (!row[f].isEmpty()) {
        // Empty notes (i = 0, 3, 6 and so on within the cycle) are not assigned, so the field
        // keeps whatever Append gave it.
        fields[f]->SetAsString(row[f]);
      }
    }
    table.Post();
  }
  table.Close();
}

void BM_WriteLevel7(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const QString path = TablePath(shape);
  // The time covers making the 1,000 texts, creating the table and closing it, besides the rows.
  // The file stays on disk afterwards, for BM_OpenAndReadEndScreens to open.
  for (auto _ : state) WriteTable(path, shape);
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["MB"] = static_cast<double>(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_WriteLevel7)
    ->Arg(static_cast<int>(Shape::Varied))
    ->Arg(static_cast<int>(Shape::Sorted))
    ->Arg(static_cast<int>(Shape::AllEqual))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_OpenAndReadEndScreens(benchmark::State& state) {
  const QString path = TablePath(Shape::Varied);
  // Made outside the timed loop, and only when BM_WriteLevel7 has not already left the file there.
  if (!QFile::exists(path)) WriteTable(path, Shape::Varied);
  for (auto _ : state) {
    TDbf table;
    table.TableName = path;
    table.ReadOnly = true;
    table.Open();
    QString text;
    for (int i = 0; i < kScreen && !table.Eof(); ++i, table.Next()) {
      for (TField* field : table.Fields()) text = field->DisplayText();
    }
    table.Last();
    // Walks backwards from the last row, so the end screen is read in reverse order.
    for (int i = 0; i < kScreen && !table.Bof(); ++i, table.Prior()) {
      for (TField* field : table.Fields()) text = field->DisplayText();
    }
    // Keeps the compiler from treating the last display text as unused.
    benchmark::DoNotOptimize(text);
    if (table.RecordCount() != kRows) state.SkipWithError("wrong record count");
  }
}
BENCHMARK(BM_OpenAndReadEndScreens)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::db
