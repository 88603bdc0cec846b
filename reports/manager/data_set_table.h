// TDataSetTable: a dataset read by the workbook template fill as a table:
// its fields by name, its records from the first to the end, each value as
// a cell value of the field's type.
// Ownership: the dataset is the caller's and must outlive the table; the
// table moves the dataset's cursor and leaves it at the end. GUI thread.
#pragma once

#include <QStringList>
#include <QVariant>

#include "platform/workbook/workbook_template.h"

namespace tabulon::db {
class TDataSet;
class TField;
}  // namespace tabulon::db

namespace tabulon::reports {

// A field's current value as a cell value: null for a blank value, 64-bit
// integers for whole numbers, double for the other numbers, bool, QDate for
// dates, QDateTime for dates with a time, text for times and strings; null
// for binary and structured fields, which have no cell form.
[[nodiscard]] QVariant FieldCellValue(const db::TField& field);

// A caller's variant as a cell value: the types a cell takes pass as they
// are (unsigned integers beyond the signed range as double), a time and
// anything else as its text.
[[nodiscard]] QVariant VariantCellValue(const QVariant& value);

class TDataSetTable : public workbook::TWorkbookTable {
 public:
  explicit TDataSetTable(db::TDataSet& data_set) : data_set_(data_set) {}

  // The names of the dataset's fields, in field order.
  [[nodiscard]] QStringList FieldNames() const override;
  // A closed dataset reads as a table without rows.
  void First() override;
  [[nodiscard]] bool Eof() const override;
  void Next() override;
  [[nodiscard]] QVariant Value(int field) const override;

 private:
  db::TDataSet& data_set_;
};

}  // namespace tabulon::reports
