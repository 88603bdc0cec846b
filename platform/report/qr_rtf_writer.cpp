// The RTF writer: collects the fonts and colours of all runs into the
// tables, then writes each paragraph as \pard with its alignment and each
// run as a group of its character properties. Sizes are written in half
// points, fonts with character set 204 so that readers take the \'hh
// bytes in windows-1251.
#include "platform/report/qr_rtf_writer.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/nls/code_page.h"

namespace tabulon::report {
namespace {

constexpr uint32_t kCodePage = 1251;

// Characters of windows-1251 above ASCII and their bytes: only those a
// byte decodes back to, so an unmappable character is never written as "?".
const QHash<char16_t, uint8_t>& AnsiBytes() {
  static const QHash<char16_t, uint8_t> table = [] {
    QHash<char16_t, uint8_t> map;
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::u16string unit = nls::AnsiToUtf16(byte, kCodePage);
      if (unit.size() == 1 && unit[0] != 0xFFFD && !map.contains(unit[0])) map.insert(unit[0], static_cast<uint8_t>(b));
    }
    return map;
  }();
  return table;
}

void AppendNumber(QByteArray& out, long long value) { out += QByteArray::number(value); }

void AppendHex(QByteArray& out, uint8_t b) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\'";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// `text` as RTF characters.
void AppendText(QByteArray& out, const QString& text) {
  const QHash<char16_t, uint8_t>& ansi = AnsiBytes();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u == '\r') {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) continue;
      out += "\\line ";
    } else if (u == '\n' || u == 0x2028) {
      out += "\\line ";
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else if (auto it = ansi.find(u); it != ansi.end()) {
      AppendHex(out, it.value());
    } else if (u < 0x20) {
      continue;  // other control characters are not text
    } else {
      // \uN takes a signed 16-bit number; "?" for readers without Unicode.
      out += "\\u";
      AppendNumber(out, u > 0x7FFF ? static_cast<long long>(u) - 65536 : static_cast<long long>(u));
      out += '?';
    }
  }
}

[[nodiscard]] int HalfPoints(const QFont& font) {
  double points = font.pointSizeF();
  if (!(points > 0)) points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / kDesignDpi : 8.0;
  return std::clamp(static_cast<int>(std::lround(points * 2)), 2, 3276);
}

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

QByteArray WriteRtf(const std::vector<TRtfPage>& pages) {
  QStringList fonts;
  std::vector<QRgb> colors;
  for (const TRtfPage& page : pages) {
    for (const TRtfParagraph& p : page.Paragraphs) {
      for (const TRtfRun& run : p.Runs) {
        if (!fonts.contains(FamilyOf(run.Font))) fonts.append(FamilyOf(run.Font));
        if (run.Color.isValid() && std::find(colors.begin(), colors.end(), run.Color.rgb()) == colors.end()) {
          colors.push_back(run.Color.rgb());
        }
      }
    }
  }
  if (fonts.isEmpty()) fonts.append(QStringLiteral("Arial"));

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n{\\fonttbl";
  for (qsizetype i = 0; i < fonts.size(); ++i) {
    out += "{\\f";
    AppendNumber(out, i);
    out += "\\fnil\\fcharset204 ";
    AppendText(out, fonts[i]);
    out += ";}";
  }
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
      out += "\\pard";
      out += AlignmentWord(p);
      out += ' ';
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
    if (page.Paragraphs.empty() && pi + 1 < pages.size()) out += "\\page\r\n";
  }
  out += "}\r\n";
  return out;
}

}  // namespace tabulon::report
