// Test support for the workbook templates: hand-made packages through
// libzip, read-backs through python3 and openpyxl.
#include "tests/platform/workbook/workbook_test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/workbook/workbook_package.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::testing {

// Builds small spreadsheet packages for tests, writes them to disk and reads them back. A package
// starts as a map from part name to bytes, which a test can alter before WritePackage turns it
// into a zip file. AddLargePart then works on that existing file, streaming generated bytes
// through a libzip callback so that a huge part never has to be held in memory. Results are read
// either as raw part bytes or as JSON printed by a Python script. The writing functions throw on
// failure, whereas the reading helpers here return an empty value or an error object for a missing
// part or a failed script.
std::map<QByteArray, QByteArray> OneSheetPackage(const QString& sheet_xml, const TPackageOptions& options) {
  std::map<QByteArray, QByteArray> parts;
  QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>";
  // An optional part needs three entries that agree: its content type, its relationship and the
  // part itself. The ids are fixed, rId1 for the sheet, rId2 here and rId3 for the calculation
  // chain, so they stay unique whichever options are set.
  if (!options.shared_strings.empty()) {
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    rels +=
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/>";
    QByteArray strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& text : options.shared_strings) {
      // Escaping keeps markup characters in the text from breaking the XML, and the preserve
      // attribute keeps leading and trailing spaces. Duplicates are not merged, so a cell's
      // zero-based string index equals the position in options.shared_strings.
      strings += "<si><t xml:space=\"preserve\">" + text.toHtmlEscaped().toUtf8() + "</t></si>";
    }
    parts["xl/sharedStrings.xml"] = strings + "</sst>";
  }
  if (options.calc_chain) {
    types +=
        "<Override PartName=\"/xl/calcChain.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
    rels +=
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" "
        "Target=\"calcChain.xml\"/>";
    parts["xl/calcChain.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"A1\" i=\"1\"/>"
        "</calcChain>";
  }
  // The closing tags come only now, because the optional blocks above append to both texts.
  parts["[Content_Types].xml"] = types + "</Types>";
  parts["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
  parts["_rels/.rels"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  parts["xl/workbook.xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  // The sheet XML is inserted unescaped, so it must be well-formed content of the worksheet
  // element. It may use the r prefix, which is declared here.
  parts["xl/worksheets/sheet1.xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      sheet_xml.toUtf8() + "</worksheet>";
  return parts;
}

void WritePackage(const QString& file, const std::map<QByteArray, QByteArray>& parts) {
  int error = 0;
  // An existing file of that name is replaced, not extended.
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create the package");
  // [Content_Types].xml first, as packages have it.
  std::vector<const std::pair<const QByteArray, QByteArray>*> order;
  // The map's byte order alone would not put this part first: a name starting with a digit or a
  // capital letter sorts before the bracket. The pointers stay valid because the map is not
  // changed.
  for (const auto& part : parts) {
    if (part.first == "[Content_Types].xml") order.insert(order.begin(), &part);
    else order.push_back(&part);
  }
  for (const auto* part : order) {
    // The final 0 leaves ownership with the caller: libzip neither copies nor frees the bytes, so
    // the map must live until zip_close has read them.
    zip_source_t* source = zip_source_buffer(archive, part->second.constData(), part->second.size(), 0);
    if (source == nullptr || zip_file_add(archive, part->first.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add a part");
    }
  }
  // The file is written here, not when parts are added. A failed close leaves the archive open, so
  // it still has to be discarded.
  if (zip_close(archive) < 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write the package");
  }
}

// An absent part and an empty one both give an empty array, so a test that must tell them apart
// cannot rely on this result.
QByteArray ReadPart(const QString& file, const QByteArray& part) {
  const workbook::TPackageReader reader(file);
  const int64_t index = reader.FindEntry(part);
  return index < 0 ? QByteArray() : reader.ReadEntry(index);
}

namespace {

// State of one generated part: size is the total length including head, at is the read offset, and
// head replaces the first fill bytes. A head longer than size is cut off.
struct TSpaces {
  int64_t size = 0;
  int64_t at = 0;
  QByteArray head;
  char fill = ' ';
};

// libzip calls this with a command, and the meaning of data and of the return value depends on
// that command.
zip_int64_t SpacesSource(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* spaces = static_cast<TSpaces*>(user);
  switch (command) {
    // Rewinding lets the source be opened again and deliver the same bytes from the start.
    case ZIP_SOURCE_OPEN: spaces->at = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The count is limited to what remains, and 0 marks the end: a size of 10 read in blocks of
      // 8 gives 8, 2 and 0.
      const auto n =
          static_cast<zip_int64_t>(std::min<int64_t>(static_cast<int64_t>(length), spaces->size - spaces->at));
      std::memset(data, spaces->fill, static_cast<size_t>(n));
      // Here i is an offset in the whole part, so a head may span several reads. With a 5-byte
      // head and 4-byte reads, the second read starts at 4 and puts head[4] into data[0].
      for (int64_t i = spaces->at; i < spaces->head.size() && i < spaces->at + n; ++i) {
        static_cast<char*>(data)[i - spaces->at] = spaces->head[static_cast<qsizetype>(i)];
      }
      spaces->at += n;
      return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      // Only the size is declared valid; the other fields keep their initial state.
      stat->size = static_cast<zip_uint64_t>(spaces->size);
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    // Two zero ints report no libzip error and no system error.
    case ZIP_SOURCE_ERROR: std::memset(data, 0, 2 * sizeof(int)); return 2 * sizeof(int);
    // Nothing to release, since the state is a local variable of AddLargePart.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list of commands must end with -1. Seeking is not offered, so the data can only be
      // read in sequence.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

}  // namespace

void AddLargePart(const QString& file, const QByteArray& part, int64_t size, const QByteArray& head, char fill) {
  int error = 0;
  // Without the create flag the package must already exist.
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), 0, &error);
  if (archive == nullptr) throw std::runtime_error("cannot open the package");
  // Must outlive zip_close, which is what runs the callback.
  TSpaces spaces{size, 0, head, fill};
  zip_source_t* source = zip_source_function(archive, SpacesSource, &spaces);
  // The checks run in this order, so the archive is closed only once the part was added. A part of
  // the same name is replaced.
  if (source == nullptr || zip_file_add(archive, part.constData(), source, ZIP_FL_OVERWRITE) < 0 ||
      zip_close(archive) < 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot add the part");
  }
}

QJsonObject ReadBack(const QString& file) {
  const TProgramResult result = RunProgram(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(TABULON_WORKBOOK_TEST_SCRIPTS "/read_workbook.py"), file});
  // A failed script yields an object with just an error key holding its stderr text. Output that
  // is not a JSON object gives an empty object.
  if (result.exit_code != 0) return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(result.err)}};
  return QJsonDocument::fromJson(result.out).object();
}

}  // namespace tabulon::testing

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// QJsonValue, which these macros open if Qt was built with one. The value is wrapped in an array
// because a QJsonDocument holds only an array or an object; 5 prints as [5].
QT_BEGIN_NAMESPACE
void PrintTo(const QJsonValue& value, std::ostream* out) {
  *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}
QT_END_NAMESPACE
