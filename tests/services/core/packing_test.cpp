// INI text and zlib packing: exact packed bytes, round trips through
// in-memory and write-through INI objects, the code page, and unpacking
// errors including the output cap.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/mem_ini_file.h"
#include "services/core/ini_lines.h"
#include "services/core/zlib_packing.h"
#include "tests/support/qt/qt_print.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace tabulon::services {
namespace {

// Covers two layers that build on each other: INI objects turned into lines and back, and that
// text packed into zlib streams and back. The packing functions leave the destination at position
// 0, and the unpacking functions rewind their source, so one packed buffer can be read several
// times. In-memory and write-through INI objects produce different line lists, so both are tested.
// Broken or oversized input must end in EZDecompressionError.
TEST(IniLines, InMemoryIniAppendsSectionsWithEmptyLines) {
  vcl::TMemIniFile ini;
  ini.WriteString("A", "x", "1");
  ini.WriteString("B", "y", "");
  vcl::TStringList list(QStringList{"first"});
  IniToStrings(ini, list);
  EXPECT_EQ(list.Lines(), (QStringList{"first", "[A]", "x=1", "", "[B]", "y=", ""}));
}

TEST(IniLines, WriteThroughIniEmptiesTheListAndHasNoEmptyLines) {
  QTemporaryDir dir;
  vcl::TIniFile ini(dir.filePath("t.ini"));
  ini.WriteString("A", "x", "1");
  ini.WriteString("B", "y", "2");
  vcl::TStringList list(QStringList{"dropped"});
  IniToStrings(ini, list);
  EXPECT_EQ(list.Lines(), (QStringList{"[A]", "x=1", "[B]", "y=2"}));

  vcl::TStringList text(QStringList{"[C]", "z=3"});
  // The new text replaces the file's content, so sections A and B are gone. The file is read while
  // the INI object is still alive, which works because changes are written at once.
  StringsToIni(ini, text);
  QFile f(dir.filePath("t.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("[C]\r\nz=3\r\n\r\n"));
}

TEST(Packing, ExactBytesAtEachLevel) {
  vcl::TMemIniFile ini;
  ini.WriteString("A", "x", "1");
  struct Case {
    PackLevel level;
    const char* hex;
  };
  // All four rows pack the same INI text, so a difference comes from the level alone. The bytes
  // are pinned: a change to the level mapping, the line ends or the deflate output fails here.
  const Case cases[] = {
      {PackLevel::kNone, "7801010c00f3ff5b415d0d0a783d310d0a0d0a11a30225"},
      {PackLevel::kFastest, "78018b768ce5e5aab035e4e5e2e5020011a30225"},
      {PackLevel::kDefault, "789c8b768ce5e5aab035e4e5e2e5020011a30225"},
      {PackLevel::kMax, "78da8b768ce5e5aab035e4e5e2e5020011a30225"},
  };
  for (const Case& c : cases) {
    QBuffer dest;
    dest.open(QIODevice::ReadWrite);
    CompressIniToStream(ini, dest, c.level);
    EXPECT_EQ(dest.pos(), 0);
    EXPECT_EQ(dest.data().toHex(), QByteArray(c.hex)) << static_cast<int>(c.level);
  }
}

TEST(Packing, OutputGoesAtTheCurrentPositionAndSourceIsRewound) {
  QBuffer source;
  source.setData("payload");
  source.open(QIODevice::ReadOnly);
  // The source stands at 4, yet the whole word must be packed, which shows that it is rewound
  // first.
  source.seek(4);
  QBuffer dest;
  dest.setData("XY");
  dest.open(QIODevice::ReadWrite);
  dest.seek(2);
  CompressStream(source, dest, PackLevel::kNone);
  EXPECT_EQ(dest.pos(), 0);
  // The two bytes already in the buffer survive. As the final position 0 lies before them, the
  // packed data has to be cut out from offset 2 before unpacking.
  EXPECT_TRUE(dest.data().startsWith("XY\x78\x01"));
  EXPECT_EQ(UnpackBytes(dest.data().mid(2)), QByteArray("payload"));

  QBuffer packed;
  packed.setData(dest.data().mid(2));
  packed.open(QIODevice::ReadOnly);
  packed.seek(3);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  DecompressStream(packed, out);
  EXPECT_EQ(out.data(), QByteArray("payload"));
}

TEST(Packing, IniRoundTripsInTheAnsiCodePage) {
  vcl::TMemIniFile ini;
  ini.WriteString("Отчёт", "Заголовок", "Итоги за март");
  // This character does not exist in windows-1251 and is packed as a question mark, so the round
  // trip loses it for good.
  ini.WriteString("Отчёт", "Other", QStringLiteral("a中b"));
  QBuffer packed;
  packed.open(QIODevice::ReadWrite);
  CompressIniToStream(ini, packed, PackLevel::kDefault);
  // The packed text is one byte per character of windows-1251.
  EXPECT_TRUE(UnpackBytes(packed.data()).startsWith("[\xCE\xF2\xF7\xB8\xF2]\r\n"));

  vcl::TMemIniFile back;
  back.WriteString("Old", "k", "v");
  // Unpacking replaces the previous sections instead of merging with them. The lookup below also
  // ignores the case of Cyrillic names.
  DecompressStreamToIni(packed, back);
  EXPECT_FALSE(back.SectionExists("Old"));
  EXPECT_EQ(back.ReadString("отчёт", "заголовок", ""), QStringLiteral("Итоги за март"));
  EXPECT_EQ(back.ReadString("Отчёт", "Other", ""), QStringLiteral("a?b"));

  QTemporaryDir dir;
  vcl::TIniFile disk(dir.filePath("d.ini"));
  disk.WriteString("Old", "k", "v");
  DecompressStreamToIni(packed, disk);
  vcl::TStringList sections;
  disk.ReadSections(sections);
  EXPECT_EQ(sections.Lines(), QStringList{QStringLiteral("Отчёт")});
  EXPECT_EQ(DecompressStreamToString(packed),
            QStringLiteral("[Отчёт]\r\nЗаголовок=Итоги за март\r\nOther=a?b\r\n\r\n"));
}

TEST(Packing, DamagedInputGivesTheDecompressionError) {
  const QByteArray good = PackBytes("some text to pack", PackLevel::kDefault);
  struct Case {
    QByteArray input;
    const char* message;
  };
  // Input that ends too early, even by three bytes or with nothing at all, is a buffer error.
  // Wrong bytes are a data error: the last row keeps the two header bytes and overwrites the next
  // five.
  const Case cases[] = {
      {QByteArray(), "buffer error"},
      {good.left(good.size() - 3), "buffer error"},
      {QByteArray("not zlib at all"), "data error"},
      {good.left(2) + QByteArray(5, '\xFF') + good.mid(7), "data error"},
  };
  for (const Case& c : cases) {
    QBuffer source;
    source.setData(c.input);
    source.open(QIODevice::ReadOnly);
    try {
      DecompressStreamToString(source);
      ADD_FAILURE() << "no error for " << c.input.toHex().toStdString();
    } catch (const vcl::EZDecompressionError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.input.toHex().toStdString();
    }
  }
}

TEST(Packing, UnpackingStopsAtTheOutputCap) {
  // A small stream that unpacks to one byte more than the cap.
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
  const QByteArray zeros(1 << 20, '\0');
  QByteArray packed;
  char out[1 << 16];
  const qint64 total = kMaxUnpackedSize + 1;
  for (qint64 fed = 0; fed < total;) {
    const qint64 n = std::min<qint64>(zeros.size(), total - fed);
    fed += n;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = static_cast<uInt>(n);
    // Z_FINISH goes with the last block alone, since it ends the stream.
    const int flush = fed == total ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means deflate may hold more data, so it is called again
    // until some room is left.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof out;
      deflate(&zs, flush);
      packed.append(out, static_cast<qsizetype>(sizeof out - zs.avail_out));
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  // Confirms that the input itself stays below 4 MiB, so the error comes from the size it unpacks
  // to.
  ASSERT_LT(packed.size(), 4 << 20);
  EXPECT_THROW(UnpackBytes(packed), vcl::EZDecompressionError);
}

}  // namespace
}  // namespace tabulon::services
