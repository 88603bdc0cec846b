// Masks of report elements: results and field values through the number
// and date-time masks, the texts without a mask, and null values.
#include <gtest/gtest.h>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/report/qr_format.h"
#include "platform/rtl/date_time.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

// Turns expression results and dataset fields into printed text and compares them with expected
// strings, row by row from tables of value, mask and text. The expected strings use a comma as
// decimal sign and a no-break space between thousands, so the tests hold only while those
// separators are in effect. The field test first builds a dataset with one row, because
// FormatFieldValue takes the field and not a bare value.
const QString kNbsp(QChar(0x00A0));

// Sections split by semicolons serve positive, negative and zero values: -0.125 takes (0.00),
// loses its minus sign and rounds to (0,13), while 0 takes the quoted dash. Booleans, strings and
// errors ignore a numeric mask.
TEST(FormatTest, ResultsThroughMasks) {
  const struct {
    TQREvResult result;
    const char* mask;
    QString expected;
  } cases[] = {
      {TQREvResult::Int(-5), "", QStringLiteral("-5")},
      {TQREvResult::Double(2.5), "", QStringLiteral("2,5")},
      {TQREvResult::Double(1.0 / 3), "", QStringLiteral("0,333333333333333")},
      {TQREvResult::Bool(true), "", QStringLiteral("True")},
      {TQREvResult::Bool(false), "0.00", QStringLiteral("False")},
      {TQREvResult::String(QStringLiteral("abc")), "0.00", QStringLiteral("abc")},
      {TQREvResult::Error(QStringLiteral("Division by zero")), "0.00", QStringLiteral("Division by zero")},
      {TQREvResult::Int(1234567), "#,##0", QStringLiteral("1") + kNbsp + "234" + kNbsp + "567"},
      {TQREvResult::Int(3), "0.00", QStringLiteral("3,00")},
      {TQREvResult::Double(-0.125), "0.00;(0.00)", QStringLiteral("(0,13)")},
      {TQREvResult::Double(0), "0.00;;'—'", QStringLiteral("—")},
  };
  // The masks are read as UTF-8 because the last one holds a dash outside ASCII.
  for (const auto& c : cases) EXPECT_EQ(FormatResult(c.result, QString::fromUtf8(c.mask)), c.expected) << c.mask;
}

TEST(FormatTest, FieldValuesByTheirType) {
  db::RegisterEngineEntry(&DllGetClassObject);
  db::TClientDataSet ds;
  using db::TFieldType;
  ds.FieldDefs().Add(QStringLiteral("DAY"), TFieldType::ftDateTime);
  ds.FieldDefs().Add(QStringLiteral("AMOUNT"), TFieldType::ftFloat);
  ds.FieldDefs().Add(QStringLiteral("QTY"), TFieldType::ftInteger);
  ds.FieldDefs().Add(QStringLiteral("NAME"), TFieldType::ftString, 10);
  ds.FieldDefs().Add(QStringLiteral("EMPTY"), TFieldType::ftFloat);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("DAY")).SetAsDateTime(vcl::EncodeDateTime(2024, 2, 1, 9, 5));
  ds.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(1234.5);
  ds.FieldByName(QStringLiteral("QTY")).SetAsInteger(7);
  ds.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Иван"));
  // EMPTY was given no value, so it is posted as null and must print as nothing, even with the
  // mask 0.00.
  ds.Post();
  const struct {
    const char* field;
    const char* mask;
    QString expected;
  } cases[] = {
      {"DAY", "dd.mm.yyyy hh:nn", QStringLiteral("01.02.2024 09:05")},
      {"DAY", "yyyy", QStringLiteral("2024")},
      {"DAY", "", QStringLiteral("01.02.2024 9:05:00")},
      {"AMOUNT", "#,##0.00", QStringLiteral("1") + kNbsp + "234,50"},
      {"AMOUNT", "", QStringLiteral("1234,5")},
      {"QTY", "000", QStringLiteral("007")},
      {"NAME", "0.00", QStringLiteral("Иван")},
      {"EMPTY", "0.00", QString()},
      {"EMPTY", "", QString()},
  };
  for (const auto& c : cases) {
    const db::TField& field = ds.FieldByName(QString::fromLatin1(c.field));
    // A null QString equals an empty one, so the EMPTY rows accept either.
    EXPECT_EQ(FormatFieldValue(field, QString::fromUtf8(c.mask)), c.expected) << c.field << " " << c.mask;
  }
}

}  // namespace
}  // namespace tabulon::report
