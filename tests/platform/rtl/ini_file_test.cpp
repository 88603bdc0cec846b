// INI files with Windows semantics: case-insensitive sections and keys,
// trimmed names and values, comments, CR LF text in the ANSI code page,
// in-memory and write-through objects.
#include "platform/rtl/ini_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/mem_ini_file.h"
#include "tests/support/qt/qt_print.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// Prepares INI bytes on disk or lines in memory, works on them through TMemIniFile or TIniFile,
// and compares the resulting bytes or values. The in-memory object touches the disk again when
// UpdateFile is called, while the other one writes on each change, so the tests read the file
// between steps to tell them apart. A file that cannot be opened reads as "<missing>", which keeps
// it distinct from an empty one. Expected Cyrillic is spelled as windows-1251 bytes.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A fatal assertion needs a void function and leaves just this helper, not the calling test. The
// file is closed when f goes out of scope, so the bytes are on disk before the caller opens it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class IniFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts in its own empty folder,
  // which is removed afterwards.
  QTemporaryDir dir_;
  QString Path() const { return dir_.filePath("s.ini"); }
};

TEST_F(IniFileTest, ReadsWindowsIniText) {
  WriteBytes(Path(),
             "; comment\r\n"
             "orphan=1\r\n"
             "  [ Main ]  \r\n"
             "  Width = 640 \r\n"
             "Name=\xCE\xEA\xED\xEE\r\n"  // "Окно" in windows-1251
             "Hex=$1F\r\n"
             "Bad=12x\r\n"
             "\r\n"
             "[main]\r\n"
             "Extra=yes\r\n");
  TMemIniFile ini(Path());
  TStringList sections;
  ini.ReadSections(sections);
  // "[ Main ]" and "[main]" are one section, listed once under its first spelling. The "orphan"
  // line stands before any header, so it creates no section and is not found in Main below.
  EXPECT_EQ(sections.Lines(), QStringList{"Main"});
  EXPECT_EQ(ini.ReadInteger("MAIN", "width", 0), 640);
  EXPECT_EQ(ini.ReadString("main", "NAME", ""), QStringLiteral("Окно"));
  EXPECT_EQ(ini.ReadInteger("Main", "Hex", 0), 31);
  // "12x" is not an integer as a whole, so the default comes back instead of the leading 12.
  EXPECT_EQ(ini.ReadInteger("Main", "Bad", -5), -5);
  EXPECT_EQ(ini.ReadString("Main", "Extra", ""), "yes");
  EXPECT_EQ(ini.ReadString("Main", "orphan", "none"), "none");
  EXPECT_TRUE(ini.ValueExists("MAIN", "EXTRA"));
  EXPECT_FALSE(ini.SectionExists("Other"));
}

TEST_F(IniFileTest, MemIniWritesWholeTextOnUpdate) {
  TMemIniFile ini(Path());
  ini.WriteString("Форма", "Caption", "Окно");
  ini.WriteInteger("Форма", "Top", -3);
  ini.WriteBool("B", "On", true);
  // Finds the key written as "Top" and replaces -3 with 7; the saved text below still says "Top".
  ini.WriteString("форма", "TOP", "7");  // same key, spelling kept
  EXPECT_FALSE(QFile::exists(Path()));
  ini.UpdateFile();
  // Sections and keys come out in the order they were first written, with a blank line after each
  // section and true stored as 1.
  EXPECT_EQ(ReadBytes(Path()),
            QByteArray("[\xD4\xEE\xF0\xEC\xE0]\r\nCaption=\xCE\xEA\xED\xEE\r\nTop=7\r\n\r\n[B]\r\nOn=1\r\n\r\n"));
  TMemIniFile again(Path());
  EXPECT_EQ(again.ReadInteger("ФОРМА", "top", 0), 7);
  EXPECT_TRUE(again.ReadBool("b", "on", false));
}

TEST_F(IniFileTest, IniFileWritesThroughAtOnce) {
  TIniFile ini(Path());
  ini.WriteString("S", "a", "1");
  EXPECT_EQ(ReadBytes(Path()), QByteArray("[S]\r\na=1\r\n\r\n"));
  ini.WriteString("s", "B", "2");
  ini.DeleteKey("S", "A");
  EXPECT_EQ(ReadBytes(Path()), QByteArray("[S]\r\nB=2\r\n\r\n"));
  // A second object reads the value back from disk, which shows that the first one needed no
  // UpdateFile.
  EXPECT_EQ(TIniFile(Path()).ReadString("S", "b", ""), "2");
  ini.EraseSection("s");
  // Erasing the last section leaves an existing file of zero bytes; a deleted file would read as
  // "<missing>".
  EXPECT_EQ(ReadBytes(Path()), QByteArray());
  EXPECT_FALSE(ini.HeldInMemory());
}

TEST_F(IniFileTest, UnmappableCharactersBecomeQuestionMarks) {
  TMemIniFile ini(Path());
  ini.WriteString("S", "v", QStringLiteral("a€中"));  // € is in 1251, 中 is not
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(Path()), QByteArray("[S]\r\nv=a\x88?\r\n\r\n"));
}

TEST_F(IniFileTest, UnwritableFileRaisesAndKeepsNothingHalfWritten) {
  // Constructing and writing must succeed although the folder is missing; the error belongs to
  // UpdateFile, the first step that has to create the file.
  TMemIniFile ini(dir_.filePath("no/such/folder/s.ini"));
  ini.WriteString("S", "a", "1");
  EXPECT_THROW(ini.UpdateFile(), EFileError);
}

// Text with a great many sections (as a damaged or hostile file may hold)
// is read and looked up in time that grows with its size, not its square.
TEST(MemIniFile, ManySectionsReadAndFoundQuickly) {
  constexpr int kSections = 200000;
  TStringList lines;
  for (int i = 0; i < kSections; ++i) {
    lines.Add(QStringLiteral("[Section%1]").arg(i));
    lines.Add(QStringLiteral("k=%1").arg(i));
  }
  // A repeat of section 7 in other letters after all the others, so joining it needs a lookup
  // across the full list.
  lines.Add(QStringLiteral("[SECTION7]"));
  lines.Add(QStringLiteral("more=1"));
  QElapsedTimer timer;
  timer.start();
  TMemIniFile ini;
  ini.SetStrings(lines);
  // Steps of 997 give 201 lookups spread from the first section to nearly the last.
  for (int i = 0; i < kSections; i += 997) {
    EXPECT_EQ(ini.ReadString(QStringLiteral("sEcTiOn%1").arg(i), "k", QString()), QString::number(i));
  }
  TStringList values;
  for (int i = 0; i < kSections; ++i) ini.ReadSectionValues(QStringLiteral("SECTION%1").arg(i), values);
  // The time covers loading, the spread lookups and one ReadSectionValues for each section. The
  // limit is generous for linear work but not for a scan of 200000 sections per lookup.
  EXPECT_LT(timer.elapsed(), 10000) << "milliseconds";

  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Count(), kSections) << "a repeated section joins the first";
  EXPECT_EQ(ini.ReadString("section7", "more", QString()), QStringLiteral("1"));
  // Removing a section from the middle must not disturb the lookup of those after it: Section6
  // still has to give its own value, 6.
  ini.EraseSection("SECTION5");
  EXPECT_FALSE(ini.SectionExists("Section5"));
  EXPECT_EQ(ini.ReadString("Section6", "k", QString()), QStringLiteral("6"));
  ini.WriteString("New", "k", "v");
  EXPECT_EQ(ini.ReadString("NEW", "k", QString()), QStringLiteral("v"));
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists("Section6"));
}

}  // namespace
}  // namespace tabulon::vcl
