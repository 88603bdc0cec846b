// Every export extension through ExportReport on a report of three pages,
// each file read back with a reader of its type: pdftotext, the Python
// readers of workbooks, OpenDocument, word documents and dBase tables,
// unzip and the slide count, xmllint, Qt's image readers, ghostscript for
// PostScript (the pages it makes counted) and a walk of the EMF records.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include "platform/frx/frx_report.h"
#include "tests/reports/fr3/fr3_fixture.h"

namespace tabulon::reports {
namespace {

// Runs a program; its standard output, or nothing when it failed.
std::optional<QString> RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text a Python reader finds in `file` (cells, paragraphs, records).
std::optional<QString> PythonText(const char* reader, const QString& file) {
  static const std::map<QString, QString> scripts = {
      {QStringLiteral("openpyxl"),
       QStringLiteral("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                      "print('\\n'.join(str(c.value) for ws in wb for r in ws.iter_rows() for c in r "
                      "if c.value is not None))")},
      {QStringLiteral("xlrd"),
       QStringLiteral("import xlrd,sys\nb=xlrd.open_workbook(sys.argv[1])\n"
                      "print('\\n'.join(str(s.cell_value(r,c)) for s in b.sheets() for r in range(s.nrows) "
                      "for c in range(s.ncols)))")},
      {QStringLiteral("odf"),
       QStringLiteral("import sys\nfrom odf.opendocument import load\nfrom odf import teletype,text\n"
                      "d=load(sys.argv[1])\nprint('\\n'.join(teletype.extractText(p) for p in "
                      "d.getElementsByType(text.P)))")},
      {QStringLiteral("docx"),
       QStringLiteral("import docx,sys\nd=docx.Document(sys.argv[1])\nt=[p.text for p in d.paragraphs]\n"
                      "t+=[c.text for tb in d.tables for r in tb.rows for c in r.cells]\nprint('\\n'.join(t))")},
      {QStringLiteral("dbfread"),
       QStringLiteral("import dbfread,sys\nprint('\\n'.join(str(v) for r in dbfread.DBF(sys.argv[1]) "
                      "for v in r.values()))")},
  };
  return RunProgram(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), scripts.at(QString::fromLatin1(reader)), file});
}

// The record types of an EMF file, or nothing when its records do not
// walk from the header to the end-of-file record.
std::optional<std::vector<uint32_t>> EmfRecords(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  std::vector<uint32_t> types;
  qsizetype at = 0;
  while (at + 8 <= bytes.size()) {
    const uint32_t type = qFromLittleEndian<uint32_t>(bytes.constData() + at);
    const uint32_t size = qFromLittleEndian<uint32_t>(bytes.constData() + at + 4);
    if (size < 8 || size % 4 != 0 || static_cast<qsizetype>(size) > bytes.size() - at) return std::nullopt;
    types.push_back(type);
    at += size;
    if (type == 14) break;  // EMR_EOF
  }
  if (types.empty() || types.front() != 1 || types.back() != 14 || at != bytes.size()) return std::nullopt;
  return types;
}

class ExportTest : public Fr3Test {
 protected:
  // Three orders, a page each.
  QString ThreePageReport() {
    frx::TfrxReportModel model = OrdersModel();
    model.Pages[0].Bands[1].StartNewPage = true;
    front_end_->DataSet = &Orders();
    return WriteReport(QStringLiteral("Invoice[Pages].FR3"), model);
  }
};

TEST_F(ExportTest, EveryExtensionWritesAReadableFile) {
  const QString report = ThreePageReport();
  enum class Check { kPdf, kPython, kSlides, kXml, kImage, kPs, kEmf, kText, kZpl, kRtf };
  const struct {
    const char* ext;
    Check check;
    const char* reader;  // for kPython
  } cases[] = {
      {"PDF", Check::kPdf, nullptr},      {"XLSX", Check::kPython, "openpyxl"}, {"XLS", Check::kPython, "xlrd"},
      {"BIFF", Check::kPython, "xlrd"},   {"ODS", Check::kPython, "odf"},       {"ODT", Check::kPython, "odf"},
      {"ODF", Check::kPython, "odf"},     {"DOCX", Check::kPython, "docx"},     {"DOC", Check::kPython, "docx"},
      {"DBF", Check::kPython, "dbfread"}, {"PPTX", Check::kSlides, nullptr},    {"XML", Check::kXml, nullptr},
      {"HTML", Check::kText, nullptr},    {"SVG", Check::kImage, nullptr},      {"PNG", Check::kImage, nullptr},
      {"BMP", Check::kImage, nullptr},    {"GIF", Check::kImage, nullptr},      {"JPG", Check::kImage, nullptr},
      {"TIF", Check::kImage, nullptr},    {"PS", Check::kPs, nullptr},          {"EMF", Check::kEmf, nullptr},
      {"CSV", Check::kText, nullptr},     {"TXT", Check::kText, nullptr},       {"ZPL", Check::kZpl, nullptr},
      {"RTF", Check::kRtf, nullptr},
  };
  for (const auto& c : cases) {
    const QString ext = QString::fromLatin1(c.ext);
    SCOPED_TRACE(c.ext);
    // A front end per export: each uses its filter up.
    front_end_ = std::make_unique<TFR3Manager>(nullptr);
    front_end_->DataSet = &Orders();
    const QString folder = dir_.filePath(QStringLiteral("export_") + ext);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString out = folder + QStringLiteral("/out.") + ext.toLower();
    front_end_->ExportReport(report, out);
    // Writers of one file a page may number them: every file written counts.
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) files << folder + u'/' + name;
    if (files.isEmpty()) {
      ADD_FAILURE() << "nothing written";
      continue;
    }
    const QString& first = files.contains(out) ? out : files.front();
    switch (c.check) {
      case Check::kPdf: {
        const auto text = RunProgram(QStringLiteral("pdftotext"), {first, QStringLiteral("-")});
        ASSERT_TRUE(text.has_value());
        EXPECT_TRUE(text->contains(QStringLiteral("Pears")));
        EXPECT_EQ(text->count(QChar(12)), 3);  // a form feed ends each page
        break;
      }
      case Check::kPython: {
        const auto text = PythonText(c.reader, first);
        ASSERT_TRUE(text.has_value());
        for (const char* name : {"Apples", "Pears", "Plums"}) EXPECT_TRUE(text->contains(QString::fromLatin1(name)));
        break;
      }
      case Check::kSlides: {
        ASSERT_TRUE(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), first}).has_value());
        const auto list = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), first});
        ASSERT_TRUE(list.has_value());
        const qsizetype slides =
            list->split(u'\n').filter(QRegularExpression(QStringLiteral("^ppt/slides/slide\\d+\\.xml$"))).size();
        EXPECT_EQ(slides, 3);
        break;
      }
      case Check::kXml:
        EXPECT_TRUE(RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), first}).has_value());
        break;
      case Check::kImage:
        for (const QString& file : files) {
          QImageReader reader(file);
          EXPECT_FALSE(reader.read().isNull()) << file.toStdString() << ": " << reader.errorString().toStdString();
        }
        break;
      case Check::kPs: {
        const QString pdf = folder + QStringLiteral("/back.pdf");
        ASSERT_TRUE(RunProgram(QStringLiteral("ps2pdf"), {first, pdf}).has_value());
        // The text may be drawn as outlines: the pages are what comes back.
        const auto info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_TRUE(info.has_value());
        EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info->toStdString();
        break;
      }
      case Check::kEmf:
        for (const QString& file : files) EXPECT_TRUE(EmfRecords(file).has_value()) << file.toStdString();
        break;
      case Check::kText:
      case Check::kZpl:
      case Check::kRtf: {
        QFile file(first);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (c.check == Check::kRtf) {
          EXPECT_TRUE(bytes.startsWith("{\\rtf"));
        }
        if (c.check == Check::kZpl) {
          EXPECT_EQ(bytes.count("^XA"), 3);
          EXPECT_EQ(bytes.count("^XZ"), 3);
        }
        EXPECT_TRUE(bytes.contains("Apples"));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::reports
