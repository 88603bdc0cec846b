// SaveDataSetToExcel: both ways turn the data into tab-separated text with
// the text writer and import it into a workbook. The automation way drives
// the "Excel.Application" stand-in step by step, each step's failure
// marked with its name; the model way fills xls::TXlsFile directly.
#include "viewer/export/excel_export.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <exception>
#include <memory>
#include <vector>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/office/document_opener.h"
#include "platform/office/excel_application.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/xls/xls_file.h"
#include "services/core/unique_folder.h"
#include "services/core/user_texts.h"
#include "viewer/export/data_set_walk.h"
#include "viewer/export/save_table.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {
namespace {

using db::TFieldType;

constexpr int kTextSavingToExcel = 64400;  // "Сохранение в Excel"
constexpr int kTextOpenedFrom = 64431;     // "открыта из "

// The number formats of a column per field type, one table per way.
enum class TFormatWay : uint8_t { Automation, Model };

QString ColumnNumberFormat(TFieldType type, TFormatWay way) {
  const bool model = way == TFormatWay::Model;
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideString: return QStringLiteral("@");
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return QStringLiteral("0");
    case TFieldType::ftCurrency: return QStringLiteral("#0.00");
    case TFieldType::ftFloat: return model ? QStringLiteral("#.###") : QString();
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: return model ? QStringLiteral("dd/mm/yyyy") : QString();
    case TFieldType::ftTime: return model ? QStringLiteral("HH:MM:SS") : QString();
    default: return {};
  }
}

// String columns are imported as text, so "007" and long digit strings
// stay as they are; the rest is read as numbers and dates where it can be.
xls::TColumnImportKind ImportKind(const db::TField* field) {
  if (field == nullptr) return xls::TColumnImportKind::General;
  switch (field->DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideString: return xls::TColumnImportKind::Text;
    default: return xls::TColumnImportKind::General;
  }
}

// The field of each output column: by the field-name part of its entry,
// or, without a column list, the dataset's field at that position; null
// where an entry names no field. The dataset is open.
std::vector<const db::TField*> OutputFields(db::TDataSet& data_set, const vcl::TStringList* columns) {
  std::vector<const db::TField*> fields;
  if (columns == nullptr) {
    for (int i = 0; i < data_set.Fields().Count(); ++i) fields.push_back(data_set.Fields()[i]);
    return fields;
  }
  fields.reserve(static_cast<size_t>(columns->Count()));
  for (int i = 0; i < columns->Count(); ++i) {
    const QString name = GetFieldSpecPart(columns->Strings(i), true);
    fields.push_back(name.isEmpty() ? nullptr : data_set.FindField(name));
  }
  return fields;
}

std::vector<xls::TColumnImportKind> ImportKinds(const std::vector<const db::TField*>& fields) {
  std::vector<xls::TColumnImportKind> kinds;
  kinds.reserve(fields.size());
  for (const db::TField* field : fields) kinds.push_back(ImportKind(field));
  return kinds;
}

// Runs `step`; its error goes on with CR and `mark` added to its text.
template <typename Step>
void Marked(const QString& mark, Step&& step) {
  try {
    step();
  } catch (const vcl::EAbort&) {
    throw;
  } catch (const vcl::EFileError& error) {
    throw vcl::EFileError(error.Message() + QLatin1Char('\r') + mark);
  } catch (const vcl::Exception& error) {
    throw vcl::Exception(error.Message() + QLatin1Char('\r') + mark);
  } catch (const std::exception& error) {
    throw vcl::Exception(QString::fromUtf8(error.what()) + QLatin1Char('\r') + mark);
  }
}

// An automation step: marked with its member path in brackets.
template <typename Step>
void AutomationStep(const char* path, Step&& step) {
  Marked(QLatin1Char('(') + QLatin1String(path) + QLatin1Char(')'), std::forward<Step>(step));
}

void Progress(TWriteProgress* progress, int percent) {
  if (progress != nullptr) progress->SetProgress(percent);
}

void ShowStart(TWriteProgress* progress, int percent) {
  if (progress == nullptr) return;
  progress->SetText(services::LoadUserText(kTextSavingToExcel));
  progress->ShowProgress();
  if (percent > 0) progress->SetProgress(percent);
}

QString Unquoted(const QString& name) {
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
    return name.mid(1, name.size() - 2);
  return name;
}

// The temporary text of the automation way: the temporary folder, the
// target's name with ".TXT" for its extension.
QString TemporaryTextName(const QString& target) {
  return services::GetTempFolder() + QFileInfo(target).completeBaseName() + QStringLiteral(".TXT");
}

// Step 13 of the automation way: Excel shown (also after an error, so the
// user sees where it stopped) or closed. A failure here is marked as any
// step's and also leaves Excel shown; after an earlier error the first
// error is the one reported.
void FinishExcel(office::TExcelApplication& excel, bool show, bool after_error) {
  std::exception_ptr first;
  bool failed = after_error;
  auto run = [&](const char* path, auto&& step) {
    try {
      AutomationStep(path, step);
    } catch (const vcl::Exception&) {
      if (!failed) first = std::current_exception();
      failed = true;
    }
  };
  run("ExcelApp.ScreenUpdating", [&] { excel.SetScreenUpdating(true); });
  if (!show && !failed) {
    run("ExcelApp.ActiveWorkbook.Close", [&] { excel.ActiveWorkbook().Close(false); });
    if (!failed) run("excelapp.quit", [&] { excel.Quit(); });
  }
  if (show || failed) run("ExcelApp.visible", [&] { excel.SetVisible(true); });
  if (first) std::rethrow_exception(first);
}

// The temporary file goes on every path.
class TRemoveFileGuard {
 public:
  explicit TRemoveFileGuard(QString file) : file_(std::move(file)) {}
  ~TRemoveFileGuard() { QFile::remove(file_); }
  TRemoveFileGuard(const TRemoveFileGuard&) = delete;
  TRemoveFileGuard& operator=(const TRemoveFileGuard&) = delete;

 private:
  QString file_;
};

void SaveThroughExcel(const QString& target, db::TDataSet& data_set, const vcl::TStringList* columns,
                      TWriteProgress* progress, const TExcelExportOptions& options) {
  const QString text_file = TemporaryTextName(target);
  TTextWriteOptions text_options;
  text_options.skip_empty = options.skip_empty;
  text_options.delimiter = QStringLiteral("\t");
  SaveDataSetToTextFile(text_file, data_set, columns, text_options);
  const TRemoveFileGuard remove_text(text_file);
  if (!QFileInfo::exists(text_file)) return;

  office::TExcelApplication excel;
  try {
    AutomationStep("ExcelApp.ScreenUpdating", [&] { excel.SetScreenUpdating(false); });
    AutomationStep("ExcelApp.visible", [&] { excel.SetVisible(false); });
    AutomationStep("ExcelApp.Caption", [&] {
      excel.SetCaption(excel.Caption() + QLatin1Char('(') + services::LoadUserText(kTextOpenedFrom) + QLatin1Char(' ') +
                       QCoreApplication::applicationFilePath() + QLatin1Char(')'));
    });
    // Open for the steps; the dataset's open state is back before Excel is
    // shown or closed.
    const TDataSetWalkGuard walk(data_set);
    ShowStart(progress, 0);
    const std::vector<const db::TField*> fields = OutputFields(data_set, columns);

    AutomationStep("ExcelApp.Workbooks.OpenText", [&] {
      office::TOpenTextArgs args;
      args.origin = office::kXlWindows;
      args.start_row = 1;
      args.data_type = office::kXlDelimited;
      args.text_qualifier = office::kXlTextQualifierDoubleQuote;
      args.tab = true;
      args.field_info = ImportKinds(fields);
      excel.Workbooks().OpenText(text_file, args);
    });
    Progress(progress, 30);
    AutomationStep("ExcelApp.Range[A2,A2].Select",
                   [&] { excel.Range(QStringLiteral("A2"), QStringLiteral("A2")).Select(); });
    AutomationStep("ExcelApp.ActiveWindow.FreezePanes", [&] { excel.ActiveWindow().SetFreezePanes(true); });
    Progress(progress, 40);
    AutomationStep("ExcelApp.Range[A1,A1].Select",
                   [&] { excel.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select(); });
    AutomationStep("ExcelApp.activecell.EntireRow.Font.bold",
                   [&] { excel.ActiveCell().EntireRow().Font().SetBold(true); });
    Progress(progress, 50);
    AutomationStep("ExcelApp.Cells.ShrinkToFit", [&] { excel.Cells().SetShrinkToFit(true); });
    Progress(progress, 65);
    AutomationStep("ExcelApp.Columns.AutoFit", [&] { excel.Columns().AutoFit(); });
    Progress(progress, 80);

    AutomationStep("ExcelApp.Range[A1,A1].Select",
                   [&] { excel.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select(); });
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i] == nullptr) continue;
      const QString format = ColumnNumberFormat(fields[i]->DataType(), TFormatWay::Automation);
      if (format.isEmpty()) continue;
      try {
        excel.ActiveCell().Offset(0, static_cast<int>(i)).EntireColumn().SetNumberFormat(format);
      } catch (const vcl::Exception&) {
        // A column that cannot take its format keeps the general one.
      }
    }
    AutomationStep("ExcelApp.Range[A1,A1].Select",
                   [&] { excel.Range(QStringLiteral("A1"), QStringLiteral("A1")).Select(); });
    Progress(progress, 90);
    // The save replaces the target only when it is complete, so an older
    // target is not deleted first.
    AutomationStep("ExcelApp.ActiveWorkbook.SaveAs",
                   [&] { excel.ActiveWorkbook().SaveAs(target, office::kXlWorkbookNormal, office::kXlNoChange); });
    Progress(progress, 100);
  } catch (...) {
    FinishExcel(excel, options.show_result, true);
    throw;
  }
  FinishExcel(excel, options.show_result, false);
}

void SaveThroughModel(const QString& target, db::TDataSet& data_set, const vcl::TStringList* columns,
                      TWriteProgress* progress, const TExcelExportOptions& options) {
  // The text goes to a temporary file rather than memory, which the
  // workbook reads again when it saves: memory stays the same for any
  // number of rows. The file goes with the workbook.
  auto text = std::make_unique<QTemporaryFile>(services::GetTempFolder() + QStringLiteral("tabulon-xls-XXXXXX.txt"));
  if (!text->open())
    throw vcl::EFileError(QStringLiteral("Cannot create a temporary file. %1").arg(text->errorString()));
  TTextWriteOptions text_options;
  text_options.skip_empty = options.skip_empty;
  text_options.delimiter = QStringLiteral("\t");
  WriteDataSetAsText(*text, data_set, columns, text_options);
  if (!text->flush() || !text->seek(0))
    throw vcl::EFileError(QStringLiteral("Cannot write a temporary file. %1").arg(text->errorString()));

  const TDataSetWalkGuard walk(data_set);
  const std::vector<const db::TField*> fields = OutputFields(data_set, columns);
  const int count = static_cast<int>(fields.size());
  ShowStart(progress, 25);

  xls::TXlsFile book;
  Marked(QStringLiteral("Open"), [&] {
    xls::TTextImportOptions import;
    import.delimiter = u'\t';
    import.first_row = 1;
    import.first_column = 1;
    import.kinds = ImportKinds(fields);
    import.encoding = xls::TTextEncoding::Ansi;
    import.honour_bom = true;
    book.OpenText(std::move(text), import);
  });
  Progress(progress, 50);

  const xls::TCellFormat base = book.Formats()[0];
  auto format_index = [&](const QString& number_format) {
    xls::TCellFormat format = base;
    format.number_format = number_format;
    return book.AddFormat(format);
  };

  Marked(QStringLiteral("(ImportXLS.FreezePanes)"), [&] { book.FreezePanes(2, 1); });
  Progress(progress, 60);
  for (int i = 0; i < count; ++i) {
    Progress(progress, i * 20 / count + 60);
    if (fields[static_cast<size_t>(i)] == nullptr) continue;
    const QString number_format = ColumnNumberFormat(fields[static_cast<size_t>(i)]->DataType(), TFormatWay::Model);
    if (number_format.isEmpty()) continue;
    try {
      book.SetColFormat(i + 1, format_index(number_format));
    } catch (const vcl::Exception&) {
      // A column that cannot take its format keeps the general one.
    }
  }
  Progress(progress, 80);
  xls::TCellFormat bold = base;
  bold.font.bold = true;
  book.SetRowFormat(1, book.AddFormat(bold));
  for (int c = 1; c <= count; ++c) {
    book.AutofitCol(c, true, 1.1);
    Progress(progress, (c * 15 - 15) / count + 80);
  }
  Progress(progress, 95);
  // The model writes beside the target and renames over it: an older
  // target survives a failed save.
  Marked(QStringLiteral("(SaveAs)"), [&] { book.Save(target); });
  if (options.show_result) office::OpenDocument(target);
  Progress(progress, 100);
}

}  // namespace

void SaveDataSetToExcel(const QString& file_name, db::TDataSet& data_set, const vcl::TStringList* columns,
                        TWriteProgress* progress, const TExcelExportOptions& options) {
  const QString target = Unquoted(file_name);
  if (options.use_ole) SaveThroughExcel(target, data_set, columns, progress, options);
  else SaveThroughModel(target, data_set, columns, progress, options);
}

}  // namespace tabulon::viewer
