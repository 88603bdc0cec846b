// The RTF writer: collects the fonts and colours of all runs into the
// tables, then writes each paragraph as \pard with its alignment and each
// run as a group of its character properties. Sizes are written in half
// points, fonts with character set 204 so that readers take the \'hh
// bytes in windows-1251.
#include "platform/report/qr_rtf_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtf_text.h"

namespace tabulon::report {
namespace {

void AppendNumber(QByteArray& out, long long value) { out += QByteArray::number(value); }

// `text` as RTF characters, its line breaks as \line.
void AppendText(QByteArray& out, const QString& text) { vcl::AppendRtfText(out, text, {.line_breaks = true}); }

// Qt reports a point size of -1 for a font sized in pixels, so those are converted at 96 per inch:
// 16 px gives 12 points, written as 24. A font with neither size gets 8 points. The clamp keeps
// the result between 1 and 1638 points, the same top size the reader accepts.
[[nodiscard]] int HalfPoints(const QFont& font) {
  double points = font.pointSizeF();
  if (!(points > 0)) points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / kDesignDpi : 8.0;
  return std::clamp(static_cast<int>(std::lround(points * 2)), 2, 3276);
}

// A semicolon ends an entry of the font table, so it may not stay in a name. Both passes of
// WriteRtf must take the name from here, or the lookup of the font number would miss.
QString FamilyOf(const QFont& font) {
  QString family = font.family();
  family.remove(QLatin1Char(';'));
  return family.isEmpty() ? QStringLiteral("Arial") : family;
}

const char* AlignmentWord(const TRtfParagraph& p) {
  if (p.Justify) return "\\qj";
  switch (p.Alignment) {
    case TAlignment::taRightJustify: return "\\qr";
    case TAlignment::taCenter: return "\\qc";
    case TAlignment::taLeftJustify: break;
  }
  return "\\ql";
}

}  // namespace

// The first pass collects fonts and colours, the second only looks them up, so each lookup finds
// its entry as long as both passes visit the same runs.
QByteArray WriteRtf(const std::vector<TRtfPage>& pages) {
  QStringList fonts;
  std::vector<QRgb> colors;
  for (const TRtfPage& page : pages) {
    for (const TRtfParagraph& p : page.Paragraphs) {
      for (const TRtfRun& run : p.Runs) {
        if (!fonts.contains(FamilyOf(run.Font))) fonts.append(FamilyOf(run.Font));
        // rgb() ignores alpha, so colours that differ only in transparency share one entry.
        if (run.Color.isValid() && std::find(colors.begin(), colors.end(), run.Color.rgb()) == colors.end()) {
          colors.push_back(run.Color.rgb());
        }
      }
    }
  }
  // \deff0 needs an entry 0 even when there are no runs.
  if (fonts.isEmpty()) fonts.append(QStringLiteral("Arial"));

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n{\\fonttbl";
  for (qsizetype i = 0; i < fonts.size(); ++i) {
    out += "{\\f";
    AppendNumber(out, i);
    out += "\\fnil\\fcharset204 ";
    AppendText(out, fonts[i]);
    out += ";}";
  }
  // The lone semicolon is entry 0, the automatic colour; the collected colours therefore start at
  // 1, which is why \cf below adds 1 to the position.
  out += "}\r\n{\\colortbl;";
  for (const QRgb c : colors) {
    out += "\\red";
    AppendNumber(out, qRed(c));
    out += "\\green";
    AppendNumber(out, qGreen(c));
    out += "\\blue";
    AppendNumber(out, qBlue(c));
    out += ';';
  }
  out += "}\r\n";

  for (size_t pi = 0; pi < pages.size(); ++pi) {
    const TRtfPage& page = pages[pi];
    for (size_t i = 0; i < page.Paragraphs.size(); ++i) {
      const TRtfParagraph& p = page.Paragraphs[i];
      // \pard clears the alignment left by the previous paragraph.
      out += "\\pard";
      out += AlignmentWord(p);
      out += ' ';
      // The braces confine the properties to the run, so nothing has to be switched off
      // afterwards.
      for (const TRtfRun& run : p.Runs) {
        out += "{\\f";
        AppendNumber(out, fonts.indexOf(FamilyOf(run.Font)));
        out += "\\fs";
        AppendNumber(out, HalfPoints(run.Font));
        if (run.Font.bold()) out += "\\b";
        if (run.Font.italic()) out += "\\i";
        if (run.Font.underline()) out += "\\ul";
        if (run.Font.strikeOut()) out += "\\strike";
        if (run.Color.isValid()) {
          out += "\\cf";
          AppendNumber(out, std::find(colors.begin(), colors.end(), run.Color.rgb()) - colors.begin() + 1);
        }
        // This space ends the last control word and is not text. Without it, a run starting with a
        // digit would be read as part of the number before it.
        out += ' ';
        AppendText(out, run.Text);
        out += '}';
      }
      const bool last_of_page = i + 1 == page.Paragraphs.size();
      if (!last_of_page) {
        out += "\\par\r\n";
      } else if (pi + 1 < pages.size()) {
        out += "\\page\r\n";
      } else {
        out += "\r\n";
      }
    }
    // A page without paragraphs never enters the loop above, so its break is written here to keep
    // the page count.
    if (page.Paragraphs.empty() && pi + 1 < pages.size()) out += "\\page\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace tabulon::report
