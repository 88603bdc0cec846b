// The small table, the program runner and the file helpers of the export
// tests.
#include "tests/viewer/export/export_fixtures.h"

#include <QDir>
#include <QFile>

#include <random>

#include "tabulon/engine/type_words.h"
#include "platform/rtl/ansi_text.h"

namespace tabulon::viewer::testing {
namespace {
namespace e = tabulon::engine;
using db::testing::FieldDesc;
using db::testing::TMemoryDataSet;

// Builds the in-memory tables the export tests save, and wraps the Python runner and the file
// access they check results with. SmallFields gives the filled and the empty small table one
// layout. Each maker puts its rows, if it has any, before it opens the dataset, and the caller
// owns the result. The random table takes all its values from one seeded generator, so the order
// of the draws decides its content.
std::unique_ptr<TMemoryDataSet> SmallFields() {
  return std::make_unique<TMemoryDataSet>(
      std::vector<DSFLDDesc>{FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 30),
                             FieldDesc("PRICE", e::kFldFloat), FieldDesc("NOTE", e::kFldWideString, 60)});
}
}  // namespace

std::unique_ptr<TMemoryDataSet> MakeEmptySmallTable() {
  auto ds = SmallFields();
  ds->Open();
  return ds;
}

std::unique_ptr<TMemoryDataSet> MakeSmallTable() {
  auto ds = SmallFields();
  struct Row {
    const char16_t* name;
    bool has_price;
    double price;
    const char16_t* note;
  };
  const Row rows[] = {{u"Say \"hi\"", true, 2.5, u"Привет"},
                      {u"", false, 0, nullptr},
                      {u"two\r\nlines", true, 10, u"a;b"},
                      {u"Ёж", true, -0.125, u"中文"},
                      {u"x", true, 0, u""}};
  int id = 0;
  for (const Row& r : rows) {
    // AddRow gives the index the Put calls take, while fields count from 1. A field that gets no
    // Put stays null: row 2 has no price and no note, whereas row 5 stores an empty note.
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, ++id);
    ds->PutString(row, 2, vcl::ToAnsi(QString::fromUtf16(r.name)).constData());
    if (r.has_price) ds->PutValue<double>(row, 3, r.price);
    if (r.note != nullptr) ds->PutWide(row, 4, QString::fromUtf16(r.note));
  }
  ds->Open();
  return ds;
}

std::unique_ptr<TMemoryDataSet> MakeRandomTable(uint32_t seed, int rows) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 20), FieldDesc("AMOUNT", e::kFldFloat),
      FieldDesc("DAY", e::kFldDate), FieldDesc("FLAG", e::kFldBool), FieldDesc("NOTE", e::kFldWideString, 600)});
  std::mt19937 random(seed);
  // The names' Cyrillic letters are all at 0xC0 and above in windows-1251:
  // their bytes never read as UTF-8, which string fields would prefer.
  const QString name_letters = QStringLiteral("abcXYZ;\"абвЖЯ ");
  // Ё and ё lie below 0xC0 in windows-1251, so the names above leave them out and the wide notes
  // take them.
  const QString note_letters = QStringLiteral("abcXYZ;\"абвЖЯёЁ ");
  auto text = [&](const QString& letters, int max_length) {
    QString out;
    // The + 1 lets the full length occur: for 20 the result is 0 to 20, before trimming.
    const int length = static_cast<int>(random() % static_cast<uint32_t>(max_length + 1));
    for (int i = 0; i < length; ++i) out += letters[static_cast<int>(random() % letters.size())];
    return out.trimmed();  // dBase keeps no trailing blanks
  };
  for (int i = 0; i < rows; ++i) {
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, i + 1);
    ds->PutString(row, 2, vcl::ToAnsi(text(name_letters, 20)).constData());
    // The draw gives -100000 to 100000, so amounts run from -12500 to 12500 in steps of 0.125,
    // which a double holds exactly. About one row in five stays null, and then the second draw is
    // skipped too.
    if (random() % 5 != 0) ds->PutValue<double>(row, 3, (static_cast<int>(random() % 200001) - 100000) / 8.0);
    // Day 693596 is 1 January 1900; the largest draw, 59999, reaches April 2064.
    ds->PutValue<int32_t>(row, 4, 693596 + static_cast<int32_t>(random() % 60000));
    ds->PutValue<uint16_t>(row, 5, static_cast<uint16_t>(random() % 2));
    ds->PutWide(row, 6, text(note_letters, 300));
  }
  ds->Open();
  return ds;
}

TProgramResult RunPython(const QString& script, const QStringList& arguments) {
  return RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A file that can't be opened gives the same empty result as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace tabulon::viewer::testing
