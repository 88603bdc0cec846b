// The template fill: reading the package, filling its sheets into
// temporary files, and writing the result package beside the target before
// it replaces the target. Also new empty workbooks.
#include "platform/workbook/workbook_template.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "platform/rtl/replace_file.h"
#include "platform/workbook/workbook_package.h"
#include "platform/workbook/workbook_rows.h"
#include "platform/workbook/workbook_sheet.h"

namespace tabulon::workbook {
namespace {

// Fills a template package and rebuilds it around the filled sheets, and also makes new empty
// workbooks. Run loads the shared strings first, then takes each worksheet through TSheetFiller
// twice, Scan before Fill, into a temporary folder. Once the sheets are done it writes the result
// package in the template's entry order, putting in the filled sheets, patching the parts
// concerned with calculation and copying the rest. The entry index ties the two loops together.
// The target is replaced as the last step.
const QByteArray kSharedStringsPart = QByteArrayLiteral("xl/sharedStrings.xml");
const QByteArray kWorkbookPart = QByteArrayLiteral("xl/workbook.xml");
const QByteArray kCalcChainPart = QByteArrayLiteral("xl/calcChain.xml");
const QByteArray kContentTypesPart = QByteArrayLiteral("[Content_Types].xml");
const QByteArray kWorkbookRelsPart = QByteArrayLiteral("xl/_rels/workbook.xml.rels");

// The file name may hold no slash, so xl/worksheets/sheet1.xml matches while
// xl/worksheets/_rels/sheet1.xml.rels does not and is copied through.
bool IsSheetPart(const QByteArray& name) {
  static const QRegularExpression pattern(QStringLiteral("^xl/worksheets/[^/]+\\.xml$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(QString::fromUtf8(name)).hasMatch();
}

// The workbook recomputes every formula when opened: the fill moves
// formulas and drops their cached results.
QByteArray WithFullCalcOnLoad(QByteArray part) {
  const qsizetype calc = part.indexOf("<calcPr");
  if (calc >= 0) {
    const qsizetype end = part.indexOf('>', calc);
    if (end < 0) return part;
    // The search can run past the end of calcPr, so a hit beyond its closing bracket belongs to
    // other markup and counts as absent.
    const qsizetype at = part.indexOf("fullCalcOnLoad=", calc);
    if (at < 0 || at > end) {
      part.insert(calc + 7, " fullCalcOnLoad=\"1\"");
      return part;
    }
    // A template turning the recomputation off has it turned on.
    const qsizetype value = at + 16;
    // The attribute's name and equals sign take 15 bytes, so value stands just after the opening
    // quote and part[value - 1] is that quote, single or double. A missing closing quote gives -1
    // and an empty value gives value_end equal to value; both leave the part as it is.
    const qsizetype value_end = value < end ? part.indexOf(part[value - 1], value) : -1;
    if (value_end > value && value_end < end) part.replace(value, value_end - value, "1");
    return part;
  }
  if (!part.contains("<workbook")) return part;  // a prefixed workbook element: left as it is
  // The schema fixes the order of a workbook's children, and these are ones that follow calcPr, in
  // that order. The first found is therefore where the new element belongs; the closing tag serves
  // when there are none.
  static const char* const kAfterCalc[] = {
      "<oleSize",       "<customWorkbookViews", "<pivotCaches",       "<smartTagPr", "<smartTagTypes",
      "<webPublishing", "<fileRecoveryPr",      "<webPublishObjects", "<extLst",     "</workbook>"};
  for (const char* next : kAfterCalc) {
    const qsizetype at = part.indexOf(next);
    if (at >= 0) {
      part.insert(at, "<calcPr fullCalcOnLoad=\"1\"/>");
      return part;
    }
  }
  return part;
}

// The calculation chain is dropped with its references: it lists formula
// cells by their template places.
QByteArray WithoutCalcChain(const QByteArray& part, const QString& element) {
  static const QString kPattern = QStringLiteral("<%1\\b[^>]*calcChain\\.xml\"[^>]*/>");
  // The character classes exclude the closing bracket, so a match stays within one self-closed
  // element and its neighbours survive.
  const QRegularExpression pattern(kPattern.arg(element));
  return QString::fromUtf8(part).remove(pattern).toUtf8();
}

}  // namespace

void TTemplateReport::SetValue(const QString& name, const QVariant& value) { values_[name.toUpper()] = value; }

void TTemplateReport::AddTable(const QString& name, TWorkbookTable* table) {
  if (table == nullptr) {
    tables_.erase(name.toUpper());
  } else {
    tables_[name.toUpper()] = table;
  }
}

void TTemplateReport::ClearTables() { tables_.clear(); }

void TTemplateReport::Run(const QString& template_file, const QString& target_file) {
  TPackageReader reader(template_file);
  // The copy takes the built-in date without leaving it in values_, where a later Run would find a
  // stale day. A CURRENT_DATE set by the caller wins, as try_emplace does not overwrite.
  std::map<QString, QVariant> values = values_;
  values.try_emplace(QStringLiteral("CURRENT_DATE"), QDate::currentDate());
  const TTagSources sources{&values, &tables_, template_file};

  std::vector<QString> shared_strings;
  if (const int64_t index = reader.FindEntry(kSharedStringsPart); index >= 0) {
    shared_strings = ReadSharedStrings(reader.ReadEntry(index), template_file, kSharedStringsPart);
  }

  QTemporaryDir sheets_folder;
  if (!sheets_folder.isValid()) {
    throw vcl::EFileError(QStringLiteral("Не удалось создать временную папку: %1").arg(sheets_folder.errorString()));
  }
  const int64_t count = reader.EntryCount();
  std::map<int64_t, QString> filled;  // entry -> its filled sheet
  // One counter serves the whole workbook, so the reported progress carries on from sheet to
  // sheet.
  int64_t rows_written = 0;
  for (int64_t i = 0; i < count; ++i) {
    const QByteArray name = reader.EntryName(i);
    if (!IsSheetPart(name)) continue;
    TSheetFiller filler(sources, &shared_strings, QString::fromUtf8(name));
    // Each pass opens the entry anew, because both read the sheet from its start.
    filler.Scan(reader.OpenEntry(i).get());
    const QString local = sheets_folder.filePath(QStringLiteral("sheet%1.xml").arg(i));
    QFile out(local);
    if (!out.open(QIODevice::WriteOnly)) {
      throw vcl::EFileError(QStringLiteral("Не удалось создать файл %1: %2").arg(local, out.errorString()));
    }
    TChunkedFileOutput chunked(&out, local);
    filler.Fill(reader.OpenEntry(i).get(), &chunked, OnProgress, &rows_written);
    // Finish comes before flush, so that what the chunked output still holds reaches the file and
    // a full disk is reported here.
    chunked.Finish();
    if (!out.flush()) {
      throw vcl::EFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(local, out.errorString()));
    }
    out.close();
    filled[i] = local;
  }

  if (filled.empty()) {
    throw EWorkbookError(
        QStringLiteral("Файл %1 не является книгой в формате Office Open XML (.xlsx): в нём нет листов")
            .arg(template_file));
  }
  // Created only after the sheets are filled, so a bad tag or a failing table raises before there
  // is a file beside the target to remove.
  const QString written = vcl::CreateFileBeside(target_file);
  try {
    TPackageWriter writer(written);
    for (int64_t i = 0; i < count; ++i) {
      const QByteArray name = reader.EntryName(i);
      // The chain must go together with its content type and relationship, dropped below: a
      // reference left behind would name a part the package lacks.
      if (name.isEmpty() || name == kCalcChainPart) continue;
      if (const auto sheet = filled.find(i); sheet != filled.end()) {
        writer.AddFile(name, sheet->second);
      } else if (name == kWorkbookPart) {
        writer.AddBytes(name, WithFullCalcOnLoad(reader.ReadEntry(i)));
      } else if (name == kContentTypesPart) {
        writer.AddBytes(name, WithoutCalcChain(reader.ReadEntry(i), QStringLiteral("Override")));
      } else if (name == kWorkbookRelsPart) {
        writer.AddBytes(name, WithoutCalcChain(reader.ReadEntry(i), QStringLiteral("Relationship")));
      } else {
        writer.CopyEntry(reader, i, name);
      }
    }
    writer.Close();
    vcl::CommitReplacement(vcl::PrepareReplacement(written, target_file), target_file);
  } catch (...) {
    // The partial package is removed and the same exception goes on to the caller.
    QFile::remove(written);
    throw;
  }
}

void CreateEmptyWorkbook(const QString& file_name) {
  // libxlsxwriter opens the file only in workbook_close, so a missing folder is caught here, where
  // the message can name the cause.
  if (!QFileInfo(file_name).absoluteDir().exists()) {
    throw EWorkbookError(QStringLiteral("Не удалось создать книгу %1: папки нет").arg(file_name));
  }
  lxw_workbook* workbook = workbook_new(QFile::encodeName(file_name).constData());
  if (workbook == nullptr) {
    throw EWorkbookError(QStringLiteral("Не удалось создать книгу %1").arg(file_name));
  }
  if (workbook_add_worksheet(workbook, "Sheet1") == nullptr) {
    // workbook_close is also what frees the workbook, so this path needs it too.
    workbook_close(workbook);
    throw EWorkbookError(QStringLiteral("Не удалось создать книгу %1").arg(file_name));
  }
  // The workbook is freed whatever the result, so it must not be used after this call.
  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR) {
    throw EWorkbookError(
        QStringLiteral("Не удалось создать книгу %1: %2").arg(file_name, QString::fromUtf8(lxw_strerror(error))));
  }
}

}  // namespace tabulon::workbook
