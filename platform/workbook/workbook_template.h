// TTemplateReport: fills a workbook template (an OOXML package, whatever
// its file's extension says) with named values and row-by-row tables and
// writes the result; the tags are described in README.md. The sheets are
// streamed: the fill holds one row of a table at a time, never the rows.
// CreateEmptyWorkbook makes a new workbook with one sheet.
// Ownership: tables are the caller's and must live until Run returns.
// One report at a time per object; GUI or worker thread alike.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

#include "platform/rtl/exceptions.h"

namespace tabulon::workbook {

// A template or target that cannot be used: the message says which file
// and why (a binary workbook, a damaged package, a tag naming no table).
class EWorkbookError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

// A table the report reads from its first row to its end. Values are
// null, bool, integers, double, QString, QDate or QDateTime.
class TWorkbookTable {
 public:
  virtual ~TWorkbookTable() = default;
  [[nodiscard]] virtual QStringList FieldNames() const = 0;
  virtual void First() = 0;
  [[nodiscard]] virtual bool Eof() const = 0;
  virtual void Next() = 0;
  [[nodiscard]] virtual QVariant Value(int field) const = 0;
};

// Called now and then while rows are written, with the rows written so far.
using TFillProgress = std::function<void(int64_t rows)>;

class TTemplateReport {
 public:
  // A named value (`<#Name>`); names are matched without regard to letter
  // case, a later value replacing an earlier one.
  void SetValue(const QString& name, const QVariant& value);
  // A table (`<#Name.Field>`); null removes it.
  void AddTable(const QString& name, TWorkbookTable* table);
  void ClearTables();
  TFillProgress OnProgress;

  // Fills `template_file` into `target_file`. The result is written to a
  // temporary file beside the target and renamed over it on success, so a
  // failed fill leaves the previous target as it was (the template may be
  // the target). A binary (OLE2) workbook is refused. Raises
  // EWorkbookError, vcl::EFileError for file errors.
  void Run(const QString& template_file, const QString& target_file);

 private:
  std::map<QString, QVariant> values_;         // upper-cased name -> value
  std::map<QString, TWorkbookTable*> tables_;  // upper-cased name -> table
};

// Writes a new workbook with one empty sheet ("Sheet1") to `file_name`.
// Raises EWorkbookError when it cannot be written.
void CreateEmptyWorkbook(const QString& file_name);

}  // namespace tabulon::workbook
