// Column records of grid layouts: names, the written form, and reading
// well-formed and malformed records.
#include <gtest/gtest.h>

#include "platform/rtl/alignment.h"
#include "viewer/grid/grid_layout_record.h"

namespace tabulon::viewer {
namespace {

// The number is padded with zeros to three digits and is not cut when it needs more, so 12 gives
// "Column012" while 1000 gives "Column1000".
TEST(GridLayoutRecord, RecordNamesHaveAtLeastThreeDigits) {
  const struct {
    int nomer;
    const char* name;
  } cases[] = {{0, "Column000"}, {12, "Column012"}, {999, "Column999"}, {1000, "Column1000"}, {12345, "Column12345"}};
  for (const auto& c : cases) EXPECT_EQ(ColumnRecordName(c.nomer), QString::fromLatin1(c.name)) << c.nomer;
}

// The colour 0x000080 is 128 in decimal and the Russian charset is 204. Both numbers turn up in
// the written record as Font_Color and Font_Charset.
vcl::TFont PlainFont(int points) {
  vcl::TFont font;
  font.font = QFont(QStringLiteral("DejaVu Sans"));
  font.font.setPointSize(points);
  font.color = 0x000080;
  font.charset = vcl::RUSSIAN_CHARSET;
  return font;
}

// Names are trimmed before writing, and a comma or semicolon inside the caption becomes a marker,
// because both characters separate parts when a record is read. The order of the parts and the
// leading space belong to the expected text, and alignments are written as numbers: 1 for right, 2
// for centre.
TEST(GridLayoutRecord, WritesThePartsInOrderWithColoursOnlyWhenTheyDiffer) {
  TColumnValues v;
  v.ID = 4;
  v.FieldName = QStringLiteral(" PRICE ");
  v.ColumnName = QStringLiteral(" Цена, руб; с НДС ");
  v.Width = 80;
  v.pVisible = false;
  v.AlignMent = vcl::TAlignment::taRightJustify;
  v.ReadOnly = true;
  v.Title_AlignMent = vcl::TAlignment::taCenter;
  // The column's colour equals its parent's, so no Color part is expected. The title's 0x00FF00
  // differs from 0xC0C0C0 and is written in decimal as TitleColor=65280.
  v.Color = v.ParentColor = 0xFFFFFF;
  v.TitleColor = 0x00FF00;
  v.ParentTitleColor = 0xC0C0C0;
  v.Font = PlainFont(9);
  v.TitleFont = PlainFont(10);
  v.TitleFont.font.setBold(true);
  v.FInserted = true;
  EXPECT_EQ(FormatColumnRecord(v),
            QStringLiteral(" Field=PRICE,ID=4,Column=Цена<COMMA> руб<SEMICOLON> с НДС,Width=80,Visible=0,AlignMent=1,"
                           "ReadOnly=1,Title_AlignMent=2,TitleColor=65280,"
                           "Font_Charset=204,Font_Color=128,Font_Size=9,Font_Name=DejaVu Sans,Font_Style_Bold=0,"
                           "Font_Style_Italic=0,Font_Style_Underline=0,Font_Style_StrikeOut=0,"
                           "TitleFont_Charset=204,TitleFont_Color=128,TitleFont_Size=10,TitleFont_Name=DejaVu Sans,"
                           "TitleFont_Style_Bold=1,TitleFont_Style_Italic=0,TitleFont_Style_Underline=0,"
                           "TitleFont_Style_StrikeOut=0,Inserted=1"));
}

TEST(GridLayoutRecord, AWrittenRecordReadsBack) {
  TColumnValues v;
  v.ID = 7;
  v.FieldName = QStringLiteral("NAME");
  v.ColumnName = QStringLiteral("a,b;c");
  v.Width = 120;
  v.AlignMent = vcl::TAlignment::taCenter;
  v.Title_AlignMent = vcl::TAlignment::taRightJustify;
  // Red differs from the parent's window colour, so Color is written and IsColorDefault reads back
  // false. The title colours are left untouched here, and the record reads back with a default
  // title colour.
  v.Color = vcl::clRed;
  v.ParentColor = vcl::clWindow;
  v.Font = PlainFont(11);
  v.Font.font.setItalic(true);
  v.TitleFont = PlainFont(8);
  v.TitleFont.font.setStrikeOut(true);
  const std::optional<TColumnRecord> r = ParseColumnRecord(FormatColumnRecord(v));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ID, 7);
  EXPECT_EQ(r->FieldName, QStringLiteral("NAME"));
  EXPECT_EQ(r->ColumnName, QStringLiteral("a,b;c"));
  EXPECT_EQ(r->Width, 120);
  EXPECT_TRUE(r->pVisible);
  EXPECT_EQ(r->AlignMent, vcl::TAlignment::taCenter);
  EXPECT_EQ(r->Title_AlignMent, vcl::TAlignment::taRightJustify);
  EXPECT_FALSE(r->IsColorDefault);
  EXPECT_EQ(r->thColor, vcl::clRed);
  EXPECT_TRUE(r->IsTitleColorDefault);
  EXPECT_FALSE(r->FInserted);
  // ApplyTo fills a fresh font, so the values checked below come from the record and not from the
  // font that was written.
  vcl::TFont font;
  r->Font.ApplyTo(font);
  EXPECT_EQ(font.font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.font.pointSize(), 11);
  EXPECT_TRUE(font.font.italic());
  EXPECT_EQ(font.color, 0x000080);
  EXPECT_EQ(font.charset, vcl::RUSSIAN_CHARSET);
  vcl::TFont title;
  r->TitleFont.ApplyTo(title);
  EXPECT_EQ(title.font.pointSize(), 8);
  EXPECT_TRUE(title.font.strikeOut());
}

TEST(GridLayoutRecord, MalformedRecords) {
  struct Case {
    const char* record;
    bool readable;
    int id, width;
    const char* field;
    bool color_default;
    vcl::TAlignment alignment;
  };
  using A = vcl::TAlignment;
  // A colour that is no number makes the whole record unreadable, whereas a bad ID or a negative
  // width just reads as 0 and alignment 7 falls back to left. Semicolons separate as well as
  // commas, key case does not matter, "alignment" works like "AlignMent", and empty or valueless
  // parts are skipped. Color=0 counts as the default colour; -16777211 does not, even with spaces
  // around it.
  const Case cases[] = {
      {"", false, 0, 0, "", true, A::taLeftJustify},
      {" Field=A,Color=red", false, 0, 0, "A", true, A::taLeftJustify},
      {" Field=A,TitleColor=1x", false, 0, 0, "A", true, A::taLeftJustify},
      {" Field=A,ID=x,Width=-5", true, 0, 0, "A", true, A::taLeftJustify},
      {"field=B;WIDTH= 7 ;id=3", true, 3, 7, "B", true, A::taLeftJustify},
      {" Field=C,Color=0", true, 0, 0, "C", true, A::taLeftJustify},
      {" Field=C,Color= -16777211 ", true, 0, 0, "C", false, A::taLeftJustify},
      {" Field=D,AlignMent=7", true, 0, 0, "D", true, A::taLeftJustify},
      {" Field=D,alignment=2,,junk,=,Width", true, 0, 0, "D", true, A::taCenter},
      {"Width=9", true, 0, 9, "", true, A::taLeftJustify},
  };
  for (const Case& c : cases) {
    const std::optional<TColumnRecord> r = ParseColumnRecord(QString::fromUtf8(c.record));
    ASSERT_EQ(r.has_value(), c.readable) << c.record;
    // An unreadable record has no fields to compare, so the remaining values of those cases are
    // placeholders.
    if (!r) continue;
    EXPECT_EQ(r->ID, c.id) << c.record;
    EXPECT_EQ(r->Width, c.width) << c.record;
    EXPECT_EQ(r->FieldName, QString::fromUtf8(c.field)) << c.record;
    EXPECT_EQ(r->IsColorDefault, c.color_default) << c.record;
    EXPECT_EQ(r->AlignMent, c.alignment) << c.record;
  }
}

// Yes/no parts read as true unless the text is empty or one of the listed refusals, in Russian or
// English and in mixed case. An unknown word such as "x" therefore means yes for Visible and
// ReadOnly, but not for Inserted.
TEST(GridLayoutRecord, YesNoAndInsertedReadings) {
  const struct {
    const char* text;
    bool yes;
  } cases[] = {{"1", true},     {"", false},    {"0", false},    {"-", false},  {"False", false},
               {"НЕТ", false},  {"нет", false}, {"ЛОЖЬ", false}, {"no", false}, {"None", false},
               {"NULL", false}, {"Да", true},   {"x", true}};
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // QString::arg replaces every %1 at once, so the same text reaches the three parts.
    const std::optional<TColumnRecord> r =
        ParseColumnRecord(QStringLiteral(" Field=A,Visible=%1,ReadOnly=%1,Inserted=%1").arg(text));
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->pVisible, c.yes) << c.text;
    EXPECT_EQ(r->ReadOnly, c.yes) << c.text;
    EXPECT_EQ(r->FInserted, text == u"1") << c.text;  // only "1" marks an added column
  }
}

// A font part that is missing stays an empty optional, while one that is present without a usable
// number is stored as 0. ApplyTo has to treat both as "leave the font alone", which the 9 point
// font at the end shows for the size.
TEST(GridLayoutRecord, AbsentFontPartsStayUnset) {
  const std::optional<TColumnRecord> r =
      ParseColumnRecord(QStringLiteral(" Field=A,Font_Size=x,TitleFont_Name= Arial "));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Font.Size, 0);  // present but no number
  EXPECT_FALSE(r->Font.Name);
  EXPECT_FALSE(r->Font.Bold);
  EXPECT_EQ(r->TitleFont.Name, QStringLiteral("Arial"));
  vcl::TFont font = PlainFont(9);
  r->Font.ApplyTo(font);
  EXPECT_EQ(font.font.pointSize(), 9) << "a size of 0 keeps the font's";
}

}  // namespace
}  // namespace tabulon::viewer
