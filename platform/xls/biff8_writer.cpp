// The ".xls" writer of TXlsFile: a BIFF8 Workbook stream (workbook
// globals, then the one sheet) in an OLE2 compound file made by libgsf.
// The sheet's records are built first, collecting the shared strings the
// globals hold; a sheet holds at most 65,536 rows, so the stream is kept in
// memory and written whole.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/xls/biff8_records.h"
#include "platform/xls/sheet_writers.h"
#include "platform/xls/xls_file.h"

namespace tabulon::xls {
namespace {

using namespace biff8;  // NOLINT(google-build-using-namespace): record names

// Fixed parts of the globals: 15 style XFs and one default cell XF come
// before ours; custom number formats are numbered from 164.
constexpr int kStyleXfs = 15;
constexpr int kFirstOwnXf = kStyleXfs + 1;
constexpr int kFirstCustomFormat = 164;
// FONT records: four defaults take indices 0 to 3; index 4 does not exist
// in BIFF, so the fifth record is font 5.
constexpr int kDefaultFonts = 4;
// A workbook stream shorter than this would go to the compound file's
// small-block area; some readers want it in the regular one.
constexpr qsizetype kMinStreamSize = 4096;
// 8.43 characters and the cell margins, in 1/256 of a character.
constexpr int kStandardColumnWidth = 2340;

void Bof(TBytes& out, uint16_t kind) {
  TBytes d;
  d.U16(0x0600);  // BIFF8
  d.U16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
  d.U16(0x0DBB);  // build
  d.U16(0x07CC);  // year
  d.U32(0);
  d.U32(0x06);  // lowest BIFF version able to read it
  out.Record(kBof, d);
}

void Eof(TBytes& out) { out.Record(kEof, TBytes()); }

void Font(TBytes& out, const TXlsFont& font) {
  TBytes d;
  d.U16(static_cast<uint32_t>(std::clamp(std::lround(font.size * 20), 20L, 8191L)));  // twips
  // Bit 0 repeats the weight's bold: readers take it from either.
  d.U16((font.bold ? 0x0001 : 0) | (font.italic ? 0x0002 : 0));
  d.U16(0x7FFF);  // the window text colour
  d.U16(font.bold ? 700 : 400);
  d.U16(0);  // no super- or subscript
  d.U8(font.underline ? 1 : 0);
  d.U8(0);  // family
  d.U8(0);  // character set
  d.U8(0);
  ShortString(d, font.name);
  out.Record(kFont, d);
}

void Xf(TBytes& out, int font, int number_format, bool style, bool shrink) {
  TBytes d;
  d.U16(static_cast<uint32_t>(font));
  d.U16(static_cast<uint32_t>(number_format));
  // Locked; a style XF has no parent (0xFFF), a cell XF the Normal style.
  d.U16(style ? 0xFFF5 : 0x0001);
  d.U8(0x20);  // general alignment, bottom
  d.U8(0);     // no rotation
  d.U8(shrink ? 0x10 : 0);
  // A cell XF states its number format, font and alignment itself.
  d.U8(style ? 0 : 0x1C);
  d.U32(0);       // no borders
  d.U32(0);       // no border colours, no pattern
  d.U16(0x20C0);  // pattern colours: window text, window background
  out.Record(kXf, d);
}

// The index of each distinct font among FONT records, and of each number
// format, as the XFs refer to them.
struct TGlobalTables {
  std::vector<TXlsFont> fonts;   // after the four defaults
  std::vector<QString> formats;  // custom, from 164
  std::vector<int> xf_font;      // per registered format
  std::vector<int> xf_format;
};

TGlobalTables GlobalTables(const std::vector<TCellFormat>& formats) {
  TGlobalTables t;
  const TXlsFont& base = formats.front().font;
  for (const TCellFormat& f : formats) {
    int font = 0;
    if (f.font != base) {
      const auto it = std::find_if(t.fonts.begin(), t.fonts.end(), [&](const TXlsFont& x) { return x == f.font; });
      const auto k = static_cast<int>(it - t.fonts.begin());
      if (it == t.fonts.end()) t.fonts.push_back(f.font);
      font = kDefaultFonts + 1 + k;
    }
    int number = 0;
    if (!f.number_format.isEmpty() && f.number_format.compare(u"General", Qt::CaseInsensitive) != 0) {
      const auto it = std::find(t.formats.begin(), t.formats.end(), f.number_format);
      number = kFirstCustomFormat + static_cast<int>(it - t.formats.begin());
      if (it == t.formats.end()) t.formats.push_back(f.number_format);
    }
    t.xf_font.push_back(font);
    t.xf_format.push_back(number);
  }
  return t;
}

// The sheet substream; its LABELSST records fill `strings`.
TBytes SheetStream(const TXlsFile& sheet, TSharedStrings& strings) {
  TBytes out;
  Bof(out, 0x0010);
  const int rows = sheet.RowCount();
  const int cols = sheet.ColCount();
  // Column widths and column formats: an empty cell in its column's
  // format needs no record of its own.
  std::vector<int> column_formats(static_cast<size_t>(cols), 0);
  for (int c = 1; c <= cols; ++c) {
    const double width = sheet.ColWidth(c);
    const int format = std::max(sheet.ColFormat(c), 0);
    column_formats[static_cast<size_t>(c - 1)] = format;
    if (width <= 0 && format == 0) continue;
    TBytes d;
    d.U16(static_cast<uint32_t>(c - 1));
    d.U16(static_cast<uint32_t>(c - 1));
    // In 1/256 of a character; Excel's standard width when none is set.
    d.U16(static_cast<uint32_t>(width > 0 ? std::min(std::lround(width * 256), 65535L) : kStandardColumnWidth));
    d.U16(static_cast<uint32_t>(format != 0 ? kFirstOwnXf + format : kStyleXfs));
    d.U16(0);
    d.U16(0);
    out.Record(kColInfo, d);
  }
  {
    TBytes d;
    d.U32(0);
    d.U32(static_cast<uint32_t>(rows));  // one past the last row
    d.U16(0);
    d.U16(static_cast<uint32_t>(cols));
    d.U16(0);
    out.Record(kDimensions, d);
  }
  TBytes d;
  QString cut;
  sheet.ForEachRow([&](int row, const std::vector<TCell>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
      const TCell& cell = cells[c];
      if (cell.kind == TCell::Kind::Empty && cell.format == column_formats[c]) continue;
      d.Clear();
      d.U16(static_cast<uint32_t>(row - 1));
      d.U16(static_cast<uint32_t>(c));
      d.U16(static_cast<uint32_t>(kFirstOwnXf + cell.format));
      switch (cell.kind) {
        case TCell::Kind::Number:
          if (const auto rk = ToRk(cell.number)) {
            d.U32(*rk);
            out.Record(kRk, d);
          } else {
            d.F64(cell.number);
            out.Record(kNumber, d);
          }
          break;
        case TCell::Kind::Text:
          if (cell.text.size() > kMaxCellChars) {
            cut = CutCellText(cell.text).toString();
            d.U32(strings.Add(cut));
          } else {
            d.U32(strings.Add(cell.text));
          }
          out.Record(kLabelSst, d);
          break;
        case TCell::Kind::Empty: out.Record(kBlank, d); break;
      }
    }
  });
  {
    const bool frozen = sheet.FrozenRow() > 1 || sheet.FrozenCol() > 1;
    TBytes w;
    // Grid lines, headers, zeros, default header colour, outline symbols,
    // selected, shown in the page; frozen panes without a split.
    w.U16(0x06B6 | (frozen ? 0x0108 : 0));
    w.U16(0);
    w.U16(0);
    w.U16(0x40);
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    out.Record(kWindow2, w);
    if (frozen) {
      const int above = sheet.FrozenRow() - 1;
      const int left = sheet.FrozenCol() - 1;
      TBytes p;
      p.U16(static_cast<uint32_t>(left));
      p.U16(static_cast<uint32_t>(above));
      p.U16(static_cast<uint32_t>(above));
      p.U16(static_cast<uint32_t>(left));
      p.U8(above > 0 && left > 0 ? 0 : (above > 0 ? 2 : 1));  // the active pane
      p.U8(0);
      out.Record(kPane, p);
    }
  }
  Eof(out);
  return out;
}

QByteArray WorkbookStream(const TXlsFile& sheet) {
  TSharedStrings strings;
  const TBytes sheet_stream = SheetStream(sheet, strings);
  const std::vector<TCellFormat>& formats = sheet.Formats();
  const TGlobalTables tables = GlobalTables(formats);

  TBytes out;
  Bof(out, 0x0005);
  {
    TBytes d;
    d.U16(1200);  // UTF-16
    out.Record(kCodePage, d);
  }
  {
    TBytes d;
    d.U16(0x0168);
    d.U16(0x001E);
    d.U16(0x3A5C);
    d.U16(0x23BE);
    d.U16(0x0038);  // horizontal and vertical scroll bars, tabs
    d.U16(0);       // the first sheet active
    d.U16(0);
    d.U16(1);
    d.U16(0x0258);
    out.Record(kWindow1, d);
  }
  {
    TBytes d;
    d.U16(0);  // dates count from 1899-12-30
    out.Record(kDateMode, d);
  }
  for (int k = 0; k < kDefaultFonts; ++k) Font(out, formats.front().font);
  for (const TXlsFont& font : tables.fonts) Font(out, font);
  for (size_t k = 0; k < tables.formats.size(); ++k) {
    TBytes d;
    d.U16(static_cast<uint32_t>(kFirstCustomFormat + static_cast<int>(k)));
    // A number format holds at most 255 characters (and so fits its record).
    LongString(d, tables.formats[k].left(255));
    out.Record(kFormat, d);
  }
  for (int k = 0; k < kStyleXfs; ++k) Xf(out, 0, 0, true, false);
  Xf(out, 0, 0, false, false);
  for (size_t k = 0; k < formats.size(); ++k)
    Xf(out, tables.xf_font[k], tables.xf_format[k], false, formats[k].shrink_to_fit || sheet.ShrinkToFitAll());
  {
    TBytes d;
    d.U16(0x8000);  // built-in style of XF 0: Normal
    d.U8(0);
    d.U8(0xFF);
    out.Record(kStyle, d);
  }
  qsizetype sheet_offset_at = 0;
  {
    TBytes d;
    d.U32(0);  // the sheet's BOF offset, patched below
    d.U8(0);   // visible
    d.U8(0);   // worksheet
    ShortString(d, u"Sheet1");
    sheet_offset_at = out.Size() + 4;
    out.Record(kBoundSheet, d);
  }
  strings.Write(out);
  Eof(out);
  out.PatchU32(sheet_offset_at, static_cast<uint32_t>(out.Size()));
  QByteArray stream = out.Bytes() + sheet_stream.Bytes();
  if (stream.size() < kMinStreamSize) stream.append(kMinStreamSize - stream.size(), '\0');
  return stream;
}

// The stream in a new compound file, as bytes.
QByteArray CompoundFile(const QByteArray& workbook) {
  static const bool initialised = [] {
    gsf_init();
    return true;
  }();
  (void)initialised;
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* ole = gsf_outfile_msole_new(memory);
  bool ok = ole != nullptr;
  if (ok) {
    GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    ok = stream != nullptr;
    if (ok) {
      ok = gsf_output_write(stream, static_cast<size_t>(workbook.size()),
                            reinterpret_cast<const guint8*>(workbook.constData()));
      ok = gsf_output_close(stream) && ok;
      g_object_unref(stream);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
  }
  QByteArray bytes;
  // Closing the compound file closes its sink too.
  if (ok && (gsf_output_is_closed(memory) || gsf_output_close(memory))) {
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(gsf_output_size(memory)));
  } else {
    ok = false;
  }
  g_object_unref(memory);
  if (!ok) throw vcl::Exception(QStringLiteral("The workbook could not be packed into its file"));
  return bytes;
}

}  // namespace

void WriteBiff8File(const TXlsFile& book, const QString& file_name) {
  vcl::ReplaceFileContents(file_name, CompoundFile(WorkbookStream(book)));
}

}  // namespace tabulon::xls
