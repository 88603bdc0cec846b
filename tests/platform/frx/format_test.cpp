// The ".FR3" file: seeded random models written and read back equal, plain
// and packed; hostile texts refused with the line named; unknown elements
// and attributes skipped.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/frx/frx_format.h"
#include "tests/platform/frx/random_model.h"

namespace tabulon::frx {
namespace {

// The compressed option given to WriteFr3 is set apart from model.Compressed, which is random too,
// so the compare has to hold however the two combine.
TEST(Fr3FormatTest, RandomModelsComeBackEqualPlainAndPacked) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    testing::RandomFrxModel random(seed);
    const TfrxReportModel model = random.Make();
    for (bool compressed : {false, true}) {
      const QByteArray bytes = WriteFr3(model, {.compressed = compressed});
      TfrxReportModel back;
      // back is declared outside because ASSERT_NO_THROW wraps its statement in a block of its
      // own. The seed in the message is enough to build the same model again.
      ASSERT_NO_THROW(back = ReadFr3(bytes)) << "seed " << seed << "\n" << bytes.left(2000).toStdString();
      ASSERT_EQ(back, model) << "seed " << seed << " compressed " << compressed;
    }
  }
}

TEST(Fr3FormatTest, TextsXmlCannotHoldAreWrittenReadably) {
  TfrxReportModel model;
  // XML 1.0 cannot hold U+0001, a lone surrogate or U+FFFE, not even as a character reference, so
  // these three are dropped. Tab, CR and LF are allowed, but a parser turns a raw CR LF into LF,
  // so the CR comes back only if it was written as a reference.
  model.Title = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0xD800) + QStringLiteral("c") +
                QChar(0xFFFE) + QStringLiteral("\t\r\n d");
  const TfrxReportModel back = ReadFr3(WriteFr3(model));
  EXPECT_EQ(back.Title, QStringLiteral("abc\t\r\n d"));
}

TEST(Fr3FormatTest, PackedFormStartsWithSignatureThenZlib) {
  TfrxReportModel model;
  model.Pages.emplace_back();
  const QByteArray packed = WriteFr3(model, {.compressed = true});
  ASSERT_TRUE(packed.startsWith(QByteArray("FR3Z\x01", 5)));
  // A zlib stream header: CMF 0x78.
  EXPECT_EQ(static_cast<unsigned char>(packed.at(5)), 0x78);
  // The reader is not told that the bytes are packed; it has to see that from the bytes
  // themselves.
  EXPECT_EQ(ReadFr3(packed), model);
}

// The unknown parts sit at several depths: a nested subtree beside the page, an element in the
// page, one inside the memo and one beside it. The size checks below show that a skipped element
// leaves nothing behind, so TfrxOLEView does not count as an object of the band.
TEST(Fr3FormatTest, UnknownElementsAndAttributesAreSkipped) {
  const QByteArray text = R"(<?xml version="1.0"?>
<TfrxReport Version="1" Future="x">
 <Extension><Deep><Deeper a="1"/></Deep></Extension>
 <TfrxReportPage Name="P" Colour="blue">
  <TfrxChart/>
  <TfrxMasterData Name="MD" Height="18.5" DataSet="frDS" Shiny="1">
   <TfrxMemoView Name="M" Left="1" Top="2" Width="30" Height="4" Text="[frDS.&quot;Name&quot;]" Glow="3">
    <Shadow/>
   </TfrxMemoView>
   <TfrxOLEView Name="Ole"/>
  </TfrxMasterData>
 </TfrxReportPage>
</TfrxReport>)";
  const TfrxReportModel model = ReadFr3(text);
  ASSERT_EQ(model.Pages.size(), 1U);
  ASSERT_EQ(model.Pages[0].Bands.size(), 1U);
  const TfrxBand& band = model.Pages[0].Bands[0];
  EXPECT_EQ(band.Kind, TfrxBandKind::MasterData);
  EXPECT_EQ(band.Height, 18.5);
  EXPECT_EQ(band.DataSet, QStringLiteral("frDS"));
  ASSERT_EQ(band.Objects.size(), 1U);
  EXPECT_EQ(band.Objects[0].Text, QStringLiteral("[frDS.\"Name\"]"));
  EXPECT_EQ(band.Objects[0].Bounds, QRectF(1, 2, 30, 4));
}

struct HostileCase {
  const char* what;
  QByteArray text;
  qint64 line;  // the line the error names
};

TEST(Fr3FormatTest, HostileTextsAreRefusedNamingTheLine) {
  const std::vector<HostileCase> cases = {
      {"empty", "", 1},
      {"other root", "<Report/>", 1},
      {"bad number", "<TfrxReport>\n<TfrxReportPage\n PaperWidth=\"12x\"/></TfrxReport>", 3},
      {"not finite", "<TfrxReport>\n<TfrxReportPage PaperWidth=\"inf\"/></TfrxReport>", 2},
      {"huge", "<TfrxReport>\n<TfrxReportPage PaperWidth=\"1e300\"/></TfrxReport>", 2},
      {"negative size", "<TfrxReport>\n<TfrxReportPage>\n<TfrxHeader Height=\"-4\"/></TfrxReportPage></TfrxReport>", 3},
      {"columns", "<TfrxReport><TfrxReportPage Columns=\"0\"/></TfrxReport>", 1},
      {"colour past 32 bits",
       "<TfrxReport><TfrxReportPage><TfrxHeader>\n\n<TfrxMemoView FontColor=\"4294967296\"/>"
       "</TfrxHeader></TfrxReportPage></TfrxReport>",
       3},
      {"bad enumeration",
       "<TfrxReport><TfrxReportPage><TfrxHeader><TfrxMemoView HAlign=\"haMiddle\"/>"
       "</TfrxHeader></TfrxReportPage></TfrxReport>",
       1},
      {"bad style",
       "<TfrxReport><TfrxReportPage><TfrxHeader><TfrxMemoView FontStyle=\"fsBold,fsShiny\"/>"
       "</TfrxHeader></TfrxReportPage></TfrxReport>",
       1},
      {"bad flag", "<TfrxReport><TfrxReportPage><TfrxHeader StartNewPage=\"yes\"/></TfrxReportPage></TfrxReport>", 1},
      {"bad base64",
       "<TfrxReport><TfrxReportPage><TfrxHeader><TfrxPictureView>\n<Picture>@@@@</Picture>"
       "</TfrxPictureView></TfrxHeader></TfrxReportPage></TfrxReport>",
       2},
      {"cut", "<TfrxReport>\n<TfrxReportPage>", 2},
      {"not XML", "<TfrxReport><</TfrxReport>", 1},
      {"second root", "<TfrxReport/>\n<TfrxReport/>", 2},
  };
  for (const HostileCase& c : cases) {
    // EXPECT_THROW would not do here, because the caught error's line and message are checked too.
    // ADD_FAILURE does not leave the loop, so the remaining cases still run.
    try {
      (void)ReadFr3(c.text);
      ADD_FAILURE() << c.what << ": read";
    } catch (const EFr3FormatError& error) {
      EXPECT_EQ(error.Line(), c.line) << c.what << ": " << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(QStringLiteral("line %1").arg(c.line))) << c.what;
    }
  }
}

TEST(Fr3FormatTest, LimitsBoundDepthCountsSizeAndPictures) {
  QByteArray deep = "<TfrxReport>";
  for (int i = 0; i < 100; ++i) deep += "<X>";
  EXPECT_THROW((void)ReadFr3(deep), EFr3FormatError);

  QByteArray many = "<TfrxReport><TfrxReportPage>";
  for (int i = 0; i < 50; ++i) many += "<TfrxHeader/>";
  many += "</TfrxReportPage></TfrxReport>";
  // The same 50 bands pass under the default limits, so the refusals below come from the lowered
  // ones: 50 bands against max_objects = 20, then about 700 bytes of text against max_bytes = 100.
  EXPECT_NO_THROW((void)ReadFr3(many));
  EXPECT_THROW((void)ReadFr3(many, {.max_bytes = 1 << 20, .max_depth = 32, .max_objects = 20, .max_picture_bytes = 10}),
               EFr3FormatError);
  EXPECT_THROW((void)ReadFr3(many, {.max_bytes = 100, .max_depth = 32, .max_objects = 100, .max_picture_bytes = 10}),
               EFr3FormatError);

  TfrxReportModel model;
  model.Pages.emplace_back();
  model.Pages[0].Bands.emplace_back();
  model.Pages[0].Bands[0].Objects.push_back({});
  model.Pages[0].Bands[0].Objects[0].Picture = QByteArray(100, 'p');
  const QByteArray bytes = WriteFr3(model);
  EXPECT_EQ(ReadFr3(bytes), model);
  EXPECT_THROW(
      (void)ReadFr3(bytes, {.max_bytes = 1 << 20, .max_depth = 32, .max_objects = 100, .max_picture_bytes = 50}),
      EFr3FormatError);

  // The packed form's unpacked size is bounded too: a small packed text
  // that unpacks past the limit is refused.
  const QByteArray packed = WriteFr3(model, {.compressed = true});
  // The limit lies 10 bytes above the packed size, so the input itself fits and it is the unpacked
  // text that goes past it, as the ASSERT_GT makes sure. The picture's hundred equal bytes pack
  // well, which opens that gap.
  const qint64 limit = packed.size() + 10;
  ASSERT_GT(bytes.size(), limit);
  EXPECT_THROW(
      (void)ReadFr3(packed, {.max_bytes = limit, .max_depth = 32, .max_objects = 100, .max_picture_bytes = 1000}),
      EFr3FormatError);
}

TEST(Fr3FormatTest, DamagedPackedFormIsRefused) {
  TfrxReportModel model;
  model.Pages.emplace_back();
  const QByteArray packed = WriteFr3(model, {.compressed = true});
  // A zlib stream ends in a four-byte checksum, so cutting three bytes leaves it incomplete.
  EXPECT_THROW((void)ReadFr3(packed.left(packed.size() - 3)), EFr3FormatError);
  QByteArray trailing = packed;
  trailing.append("x");
  EXPECT_THROW((void)ReadFr3(trailing), EFr3FormatError);
  QByteArray flipped = packed;
  // Bytes 0 to 4 are the signature and 5 to 6 the zlib header, so byte 10 lies within the
  // compressed data.
  flipped[10] = static_cast<char>(flipped[10] ^ 0x55);
  EXPECT_THROW((void)ReadFr3(flipped), EFr3FormatError);
}

}  // namespace
}  // namespace tabulon::frx
