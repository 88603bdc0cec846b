// RTF of the Word stand-in's document: a fixed header (code page 1251, one
// Cyrillic Arial font), then the paragraphs or the table rows.
#include "platform/office/rtf_document.h"

#include <algorithm>

#include "platform/rtl/rtf_text.h"

namespace tabulon::office {
namespace {

// The text width of an A4 page with 2 cm margins, in twips, shared evenly
// by the table's columns.
constexpr int kTextWidthTwips = 9638;
constexpr int kMinCellTwips = 300;

}  // namespace

QByteArray DocumentRtf(const TRtfDocument& document) {
  QByteArray out;
  out +=
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
      "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\uc1\n"
      "\\pard\\plain\\f0\\fs20\n";
  if (document.columns > 0) {
    const int width = std::max(kTextWidthTwips / document.columns, kMinCellTwips);
    QByteArray row_start = "\\trowd\\trgaph108\\trleft0";
    for (int c = 1; c <= document.columns; ++c) row_start += "\\cellx" + QByteArray::number(c * width);
    row_start += '\n';
    for (const QStringList& row : document.rows) {
      out += row_start;
      out += "\\pard\\intbl ";
      for (const QString& cell : row) {
        vcl::AppendRtfText(out, cell);
        out += "\\cell ";
      }
      out += "\\row\n";
    }
    // A table is followed by a paragraph of its own.
    out += "\\pard\\par\n";
  } else {
    for (const QString& paragraph : document.paragraphs) {
      vcl::AppendRtfText(out, paragraph);
      out += "\\par\n";
    }
  }
  out += "}\n";
  return out;
}

}  // namespace tabulon::office
