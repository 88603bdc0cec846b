// Variant file names (cleaning, the file of a variant on disk and in the
// store, the variant of a file name) and the value kinds of the file.
#include <gtest/gtest.h>

#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_keys.h"
#include "reports/editor/variant_names.h"
#include "tests/reports/editor/variant_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

namespace k = variant_keys;

// Each character outside the allowed set becomes exactly one underscore, so the length never
// changes in these rows: "k}!" ends as "k__". Runs are not merged and nothing is trimmed. Two
// variants can therefore share one file name, as "a[1]" and "a_1_" both clean to "a_1_".
TEST(VariantNames, CleanVariantNameKeepsLettersDigitsAndNineteenOthers) {
  const struct {
    QString variant;
    QString expected;
  } cases[] = {
      {QStringLiteral("Short / A4"), QStringLiteral("Short _ A4")},
      {QStringLiteral("a[1]"), QStringLiteral("a_1_")},
      {QString::fromUtf8(kDefaultVariantName), QStringLiteral("- Вариант по умолчанию -")},
      {QStringLiteral(" `~@#№;$%^&()-_+=,."), QStringLiteral(" `~@#№;$%^&()-_+=,.")},
      {QStringLiteral("a*b?c:d\"e<f>g|h\\i'j{k}!"), QStringLiteral("a_b_c_d_e_f_g_h_i_j_k__")},
      {QStringLiteral("Ёж\tz\r\n"), QStringLiteral("Ёж_z__")},
      {QString(), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanVariantName(c.variant), c.expected) << c.variant.toStdString();
}

// The variant runs from the first opening bracket of the bare file name to a closing bracket that
// must end the name before its extension, so "Inv[a[b]].qrsa" gives "a[b]" and "Invoice[A4]x.qrsa"
// gives nothing. Brackets and dots in the folder do not count. Empty brackets give "-", which
// keeps them apart from a name without a variant.
TEST(VariantNames, ParseRepoFileNameTakesTheBracketedTail) {
  const struct {
    QString file_name;
    QString expected;
  } cases[] = {
      {QStringLiteral("/home/u/RepoEdit/Invoice[Short _ A4].qrsa"), QStringLiteral("Short _ A4")},
      {QStringLiteral("Invoice[].qrsa"), QStringLiteral("-")},
      {QStringLiteral("RepoEdit\\Invoice[a_1_].qrsa"), QStringLiteral("a_1_")},
      {QStringLiteral("Inv[a[b]].qrsa"), QStringLiteral("a[b]")},
      {QStringLiteral("Invoice[A4]"), QStringLiteral("A4")},
      {QStringLiteral("Invoice.qrsa"), QString()},
      {QStringLiteral("Invoice[A4]x.qrsa"), QString()},
      {QStringLiteral("/dir.with.dots[x]/Invoice.qrsa"), QString()},
      {QStringLiteral("Invoice].qrsa"), QString()},
  };
  // QString compares null and empty as equal, so an expected QString() accepts either.
  for (const auto& c : cases) EXPECT_EQ(ParseRepoFileName(c.file_name), c.expected) << c.file_name.toStdString();
}

// The steps are ordered: the store flag is tried first with no store alive, then again once one
// exists.
TEST(VariantNames, FileNameOnDiskAndInTheStore) {
  testing::TempVariantFolder folder;
  EXPECT_EQ(GetVariantFileName(QStringLiteral("Invoice"), QStringLiteral("Short / A4"), {}),
            folder.Path() + QStringLiteral("/RepoEdit/Invoice[Short _ A4].qrsa"));
  // The store flag without a store gives the disk name.
  EXPECT_EQ(GetVariantFileName(QStringLiteral("Invoice"), QStringLiteral("a[1]"), {.in_store = true}),
            folder.Path() + QStringLiteral("/RepoEdit/Invoice[a_1_].qrsa"));
  // The store is not passed to the call below, so its construction alone is what switches the same
  // arguments from the disk path to the relative name with a backslash.
  testing::TMemDBFiles store;
  EXPECT_EQ(GetVariantFileName(QStringLiteral("Invoice"), QStringLiteral("a[1]"), {.in_store = true}),
            QStringLiteral("RepoEdit\\Invoice[a_1_].qrsa"));
  EXPECT_EQ(GetVariantFileName(QStringLiteral("Invoice"), QStringLiteral("a"), {.in_store = false}),
            folder.Path() + QStringLiteral("/RepoEdit/Invoice[a].qrsa"));
}

// After trimming, a short list of spellings reads as false and other text reads as true, so "no"
// and "00" are true while an empty value is false.
TEST(VariantValues, BooleansIntegersAndText) {
  const struct {
    QString text;
    bool expected;
  } booleans[] = {{QString(), false},           {QStringLiteral(" 0 "), false},   {QStringLiteral("false"), false},
                  {QStringLiteral("F"), false}, {QStringLiteral(" .f. "), false}, {QStringLiteral("1"), true},
                  {QStringLiteral("T"), true},  {QStringLiteral("no"), true},     {QStringLiteral("00"), true}};
  for (const auto& c : booleans) EXPECT_EQ(k::ReadBoolValue(c.text), c.expected) << c.text.toStdString();

  // Text that is not a whole int gives 0 instead of a partial or clamped number: "1.5" does not
  // become 1, and 99999999999 is above 2147483647.
  const struct {
    QString text;
    int expected;
  } integers[] = {{QStringLiteral(" 12 "), 12},       {QString(), 0},
                  {QStringLiteral("abc"), 0},         {QStringLiteral("-16777201"), -16777201},
                  {QStringLiteral("99999999999"), 0}, {QStringLiteral("1.5"), 0}};
  for (const auto& c : integers) EXPECT_EQ(k::ReadIntValue(c.text), c.expected) << c.text.toStdString();

  // A CR LF pair counts as one break, a lone CR or LF as one each, so "\n\r" makes two markers.
  // Reading always yields CR LF, which is why read_back differs from text in the mixed rows.
  const struct {
    QString text;
    QString written;
    QString read_back;
  } texts[] = {
      {QStringLiteral("line one\r\nline two"), QStringLiteral("line one<ENTERSEPARATOR>line two"),
       QStringLiteral("line one\r\nline two")},
      {QStringLiteral("a\nb\rc"), QStringLiteral("a<ENTERSEPARATOR>b<ENTERSEPARATOR>c"), QStringLiteral("a\r\nb\r\nc")},
      {QStringLiteral("\n\r"), QStringLiteral("<ENTERSEPARATOR><ENTERSEPARATOR>"), QStringLiteral("\r\n\r\n")},
      {QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("plain")},
  };
  for (const auto& c : texts) {
    EXPECT_EQ(k::TextValue(c.text), c.written);
    EXPECT_EQ(k::ReadTextValue(k::TextValue(c.text)), c.read_back);
  }
  // The marker is recognised whatever its letter case.
  EXPECT_EQ(k::ReadTextValue(QStringLiteral("x<enterSeparator>y")), QStringLiteral("x\r\ny"));
}

TEST(VariantValues, DecimalsReadBackOnlyWithTheirSeparator) {
  const vcl::TNumberSettings comma{u',', QChar(0xA0)};
  const vcl::TNumberSettings point{u'.', u','};
  // The separator settings outlive the call and are shared by the read and write functions, so the
  // previous ones are kept here and put back at the end.
  const vcl::TNumberSettings saved = k::SetVariantNumberSettings(comma);
  EXPECT_EQ(k::DecimalValue(0.5), QStringLiteral("0,5"));
  // Fifteen significant digits are written.
  EXPECT_EQ(k::DecimalValue(1.0 / 3.0), QStringLiteral("0,333333333333333"));
  EXPECT_EQ(k::DecimalValue(10), QStringLiteral("10"));
  // A number with the other separator reads as 0, not as its whole part and not as an error. The
  // words INF and NAN give 0 too.
  const struct {
    QString text;
    vcl::TNumberSettings read_with;
    double expected;
  } cases[] = {
      {QStringLiteral("0,5"), comma, 0.5},
      {QStringLiteral("0,5"), point, 0},
      {QStringLiteral("0.5"), point, 0.5},
      {QStringLiteral("0.5"), comma, 0},
      {QStringLiteral(" -2,25 "), comma, -2.25},
      {QStringLiteral("1,5E20"), comma, 1.5e20},
      {QString(), comma, 0},
      {QStringLiteral("x"), comma, 0},
      {QStringLiteral("INF"), comma, 0},
      {QStringLiteral("NAN"), comma, 0},
      {QStringLiteral("1,5,5"), comma, 0},
      {QStringLiteral("+3"), comma, 3},
  };
  for (const auto& c : cases) {
    (void)k::SetVariantNumberSettings(c.read_with);
    EXPECT_EQ(k::ReadDecimalValue(c.text), c.expected)
        << c.text.toStdString() << " with " << c.read_with.decimal_separator.toLatin1();
  }
  (void)k::SetVariantNumberSettings(saved);
  EXPECT_EQ(k::VariantNumberSettings().decimal_separator, vcl::DefaultNumberSettings().decimal_separator);
}

// The rows fit size * 96 / 72 rounded to the nearest pixel and negated: 8 gives 10.67, so -11.
TEST(VariantValues, FontHeightOfSize) {
  const struct {
    int size;
    int height;
  } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {72, -96}};
  for (const auto& c : cases) {
    EXPECT_EQ(k::FontHeightOfSize(c.size), c.height) << c.size;
    // Rounding shifts the height by at most a third of a pixel, a quarter of a point, so whole
    // sizes return unchanged: 14 to -19, then 14.25 to 14.
    EXPECT_EQ(k::FontSizeOfHeight(c.height), c.size) << c.size;
  }
  EXPECT_EQ(k::FontSizeOfHeight(16), 12) << "a positive height is taken as pixels too";
}

}  // namespace
}  // namespace tabulon::reports
