// Writes seed inputs of the workbook template fuzzer into the folder given:
// worksheets with values, a band with a formula over a merged total row,
// shared strings and shared formulas, conditional formats and validations,
// and a whole template package made by libxlsxwriter.
#include <QFile>
#include <QString>

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Taking a std::string lets a seed carry the NUL that separates the worksheet from the shared
// strings; binary mode keeps the bytes unchanged.
void WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << bytes;
}

// Leaves the worksheet element open, so each seed built on it must close it. Such a seed doesn't
// start with "PK", so the fuzzer wraps it in its fixed package.
const std::string kOpen = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The tags are XML-escaped, so the cell text reads <#Title>. The last row and its cell carry no
  // r attribute, which leaves their position to be worked out from their order.
  WriteSeed(folder, "values",
            kOpen +
                "<dimension ref=\"A1:B2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                "&lt;#Title&gt;</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>на &lt;#Day&gt;</t></is></c>"
                "</row><row><c t=\"inlineStr\"><is><t>&lt;#Current_Date&gt;</t></is></c></row></sheetData>"
                "</worksheet>");
  // A2 and B2 are indexes into the shared strings after the NUL, where the second string splits
  // its tag over two text runs. The formula in row 3 mixes a relative range, an absolute cell and
  // a cell of another sheet.
  WriteSeed(folder, "band",
            kOpen +
                "<dimension ref=\"A1:C3\"/><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c>"
                "<c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\"><f>B2*2</f><v>0</v></c></row>"
                "<row r=\"3\"><c r=\"C3\"><f>SUM(C2:C2)+$C$2+Sheet2!C2</f></c></row></sheetData>"
                "<mergeCells count=\"2\"><mergeCell ref=\"A3:B3\"/><mergeCell ref=\"D2:E2\"/></mergeCells>"
                "</worksheet>" +
                std::string(1, '\0') +
                "<sst><si><t>&lt;#Dataset.Name&gt;</t></si><si><r><t>&lt;#Dataset.</t></r><r><t>Qty&gt;</t></r>"
                "<rPh><t>x</t></rPh></si></sst>");
  // C1 has just the group index 0, so its formula must be derived from B1: A1+1 moved one column
  // right is B1+1. A4 names group 9, which no cell defines.
  WriteSeed(folder, "shared_formulas",
            kOpen +
                "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lt;#Dataset.Qty&gt;</t></is></c>"
                "<c r=\"B1\"><f t=\"shared\" ref=\"B1:C1\" si=\"0\">A1+1</f></c><c r=\"C1\"><f t=\"shared\" "
                "si=\"0\"/></c><c r=\"D1\"><f t=\"array\" ref=\"D1\">SUM(A1:C1)</f></c></row><row r=\"4\">"
                "<c r=\"A4\"><f t=\"shared\" si=\"9\"/><v>1</v></c></row></sheetData>"
                "<conditionalFormatting sqref=\"A1 A4\"><cfRule type=\"expression\" priority=\"1\"><formula>"
                "A1&gt;1</formula></cfRule></conditionalFormatting><dataValidations count=\"1\">"
                "<dataValidation sqref=\"A1\"><formula1>\"a,b\"</formula1></dataValidation></dataValidations>"
                "<hyperlinks><hyperlink ref=\"A4\" display=\"x\"/></hyperlinks></worksheet>");
  // A zip file starts with "PK", so the fuzzer takes this seed as the template itself.
  const std::string package = folder + "/package";
  lxw_workbook* book = workbook_new(package.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Report");
  worksheet_write_string(sheet, 0, 0, "<#Title>", nullptr);
  // The library counts rows and columns from 0, so row 2 here is sheet row 3, the one =B3*2 refers
  // to; the merged total lies just below, in A4:B4.
  worksheet_write_string(sheet, 2, 0, "<#Dataset.Name>", nullptr);
  worksheet_write_string(sheet, 2, 1, "<#Dataset.Qty>", nullptr);
  worksheet_write_formula(sheet, 2, 2, "=B3*2", nullptr);
  worksheet_merge_range(sheet, 3, 0, 3, 1, "Итого", nullptr);
  worksheet_write_formula(sheet, 3, 2, "=SUM(C3:C3)", nullptr);
  // Closing writes the package and frees the book, so a failed write shows up here, as exit status
  // 1.
  return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
