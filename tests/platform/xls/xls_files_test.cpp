// Written workbooks read back by independent readers (openpyxl for
// ".xlsx", xlrd for ".xls"): values, number formats, fonts, the frozen
// pane and widths; long shared strings; the row and column limits; a
// failed save that keeps the old file; seeded random sheets.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/xls/xls_file.h"
#include "tests/platform/xls/xls_test_support.h"

namespace tabulon::xls {
namespace {

using testing::ReadBack;
using testing::TestFolder;
using testing::TextDevice;
using testing::TReadBook;
using K = TColumnImportKind;

// Builds sheets by text import or cell by cell, saves them as both file kinds and compares what a
// reader finds at each row and column with listed values or with the sheet itself. The tests of
// refused and failed saves first plant a file with known contents, then check that it is unchanged
// and alone in its folder. Formats are registered with AddFormat before their index is applied,
// and the order in which column and row formats are set decides which one a cell shows. Each test
// works in a folder of its own name, where the extension keeps the two kinds apart.
constexpr TXlsFileFormat kKinds[] = {TXlsFileFormat::Xlsx, TXlsFileFormat::Biff8};

QString FileFor(const QString& folder, TXlsFileFormat kind, const char* base = "book") {
  return folder + QLatin1Char('/') + QString::fromUtf8(base) +
         (kind == TXlsFileFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

// A file that cannot be opened gives an empty array, which differs from the planted contents, so a
// lost file fails the comparison too.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper only; the calling test goes on after the failure is
// recorded. The file is closed on return, so the bytes are on disk before Save is called.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TCellFormat NumberFormat(const char* format) {
  TCellFormat f;
  f.number_format = QString::fromUtf8(format);
  return f;
}

// The sheet the table export makes: a bold title row, frozen under it,
// column formats by field type, widths fitted.
TEST(XlsFiles, ExportSheetReadsBackWithItsFormats) {
  const QString folder = TestFolder("export_sheet");
  const QByteArray text =
      "iD\tCODE\tNAME\tPRICE\tAMOUNT\tDAY\tAT\n"
      "1\t007\tПривет, мир\t12,5\t3,25\t12.05.2024\t6:30:00\n"
      "-20\t12345678901234567890\tЁж \"q\"\t-1\t0,125\t01.01.2000\t23:59:59\n";
  const char* formats[] = {"0", "@", "@", "#0.00", "#.###", "dd/mm/yyyy", "HH:MM:SS"};
  for (const TXlsFileFormat kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    TXlsFile sheet;
    TTextImportOptions options;
    // CODE has to be text: as a number 007 would lose its zeros, and a double cannot hold all 20
    // digits of 12345678901234567890. The four columns after NAME have no entry and are read as
    // general.
    options.kinds = {K::General, K::Text, K::Text};
    options.encoding = TTextEncoding::Utf8;
    sheet.OpenText(TextDevice(text), options);
    // The arguments name the first row and column that scroll, so (2, 1) holds row 1 and no
    // column, which reads back as A2.
    sheet.FreezePanes(2, 1);
    // Column formats go in before the title's row format because the later one wins where they
    // meet; the other way round the title would lose its bold.
    for (int c = 1; c <= 7; ++c) sheet.SetColFormat(c, sheet.AddFormat(NumberFormat(formats[c - 1])));
    TCellFormat bold;
    bold.font.bold = true;
    sheet.SetRowFormat(1, sheet.AddFormat(bold));
    // Fitting comes after the formats because it measures the text as shown: 6:30:00 counts as the
    // eight characters of 06:30:00.
    for (int c = 1; c <= 7; ++c) sheet.AutofitCol(c, true, 1.1);
    const QString file = FileFor(folder, kind);
    sheet.Save(file, kind);

    const TReadBook book = ReadBack(file, kind);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.freeze, "A2");
    const auto& title = book.cells.at({1, 1});
    EXPECT_EQ(title.value.toString(), "iD");
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.font, "Arial");
    EXPECT_EQ(title.size, 10);
    struct TExpected {
      int row, col;
      const char* type;
      QJsonValue value;
      const char* format;
    };
    const std::vector<TExpected> expected = {
        {2, 1, "n", 1, "0"},
        {3, 1, "n", -20, "0"},
        {2, 2, "s", "007", "@"},
        {3, 2, "s", "12345678901234567890", "@"},
        {2, 3, "s", QStringLiteral("Привет, мир"), "@"},
        {3, 3, "s", QStringLiteral("Ёж \"q\""), "@"},
        {2, 4, "n", 12.5, "#0.00"},
        {3, 5, "n", 0.125, "#.###"},
        {2, 6, "n", 45424, "dd/mm/yyyy"},
        {2, 7, "n", 6.5 / 24, "HH:MM:SS"},
    };
    for (const TExpected& e : expected) {
      SCOPED_TRACE(testing::CellText(sheet.GetCell(e.row, e.col)).toStdString());
      const auto& cell = book.cells.at({e.row, e.col});
      EXPECT_EQ(cell.type, e.type);
      // Fractions such as 6.5 / 24 have no exact binary form, so numbers are compared within a
      // tolerance here; the random test below demands equality.
      if (e.value.isString()) EXPECT_EQ(cell.value.toString(), e.value.toString());
      else EXPECT_NEAR(cell.value.toDouble(), e.value.toDouble(), 1e-9);
      EXPECT_EQ(cell.format, e.format);
      EXPECT_FALSE(cell.bold);
    }
    // Widths: the widest shown text x 1.1 + 1 (".xlsx" readers see the
    // width plus the cell margin the library adds, under one character).
    const std::vector<std::pair<int, double>> widths = {{1, 4.3}, {2, 23}, {3, 13.1}, {6, 12}, {7, 9.8}};
    // Column 1 is widest at -20, three characters: 3 x 1.1 + 1 = 4.3. Column 2 has 20 digits: 20 x
    // 1.1 + 1 = 23. Dates show ten characters and times eight, which gives 12 and 9.8.
    for (const auto& [col, width] : widths) {
      ASSERT_TRUE(book.widths.count(col)) << col;
      EXPECT_GE(book.widths.at(col), width - 0.01) << col;
      EXPECT_LT(book.widths.at(col), width + 1) << col;
    }
  }
}

TEST(XlsFiles, ShrinkToFitAndEmptySheets) {
  const QString folder = TestFolder("shrink_empty");
  for (const TXlsFileFormat kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    TXlsFile sheet;
    sheet.OpenText(TextDevice("a long text\t5\n"), {});
    sheet.SetShrinkToFitAll(true);
    const QString file = FileFor(folder, kind);
    sheet.Save(file, kind);
    const TReadBook book = ReadBack(file, kind);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_TRUE(book.cells.at({1, 1}).shrink);
    EXPECT_TRUE(book.cells.at({1, 2}).shrink);

    // A sheet that was never opened or filled still has to save as a workbook the reader accepts.
    TXlsFile empty;
    const QString empty_file = FileFor(folder, kind, "empty");
    empty.Save(empty_file, kind);
    const TReadBook none = ReadBack(empty_file, kind);
    ASSERT_TRUE(none.error.isEmpty()) << none.error.toStdString();
    EXPECT_TRUE(none.cells.empty());
  }
}

// Shared strings past one record's 8,224 bytes go on in CONTINUE records,
// long strings split inside, 8-bit and 16-bit ones; texts longer than a
// cell holds are cut at 32,767 characters (not inside a surrogate pair).
TEST(XlsFiles, LongStringsReadBackWhole) {
  const QString folder = TestFolder("long_strings");
  std::vector<QString> texts;
  // The number in each text keeps them all distinct, so sharing cannot merge them. The é of the
  // even ones still fits in eight bits, while the Cyrillic of the odd ones needs sixteen.
  for (int i = 0; i < 3000; ++i)
    texts.push_back(i % 2 ? QStringLiteral("строка %1").arg(i) : QStringLiteral("line %1 é").arg(i));
  // At two bytes a character this is 40,000 bytes, which needs at least five records of 8,224; the
  // next one, at one byte each, needs at least three.
  texts.push_back(QString(20000, u'ж'));
  texts.push_back(QString(20001, u'x'));
  texts.push_back(QStringLiteral("a") + QString(40000, u'я'));
  // A character of two units across the cut goes whole.
  texts.push_back(QString(32766, u'b') + QStringLiteral("😀") + QStringLiteral("tail"));
  // Index 32766 is the last unit a cell can keep. In the final text the 32,766 b's fill indexes 0
  // to 32765 and the first half of the emoji falls on 32766, so only the b's are expected.
  const auto cut = [](const QString& text) {
    return text.size() > 32767 && text.at(32766).isHighSurrogate() ? text.left(32766) : text.left(32767);
  };
  for (const TXlsFileFormat kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    TXlsFile sheet;
    for (size_t i = 0; i < texts.size(); ++i) {
      TCell cell;
      cell.kind = TCell::Kind::Text;
      cell.text = texts[i];
      sheet.SetCell(static_cast<int>(i) + 1, 1 + static_cast<int>(i % 3), cell);
    }
    const QString file = FileFor(folder, kind);
    sheet.Save(file, kind);
    const TReadBook book = ReadBack(file, kind);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    int wrong = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto it = book.cells.find({static_cast<int>(i) + 1, 1 + static_cast<int>(i % 3)});
      wrong += it == book.cells.end() || it->second.value.toString() != cut(texts[i]);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// `rows` and `cols` give the size of the sheet to build and, for a case that saves, the size the
// reader must report.
struct TLimitCase {
  const char* name;
  TXlsFileFormat kind;
  int rows;
  int cols;
  const char* error;  // nullptr: saved
};

// A sheet larger than the kind holds is refused before a byte is written:
// the old file stays as it was.
TEST(XlsFiles, SheetsPastTheLimitsAreRefused) {
  const QString folder = TestFolder("limits");
  const std::vector<TLimitCase> cases = {
      {"the most rows of .xls", TXlsFileFormat::Biff8, 65536, 1, nullptr},
      {"too many rows for .xls", TXlsFileFormat::Biff8, 70000, 1,
       "The sheet has 70000 rows; an .xls file holds at most 65536"},
      {"too many columns for .xls", TXlsFileFormat::Biff8, 1, 257,
       "The sheet has 257 columns; an .xls file holds at most 256"},
      {"too many rows for .xlsx", TXlsFileFormat::Xlsx, 1048577, 1,
       "The sheet has more than 1048576 rows; an .xlsx file holds at most 1048576"},
      {"the most columns of .xlsx", TXlsFileFormat::Xlsx, 1, 16384, nullptr},
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The line starts with one value, so the loop adds cols - 1 more; one column gives just 1 and
    // a line end.
    QByteArray line = "1";
    for (int k = 1; k < c.cols; ++k) line += "\t1";
    line += '\n';
    TXlsFile sheet;
    sheet.OpenText(TextDevice(line.repeated(c.rows)), {});
    const QString file = FileFor(folder, c.kind);
    WriteAll(file, "old contents");
    // The exception is caught by hand because its message is compared as well, not just its type.
    if (c.error) {
      try {
        sheet.Save(file, c.kind);
        ADD_FAILURE() << "saved";
      } catch (const vcl::Exception& error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.error));
      }
      EXPECT_EQ(ReadAll(file), "old contents");
    } else {
      sheet.Save(file, c.kind);
      const TReadBook book = ReadBack(file, c.kind);
      ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
      EXPECT_EQ(book.rows, c.rows);
      EXPECT_EQ(book.cols, c.cols);
    }
    // Holds for saved and refused cases alike: no working file may stay beside the target. The
    // target is removed afterwards, or the next case with the other extension would list two
    // names.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    QFile::remove(file);
  }
}

// A save that fails leaves the old file and nothing beside it: one that
// cannot make its file in a read-only folder (the superuser may, so it is
// passed over then), and one whose write fails half-way (the process may
// write only a few bytes per file).
TEST(XlsFiles, FailedSaveKeepsTheOldFile) {
  const QString folder = TestFolder("failed_save");
  TXlsFile sheet;
  QByteArray text;
  for (int i = 0; i < 3000; ++i) text += QByteArray::number(i) + "\tsome text " + QByteArray::number(i) + "\n";
  sheet.OpenText(TextDevice(text), {});
  // `end` undoes what `begin` changed and is called even when `begin` returns false, since the
  // permissions may have been changed by then.
  struct TFailure {
    const char* name;
    std::function<bool()> begin;  // false: not possible here
    std::function<void()> end;
  };
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that Save can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const QFile::Permissions writable = QFile::permissions(folder);
  // Read and execute rights still let the folder be listed and entered, but no file can be created
  // in it. For the size limit only the soft value is lowered; the hard one stays, so the process
  // may raise the limit again without privileges.
  const std::vector<TFailure> failures = {
      {"read-only folder",
       [&] {
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         return geteuid() != 0;
       },
       [&] { QFile::setPermissions(folder, writable); }},
      {"file size limit",
       [&] {
         rlimit small = saved;
         small.rlim_cur = 2048;
         return setrlimit(RLIMIT_FSIZE, &small) == 0;
       },
       [&] { setrlimit(RLIMIT_FSIZE, &saved); }},
  };
  for (const TFailure& failure : failures) {
    for (const TXlsFileFormat kind : kKinds) {
      SCOPED_TRACE(::testing::Message() << failure.name << " kind " << static_cast<int>(kind));
      const QString file = FileFor(folder, kind);
      // The old file is written before the failure is set up, while the folder still accepts new
      // files.
      WriteAll(file, "old contents");
      if (!failure.begin()) {
        failure.end();
        QFile::remove(file);
        continue;
      }
      bool failed = false;
      try {
        sheet.Save(file, kind);
      } catch (const vcl::Exception&) {
        failed = true;
      }
      // Conditions go back to normal before any check, because the file's removal below needs a
      // writable folder.
      failure.end();
      EXPECT_TRUE(failed);
      EXPECT_EQ(ReadAll(file), "old contents");
      // Hidden files are listed too, so a leftover whose name starts with a dot is also caught.
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
      QFile::remove(file);
    }
  }
  std::signal(SIGXFSZ, old_handler);
}

// Random sheets of numbers (whole, hundredths, eighths, large, tiny),
// Latin and Cyrillic text with quotes, delimiters and control characters,
// empty values, and random cell, row and column formats: what the readers
// see is what the sheet holds.
TEST(XlsFiles, SeededRandomSheetsReadBack) {
  const QString folder = TestFolder("random");
  // The last two are control characters that XML 1.0 does not allow as they are, so the .xlsx file
  // has to carry them in some escaped form.
  const QString letters = QStringLiteral("abcXYZ абвЖЯё\"\t;,.0123456789\x01\x1F");
  for (const uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    // The engine's sequence is fixed by the C++ standard and a plain remainder is taken from it,
    // so a seed gives the same picks with any standard library, unlike
    // std::uniform_int_distribution.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const int rows = 50 + pick(300);
    const int cols = 1 + pick(12);
    QString text;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (c > 0) text += u'\t';
        // Five of the eight outcomes are numbers, one is empty and two are text. The numbers
        // printed with 17 significant digits identify their double exactly.
        switch (pick(8)) {
          case 0: break;  // empty
          case 1: text += QString::number(pick(2000000) - 1000000); break;
          case 2: text += QString::number((pick(200000) - 100000) / 100.0, 'f', 2).replace(u'.', u','); break;
          case 3: text += QString::number(pick(100000) / 8.0, 'g', 17); break;
          case 4: text += QString::number(pick(2900000) + random() / 4294967296.0, 'g', 17); break;
          case 5: text += QString::number(random() / 4294967296.0 * 1e-7, 'g', 17); break;
          default: {
            QString value;
            for (int k = 1 + pick(12); k > 0; --k) value += letters[pick(static_cast<int>(letters.size()))];
            // Inner quotes are doubled and the value is wrapped in quotes, so a tab or a quote
            // inside it does not end the value.
            text += QStringLiteral("\"") + value.replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                    QStringLiteral("\"");
          }
        }
      }
      text += u'\n';
    }
    TXlsFile sheet;
    TTextImportOptions options;
    options.encoding = TTextEncoding::Utf8;
    for (int c = 0; c < cols; ++c) options.kinds.push_back(pick(3) == 0 ? K::Text : K::General);
    sheet.OpenText(TextDevice(text.toUtf8()), options);
    // Each entry is registered twice, plain and in bold Courier New, so a reader that mixes up
    // fonts or number formats is noticed. The plain empty one equals the default format and gets
    // index 0.
    const std::vector<const char*> number_formats = {"", "0", "@", "#0.00", "#.###", "dd/mm/yyyy", "HH:MM:SS"};
    std::vector<int> formats;
    for (const char* f : number_formats) {
      TCellFormat format = NumberFormat(f);
      formats.push_back(sheet.AddFormat(format));
      format.font.bold = true;
      format.font.name = QStringLiteral("Courier New");
      formats.push_back(sheet.AddFormat(format));
    }
    // Cell formats come first, so that some are replaced by the column and row formats set after
    // them.
    for (int k = pick(40); k > 0; --k)
      sheet.SetCellFormat(1 + pick(rows), 1 + pick(cols), formats[pick(static_cast<int>(formats.size()))]);
    for (int k = pick(4); k > 0; --k)
      sheet.SetColFormat(1 + pick(cols), formats[pick(static_cast<int>(formats.size()))]);
    for (int k = pick(4); k > 0; --k)
      sheet.SetRowFormat(1 + pick(rows), formats[pick(static_cast<int>(formats.size()))]);
    for (const TXlsFileFormat kind : kKinds) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " kind " << static_cast<int>(kind));
      const QString file = FileFor(folder, kind);
      sheet.Save(file, kind);
      const TReadBook book = ReadBack(file, kind);
      ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
      // Both kinds keep every bit of a number.
      const auto same_number = [](double read, double written) { return read == written; };
      int wrong = 0;
      int cells = 0;
      // The sheet's own cells are the reference, not the generated text, since a quoted value made
      // of digits may have been imported as a number.
      sheet.ForEachRow([&](int row, const std::vector<TCell>& values) {
        for (size_t c = 0; c < values.size(); ++c) {
          const TCell& cell = values[c];
          const auto it = book.cells.find({row, static_cast<int>(c) + 1});
          // ColFormat is negative for a column without a format, and max turns that into the
          // default 0. An unwritten empty cell must be missing from the book; a written one goes
          // on to the format checks and must read as type e.
          if (cell.kind == TCell::Kind::Empty) {
            // An empty cell is written only when its format is not its
            // column's.
            const bool written = cell.format != std::max(sheet.ColFormat(static_cast<int>(c) + 1), 0);
            if (!written) {
              wrong += it != book.cells.end();
              continue;
            }
          }
          ++cells;
          if (it == book.cells.end()) {
            ++wrong;
            continue;
          }
          const testing::TReadCell& read = it->second;
          const TCellFormat& format = sheet.Formats()[static_cast<size_t>(cell.format)];
          const QString expected_format =
              format.number_format.isEmpty() ? QStringLiteral("General") : format.number_format;
          const bool same_value =
              cell.kind == TCell::Kind::Number ? read.type == u"n" && same_number(read.value.toDouble(), cell.number)
              : cell.kind == TCell::Kind::Text ? read.type == u"s" && read.value.toString() == cell.text
                                               : read.type == u"e";
          if (!same_value || read.format != expected_format || read.bold != format.font.bold ||
              read.font != format.font.name) {
            // At most five mismatches are printed per saved file; the rest are only counted.
            if (wrong < 5)
              ADD_FAILURE() << row << "," << c + 1 << ": " << testing::CellText(cell).toStdString() << " "
                            << expected_format.toStdString() << " read " << read.type.toStdString() << " "
                            << read.value.toVariant().toString().toStdString() << " " << read.format.toStdString();
            ++wrong;
          }
        }
      });
      // Without this, a walk that compared no cell would pass.
      EXPECT_GT(cells, 0);
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace tabulon::xls
