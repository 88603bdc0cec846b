// Fuzzes the workbook template fill: an input starting with "PK" is the
// template file itself; any other input is the worksheet of a small fixed
// package, with the shared strings after a NUL byte when there is one. The
// template is filled with two values and a two-row table. Errors are
// fine; a crash, a leak, or a fill that succeeds yet writes a package that
// cannot be opened again is not.
#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/workbook/workbook_package.h"
#include "platform/workbook/workbook_template.h"

namespace {

using tabulon::workbook::TWorkbookTable;

class TTwoRows : public TWorkbookTable {
 public:
  [[nodiscard]] QStringList FieldNames() const override { return {QStringLiteral("Name"), QStringLiteral("Qty")}; }
  void First() override { at_ = 0; }
  [[nodiscard]] bool Eof() const override { return at_ >= 2; }
  void Next() override { ++at_; }
  [[nodiscard]] QVariant Value(int field) const override {
    return field == 0 ? QVariant(QStringLiteral("строка %1").arg(at_)) : QVariant(at_ * 1.5);
  }

 private:
  int at_ = 0;
};

void Add(zip_t* archive, const char* name, const QByteArray& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
  if (source == nullptr || zip_file_add(archive, name, source, 0) < 0) std::abort();
}

// A package around the sheet (and shared strings) bytes; every part's bytes
// live until the package is closed.
void WritePackage(const QString& file, const QByteArray& sheet, const QByteArray* strings) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) std::abort();
  const QByteArray types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"x\"/></Types>";
  const QByteArray rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId3\" Type=\"x\" Target=\"calcChain.xml\"/></Relationships>";
  const QByteArray book =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>";
  Add(archive, "[Content_Types].xml", types);
  Add(archive, "xl/workbook.xml", book);
  Add(archive, "xl/_rels/workbook.xml.rels", rels);
  const QByteArray chain = "<calcChain/>";
  Add(archive, "xl/calcChain.xml", chain);
  Add(archive, "xl/worksheets/sheet1.xml", sheet);
  if (strings != nullptr) Add(archive, "xl/sharedStrings.xml", *strings);
  if (zip_close(archive) < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString template_file = dir.filePath(QStringLiteral("template.xlsx"));
  const QString target = dir.filePath(QStringLiteral("out.xlsx"));
  QFile::remove(target);
  if (input.startsWith("PK")) {
    QFile file(template_file);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) std::abort();
  } else {
    const qsizetype nul = input.indexOf('\0');
    const QByteArray strings = nul < 0 ? QByteArray() : input.mid(nul + 1);
    WritePackage(template_file, nul < 0 ? input : input.left(nul), nul < 0 ? nullptr : &strings);
  }
  TTwoRows table;
  tabulon::workbook::TTemplateReport report;
  report.SetValue(QStringLiteral("Title"), QStringLiteral("Отчёт"));
  report.SetValue(QStringLiteral("Day"), QDate(2024, 1, 31));
  report.AddTable(QStringLiteral("Dataset"), &table);
  try {
    report.Run(template_file, target);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    const tabulon::workbook::TPackageReader written(target);
    if (written.EntryCount() <= 0) std::abort();
  } catch (const std::exception&) {
    std::abort();
  }
  return 0;
}
