// Helpers of the desktop-engine table tests.
#include "tests/platform/bde/bde_test_support.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>

#include "platform/db/field.h"
#include "platform/db/value_text.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::bde::testing {

// Turns rows of text cells into table files and back, so a test can compare what it wrote with
// what it reads. Cells go by position: row[i] belongs to the field made from defs[i]. WriteTable
// leaves a kNull cell unset and Contents turns a null field back into kNull, so rows from
// RandomRows can pass through both and meet again in ExpectSameRows. The dump functions read by
// another route, running a separate program on the file, which WriteTable has already flushed and
// closed.
void WriteTable(const QString& path, db::TTableType type, int level, const std::vector<Def>& defs, const Rows& rows) {
  db::TTable table;
  table.TableName = path;
  table.TableType = type;
  table.TableLevel = level;
  for (const Def& d : defs) table.FieldDefs().Add(d.name, d.type, d.size);
  table.CreateTable();
  table.Open();
  for (const auto& row : rows) {
    table.Append();
    for (size_t i = 0; i < row.size(); ++i)
      if (row[i] != kNull) table.Fields()[static_cast<int>(i)]->SetAsString(row[i]);
    table.Post();
  }
  db::FlushBDETables(&table);
  EXPECT_FALSE(table.HasPendingChanges());
  table.Close();
}

std::unique_ptr<db::TTable> OpenTable(const QString& path, db::TTableType type) {
  auto table = std::make_unique<db::TTable>();
  table->TableName = path;
  table->TableType = type;
  table->Open();
  return table;
}

// Moves the dataset's own cursor and leaves it at the end, so a caller that needs a current record
// must position it again.
Rows Contents(db::TDataSet& dataset) {
  Rows rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::vector<QString> row;
    for (db::TField* field : dataset.Fields()) row.push_back(field->IsNull() ? kNull : field->AsString());
    rows.push_back(std::move(row));
  }
  return rows;
}

void ExpectSameRows(const Rows& actual, const Rows& expected) {
  // The size checks guard the indexing below; a failed ASSERT leaves only this function, and the
  // calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t r = 0; r < actual.size(); ++r) {
    ASSERT_EQ(actual[r].size(), expected[r].size()) << "row " << r;
    for (size_t c = 0; c < actual[r].size(); ++c) {
      EXPECT_EQ(actual[r][c].toStdString(), expected[r][c].toStdString()) << "row " << r << ", column " << c;
    }
  }
}

// All draws come from one generator in field order, so adding a field or a draw changes every
// later value for the same seed.
Rows RandomRows(const std::vector<Def>& defs, uint32_t seed, int count) {
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const QString letters = QStringLiteral("abcXYZ019 ,\"'-АБВгдеЖЁя");
  const auto text = [&](int max) {
    QString s;
    const int n = pick(1, max);
    for (int i = 0; i < n; ++i) s += letters[pick(0, static_cast<int>(letters.size()) - 1)];
    // Trimming can shorten the text, and an all-space draw becomes "x", so a non-null string cell
    // is never empty.
    return s.trimmed().isEmpty() ? QStringLiteral("x") : s.trimmed();
  };
  using T = db::TFieldType;
  Rows rows;
  for (int r = 0; r < count; ++r) {
    std::vector<QString> row;
    for (const Def& d : defs) {
      if (pick(0, 9) == 0) {
        row.push_back(kNull);
        continue;
      }
      switch (d.type) {
        case T::ftString: row.push_back(text(d.size)); break;
        // The field's size is not used here: a memo reaches at most 600 + 2 + 20 = 622 characters.
        case T::ftMemo: row.push_back(text(600) + QStringLiteral("\r\n") + text(20)); break;
        case T::ftSmallint: row.push_back(QString::number(pick(-32767, 32767))); break;
        case T::ftInteger: row.push_back(QString::number(pick(-2000000000, 2000000000))); break;
        case T::ftFloat:
        case T::ftCurrency: row.push_back(db::FormatFloat(pick(-99999999, 99999999) / 100.0)); break;
        case T::ftBCD:
          // Trailing zeros go, with the comma if nothing is left after it: "12,50" becomes "12,5"
          // and "100,00" becomes "100".
          row.push_back(db::FormatFixed(pick(-99999999, 99999999) / 100.0, 2)
                            .remove(QRegularExpression(QStringLiteral(",?0+$"))));
          break;
        case T::ftBoolean: row.push_back(pick(0, 1) != 0 ? QStringLiteral("True") : QStringLiteral("False")); break;
        case T::ftDate: row.push_back(db::FormatDate(pick(1, 3652059))); break;
        case T::ftTime: row.push_back(db::FormatTime(pick(0, 86399) * 1000)); break;
        case T::ftDateTime: row.push_back(db::FormatDateTime(pick(693596, 767010), pick(0, 86399) * 1000)); break;
        // A type without a case gives a blank, which WriteTable skips.
        default: row.push_back(kNull);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

QStringList ParadoxDump(const QString& table) {
  // The program writes its lengthened blob copy here, so the folder must outlive the run.
  QTemporaryDir dir;
  const QString mb = table.left(table.lastIndexOf(u'.')) + QStringLiteral(".mb");
  const tabulon::testing::TProgramResult result = tabulon::testing::RunProgram(
      QStringLiteral(TABULON_BDE_PX_DUMP), {table, mb, dir.filePath(QStringLiteral("copy.mb"))});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QString::fromLatin1(result.out).split(u'\n', Qt::SkipEmptyParts);
}

QJsonObject PythonDump(const QString& script, const QStringList& arguments) {
  const tabulon::testing::TProgramResult result = tabulon::testing::RunProgram(
      QStringLiteral("/usr/bin/python3"),
      QStringList{QStringLiteral(TABULON_BDE_TEST_SCRIPTS) + QLatin1Char('/') + script} + arguments);
  EXPECT_EQ(result.exit_code, 0) << script.toStdString() << ": " << result.err.toStdString();
  // Output that is not a JSON object gives an empty object here, not a failure.
  return QJsonDocument::fromJson(result.out).object();
}

}  // namespace tabulon::bde::testing
