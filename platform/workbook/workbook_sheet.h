// One worksheet of a template filled: a first pass finds the band rows
// (rows with a table's tags) and counts their records, a second streams
// the sheet from the template to the output with the tags replaced, the
// bands repeated and everything below shifted. Internal to the workbook
// library; the tables and values are the caller's and must outlive it.
#pragma once

#include <QIODevice>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/workbook/workbook_formula.h"
#include "platform/workbook/workbook_template.h"

namespace tabulon::workbook {

// What a template's tags can name, and the names for messages.
struct TTagSources {
  const std::map<QString, QVariant>* values = nullptr;         // upper-cased names
  const std::map<QString, TWorkbookTable*>* tables = nullptr;  // upper-cased names
  QString template_file;
};

class TSheetFiller {
 public:
  TSheetFiller(const TTagSources& sources, const std::vector<QString>* shared_strings, QString part_name);

  // The first pass: the band rows, their tables checked and counted.
  void Scan(QIODevice* sheet);
  // The second pass: the filled sheet written to `out`. `rows_written`
  // grows by the rows written, reported through `progress` now and then.
  void Fill(QIODevice* sheet, QIODevice* out, const TFillProgress& progress, int64_t* rows_written);

 private:
  struct TBandInfo {
    TWorkbookTable* table = nullptr;
    QString table_name;
  };
  TTagSources sources_;
  const std::vector<QString>* shared_strings_;
  QString part_name_;
  std::map<int64_t, TBandInfo> bands_;  // template row -> its table
  TRowMap map_;
};

}  // namespace tabulon::workbook
