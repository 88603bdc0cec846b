// Tests of the ZIP writer: archives read back by python's zipfile (names,
// contents, the CRC of every entry through testzip), with the 32-bit
// limits lowered so small archives take the ZIP64 records too.
#include "platform/xls/zip_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "tests/platform/xls/xls_test_support.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::xls {
namespace {

constexpr char kReader[] = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print(json.dumps({"bad": bad or "", "entries": [
        {"name": i.filename, "data": z.read(i).decode("latin-1"), "size": i.file_size} for i in z.infolist()]}))
)";

struct TEntryCase {
  std::string name;
  std::string data;
  bool may_be_large = false;
};

// Bytes deflate cannot shrink much, so compressed sizes pass small limits.
std::string Noise(size_t size) {
  std::string text(size, '\0');
  uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return text;
}

TEST(ZipWriter, EntriesReadBackWithTheirNamesContentsAndCrc) {
  const std::string big(3'000'000, 'a');  // several output buffers
  struct TCase {
    const char* label;
    std::vector<TEntryCase> entries;
    TZipLimits limits;
  };
  const std::vector<TCase> cases = {
      {"one empty entry", {{"empty.txt", ""}}, {}},
      {"several entries, UTF-8 name",
       {{"[Content_Types].xml", "<Types/>"}, {"xl/worksheets/sheet1.xml", big, true}, {"docs/имя.txt", Noise(5000)}},
       {}},
      {"ZIP64 sizes and offsets in the large entry",
       {{"a.bin", Noise(300)}, {"big.bin", Noise(5000), true}, {"after.txt", "tail"}},
       {.max_32 = 1000}},
      {"ZIP64 directory", {{"a.txt", "x"}, {"b.txt", "y"}}, {.max_32 = 60}},
  };
  const QString folder = xls::testing::TestFolder("zip");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const QString path = folder + QStringLiteral("/out.zip");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      TZipWriter zip(file, c.limits);
      for (const TEntryCase& entry : c.entries) {
        zip.BeginEntry(entry.name, {.may_be_large = entry.may_be_large});
        // In pieces, as the sheet writer gives them.
        for (size_t at = 0; at < entry.data.size(); at += 70'000) zip.Write(entry.data.substr(at, 70'000));
      }
      zip.Finish();
    }
    const auto result = tabulon::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                                     {QStringLiteral("-c"), QString::fromLatin1(kReader), path});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(root.value(u"bad").toString(), QString());
    const QJsonArray entries = root.value(u"entries").toArray();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const QJsonObject entry = entries[static_cast<qsizetype>(i)].toObject();
      EXPECT_EQ(entry.value(u"name").toString(), QString::fromStdString(c.entries[i].name));
      EXPECT_EQ(entry.value(u"size").toInteger(), static_cast<qint64>(c.entries[i].data.size()));
      EXPECT_TRUE(entry.value(u"data").toString().toLatin1() == QByteArray::fromStdString(c.entries[i].data))
          << c.entries[i].name;
    }
  }
}

// An entry not marked large that passes the limit, and a device that
// refuses bytes, raise with the reason.
TEST(ZipWriter, FailuresRaise) {
  {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TZipWriter zip(buffer, {.max_32 = 1000});
    zip.BeginEntry("small.bin");
    zip.Write(Noise(5000));
    EXPECT_THROW(zip.Finish(), TZipError);
  }
  {
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    TZipWriter zip(buffer);
    EXPECT_THROW(zip.BeginEntry("a.txt"), TZipError);
  }
}

}  // namespace
}  // namespace tabulon::xls
