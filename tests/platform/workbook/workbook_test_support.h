// Test support for the workbook templates: a table over rows in memory,
// templates written as zip packages part by part, and filled workbooks
// read back by python openpyxl.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <ostream>
#include <vector>

#include "platform/workbook/workbook_template.h"

namespace tabulon::testing {

// Rows in memory read as a report table.
class TVectorTable : public workbook::TWorkbookTable {
 public:
  TVectorTable(QStringList fields, std::vector<std::vector<QVariant>> rows)
      : fields_(std::move(fields)), rows_(std::move(rows)) {}
  [[nodiscard]] QStringList FieldNames() const override { return fields_; }
  void First() override { at_ = 0; }
  [[nodiscard]] bool Eof() const override { return at_ >= rows_.size(); }
  void Next() override { ++at_; }
  [[nodiscard]] QVariant Value(int field) const override { return rows_[at_][static_cast<size_t>(field)]; }

 private:
  QStringList fields_;
  std::vector<std::vector<QVariant>> rows_;
  size_t at_ = 0;
};

// The parts of a one-sheet workbook around `sheet_xml` (the worksheet's
// <sheetData> and what follows it, inside the <worksheet> element);
// `shared_strings` become the shared-strings part when not empty, and a
// calculation chain is listed when asked.
struct TPackageOptions {
  std::vector<QString> shared_strings;
  bool calc_chain = false;
};
[[nodiscard]] std::map<QByteArray, QByteArray> OneSheetPackage(const QString& sheet_xml,
                                                               const TPackageOptions& options);
void WritePackage(const QString& file, const std::map<QByteArray, QByteArray>& parts);
[[nodiscard]] QByteArray ReadPart(const QString& file, const QByteArray& part);
// Adds to the package `file` a part of `size` bytes, `head` and then
// `fill`, packed as it is generated (a small entry that unpacks to a large
// part).
void AddLargePart(const QString& file, const QByteArray& part, int64_t size, const QByteArray& head, char fill);

// What openpyxl reads: {"sheets": [{"name", "cells": {"A1": value},
// "merged", "cf", "dv", "max_row"}]}; an "error" member when it failed.
[[nodiscard]] QJsonObject ReadBack(const QString& file);

}  // namespace tabulon::testing

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
void PrintTo(const QJsonValue& value, std::ostream* out);
QT_END_NAMESPACE

namespace tabulon::testing {}  // namespace tabulon::testing
