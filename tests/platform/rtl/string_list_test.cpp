// The framework's string list: CR LF text, name=value access without
// regard to case, files in the ANSI code page with byte-order marks read,
// and saved in the encoding they were read in.
#include "platform/rtl/string_list.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/qt/qt_print.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::vcl {
namespace {

// Checks TStringList as lines, as name=value pairs and as a file, then the encoder and decoder on
// their own. Loading picks the encoding from the leading bytes and the list carries it along;
// SaveToFile and FileBytes use it later, so the file tests compare raw bytes and not just lines. A
// list that has read nothing starts as ANSI.
TEST(StringList, TextJoinsWithCrLfAndSplitsAnyLineBreak) {
  TStringList list;
  // Mixes CR LF, a lone LF and a lone CR. The final break ends "d" and does not start an empty
  // fifth line, while the empty line between two breaks further down is kept.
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
  // "beta=x=y" keeps the second "=" in its value. "plain" has no "=", so it has no name: a search
  // by name misses it and Names(2) is empty.
  TStringList list(QStringList{"Alpha=1", "beta=x=y", "plain", "Ключ=значение"});
  EXPECT_EQ(list.Values("ALPHA"), "1");
  EXPECT_EQ(list.Values("Beta"), "x=y");
  EXPECT_EQ(list.Values("ключ"), QStringLiteral("значение"));
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  EXPECT_EQ(list.Names(2), QString());
  // The whole line is rewritten, so the name takes the caller's spelling: "beta=x=y" becomes
  // "BETA=2".
  list.SetValues("BETA", "2");
  EXPECT_EQ(list.Strings(1), "BETA=2");
  // Setting an empty value removes the line rather than leaving "Alpha=".
  list.SetValues("alpha", QString());
  EXPECT_EQ(list.IndexOfName("alpha"), -1);
  list.SetValues("new", "v");
  EXPECT_EQ(list.Lines().back(), "new=v");
}

TEST(StringList, IndexOutsideTheListRaises) {
  TStringList list(QStringList{"a", "b"});
  // Valid indexes run from 0 to Count() - 1, so 2 is the first one past the end here.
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
  // The UTF-16 bytes contain zeros, so their length of 10 is given explicitly; without it
  // QByteArray would stop at the first zero. The literal is split after \xFE because the following
  // "a" would be taken as another hex digit. The last case has no mark and is read as ANSI.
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
    // Closing flushes the bytes before LoadFromFile opens the same path.
    out.close();
    TStringList read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Lines(), c.lines) << c.bytes.toHex().toStdString();
  }
  TStringList missing;
  EXPECT_THROW(missing.LoadFromFile(dir.filePath("none.txt")), EFileError);
}

// The encoder writes a byte-order mark only when asked to by the flag, and the mark is what the
// list recognises the encoding by.
QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding) {
  QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
  return encode(text);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The write count is checked too, so a short write stops here and does not show up later as a
// wrong encoding.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A list read from a file saves back in the file's encoding, byte for byte,
// and keeps that encoding for lines it did not read.
TEST(StringList, AListSavesInTheEncodingItWasReadIn) {
  // The emoji lies outside the basic plane: four bytes in UTF-8 and a surrogate pair in UTF-16, so
  // a conversion that treats units one by one would break it.
  const QString text = QStringLiteral("Привет\r\nkey=\U0001F600\r\n");
  struct Case {
    const char* what;
    QByteArray bytes;
    TTextEncoding encoding;
  };
  // The cases with a mark alone hold no lines, yet the encoding must be taken from the mark and
  // the mark written back.
  const Case cases[] = {
      {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TTextEncoding::teUtf8},
      {"UTF-16LE", Utf16(text, QStringConverter::Utf16LE), TTextEncoding::teUtf16LE},
      {"UTF-16BE", Utf16(text, QStringConverter::Utf16BE), TTextEncoding::teUtf16BE},
      {"UTF-8 mark only", QByteArray("\xEF\xBB\xBF"), TTextEncoding::teUtf8},
      {"UTF-16BE mark only", QByteArray("\xFE\xFF"), TTextEncoding::teUtf16BE},
  };
  QTemporaryDir dir;
  const QString in = dir.filePath("in.txt");
  const QString out = dir.filePath("out.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(in, c.bytes);
    TStringList list;
    list.LoadFromFile(in);
    EXPECT_EQ(list.Encoding(), c.encoding);
    // A mark alone is two or three bytes long, so this picks the cases that hold text.
    if (c.bytes.size() > 3) {
      EXPECT_EQ(list.Lines(), (QStringList{"Привет", "key=\U0001F600"}));
    }
    list.SaveToFile(out);
    EXPECT_EQ(ReadAll(out), c.bytes);
    EXPECT_EQ(list.FileBytes(), c.bytes);

    // The added characters do not exist in the ANSI code page, so they survive the second round
    // only if the list still saves in the encoding it read.
    list.Add(QStringLiteral("ещё=\U0001F601"));
    list.SaveToFile(out);
    TStringList again;
    again.LoadFromFile(out);
    EXPECT_EQ(again.Encoding(), c.encoding) << "added lines keep the encoding";
    EXPECT_EQ(again.Lines().back(), QStringLiteral("ещё=\U0001F601"));
  }

  // The ANSI code page: read and written without a mark.
  const QByteArray ansi("\xCF\xF0\xE8\xE2\xE5\xF2\r\nx=1\r\n");
  WriteAll(in, ansi);
  TStringList list;
  list.LoadFromFile(in);
  EXPECT_EQ(list.Encoding(), TTextEncoding::teAnsi);
  EXPECT_EQ(list.Lines(), (QStringList{"Привет", "x=1"}));
  list.SaveToFile(out);
  EXPECT_EQ(ReadAll(out), ansi);
}

TEST(StringList, TheLastReadDecidesAndNewListsSaveAnsi) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.txt");
  TStringList fresh(QStringList{"Да"});
  EXPECT_EQ(fresh.Encoding(), TTextEncoding::teAnsi);
  EXPECT_EQ(fresh.FileBytes(), QByteArray("\xC4\xE0\r\n"));

  TStringList list;
  // The same list loads a UTF-16 file and then an unmarked one, so the second read has to reset
  // the encoding as well as replace the lines.
  WriteAll(path, Utf16(QStringLiteral("a\r\n"), QStringConverter::Utf16LE));
  list.LoadFromFile(path);
  ASSERT_EQ(list.Encoding(), TTextEncoding::teUtf16LE);
  WriteAll(path, QByteArray("b\r\n"));
  list.LoadFromFile(path);
  EXPECT_EQ(list.Encoding(), TTextEncoding::teAnsi) << "a later ANSI file";
  EXPECT_EQ(list.FileBytes(), QByteArray("b\r\n"));

  // Changes how the lines are written, not the lines: the same "b" now follows a UTF-8 mark.
  list.SetEncoding(TTextEncoding::teUtf8);
  EXPECT_EQ(list.FileBytes(), QByteArray("\xEF\xBB\xBF"
                                         "b\r\n"));
  list.Clear();
  EXPECT_EQ(list.Encoding(), TTextEncoding::teUtf8) << "clearing keeps the encoding";
  EXPECT_EQ(list.FileBytes(), QByteArray("\xEF\xBB\xBF"));

  TStringList unreadable;
  // A value other than the ANSI default, so a failed read that reset the encoding would be
  // noticed.
  unreadable.SetEncoding(TTextEncoding::teUtf16BE);
  EXPECT_THROW(unreadable.LoadFromFile(dir.filePath("none.txt")), EFileError);
  EXPECT_EQ(unreadable.Encoding(), TTextEncoding::teUtf16BE) << "a failed read changes nothing";
}

// Encoding and decoding alone: a mark names the encoding and is dropped;
// characters outside the basic plane pass as surrogate pairs.
TEST(AnsiText, EncodeAndDecodeRoundTripEveryEncoding) {
  const QString text = QStringLiteral("Ж\U0001F600z");
  struct Case {
    TTextEncoding encoding;
    QByteArray bytes;
  };
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00, stored as 3D D8 00 DE in little-endian order. The code page has no such character,
  // and the whole pair becomes a single "?". Both UTF-16 cases need their explicit length because
  // of the zero bytes.
  const Case cases[] = {
      {TTextEncoding::teUtf8, QByteArray("\xEF\xBB\xBF\xD0\x96\xF0\x9F\x98\x80z")},
      {TTextEncoding::teUtf16LE, QByteArray("\xFF\xFE\x16\x04\x3D\xD8\x00\xDE"
                                            "z\0",
                                            10)},
      {TTextEncoding::teUtf16BE, QByteArray("\xFE\xFF\x04\x16\xD8\x3D\xDE\x00\0z", 10)},
      {TTextEncoding::teAnsi, QByteArray("\xC6?z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    EXPECT_EQ(EncodeTextBytes(text, c.encoding), c.bytes);
    TTextEncoding found = TTextEncoding::teAnsi;
    const QString decoded = DecodeTextBytes(c.bytes, &found);
    EXPECT_EQ(found, c.encoding);
    // The ANSI bytes hold "?" in place of the emoji, so the original text cannot come back from
    // them.
    if (c.encoding != TTextEncoding::teAnsi) {
      EXPECT_EQ(decoded, text);
    }
  }
  // Starts at a value other than the expected one, so the check below proves that decoding set it.
  TTextEncoding found = TTextEncoding::teUtf8;
  EXPECT_EQ(DecodeTextBytes(QByteArray("\xEF\xBB"), &found), QStringLiteral("\u043F\u00BB")) << "half a mark is text";
  EXPECT_EQ(found, TTextEncoding::teAnsi);
}

}  // namespace
}  // namespace tabulon::vcl
