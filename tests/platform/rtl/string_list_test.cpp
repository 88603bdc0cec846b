// The framework's string list: CR LF text, name=value access without
// regard to case, files in the ANSI code page with byte-order marks read.
#include "platform/rtl/string_list.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/qt/qt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

TEST(StringList, TextJoinsWithCrLfAndSplitsAnyLineBreak) {
  TStringList list;
  list.SetText(QStringLiteral("a\r\nb\nc\rd\r\n"));
  EXPECT_EQ(list.Lines(), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
  list.SetText(QStringLiteral("x\r\n\r\ny"));
  EXPECT_EQ(list.Lines(), (QStringList{"x", "", "y"}));
  list.SetText(QString());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), QString());
}

TEST(StringList, NameValueAccessIgnoresCaseAndSplitsAtFirstEquals) {
  TStringList list(QStringList{"Alpha=1", "beta=x=y", "plain", "Ключ=значение"});
  EXPECT_EQ(list.Values("ALPHA"), "1");
  EXPECT_EQ(list.Values("Beta"), "x=y");
  EXPECT_EQ(list.Values("ключ"), QStringLiteral("значение"));
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.Names(2), QString());
  list.SetValues("BETA", "2");
  EXPECT_EQ(list.Strings(1), "BETA=2");
  list.SetValues("alpha", QString());
  EXPECT_EQ(list.IndexOfName("alpha"), -1);
  list.SetValues("new", "v");
  EXPECT_EQ(list.Lines().back(), "new=v");
}

TEST(StringList, IndexOutsideTheListRaises) {
  TStringList list(QStringList{"a", "b"});
  EXPECT_THROW(list.Strings(2), EStringListError);
  EXPECT_THROW(list.Strings(-1), EStringListError);
  EXPECT_THROW(list.Delete(5), EStringListError);
}

TEST(StringList, FilesAreAnsiWithCrLfAndBomDecidesOnReading) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  TStringList list(QStringList{"Привет", "x=1"});
  list.SaveToFile(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\nx=1\r\n"));
  f.close();

  struct Case {
    QByteArray bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {QByteArray("\xEF\xBB\xBF") + QStringLiteral("Да\nнет").toUtf8(), {"Да", "нет"}},
      {QByteArray("\xFF\xFE"
                  "a\0\r\0\n\0\x16\x04",
                  10),
       {"a", "Ж"}},
      {QByteArray("\xC4\xE0"), {"Да"}},
  };
  for (const Case& c : cases) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.bytes);
    out.close();
    TStringList read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Lines(), c.lines) << c.bytes.toHex().toStdString();
  }
  TStringList missing;
  EXPECT_THROW(missing.LoadFromFile(dir.filePath("none.txt")), EFileError);
}

}  // namespace
}  // namespace tabulon::vcl
