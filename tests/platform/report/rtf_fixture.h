// The rich-text tests' fixture: a Cyrillic RTF document written here byte
// by byte (windows-1251 \'hh bytes and \uN characters) with bold, italic,
// underline, strike, three sizes, two colours and three alignments, and
// helpers that read a document's runs back.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <string>
#include <vector>

#include "platform/nls/code_page.h"

namespace tabulon::report {
namespace {

// `utf8` as RTF \'hh escapes of its windows-1251 bytes (ASCII as is).
[[maybe_unused]] QByteArray Cp1251(const char* utf8) {
  const std::string bytes = nls::Utf16ToAnsi(QString::fromUtf8(utf8).toStdU16String(), 1251);
  QByteArray out;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
  }
  return out;
}

// Paragraph 1 centred, bold, 20 pt, red: "Заголовок". Paragraph 2 left,
// 12 pt, automatic colour: "Обычный курсив подчёркнутый зачёркнутый" with
// the last three words italic, underlined and struck out. Paragraph 3
// right, 16 pt, blue, another font: "Синий ЁЖ€" (the last three as \uN).
[[maybe_unused]] QByteArray CyrillicFixture() {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n";
  rtf += "{\\fonttbl{\\f0\\fswiss\\fcharset204 DejaVu Sans;}{\\f1\\froman\\fcharset204 DejaVu Serif;}}\r\n";
  rtf += "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n";
  rtf += "{\\*\\generator Tabulon tests;}{\\info{\\title " + Cp1251("Проба") + "}}\r\n";
  rtf += "\\pard\\qc\\f0\\fs40\\b\\cf1 " + Cp1251("Заголовок") + "\\b0\\cf0\\par\r\n";
  rtf += "\\pard\\ql\\fs24 " + Cp1251("Обычный ") + "{\\i " + Cp1251("курсив") + "} {\\ul " + Cp1251("подчёркнутый") +
         "} {\\strike " + Cp1251("зачёркнутый") + "}\\par\r\n";
  rtf += "\\pard\\qr\\f1\\fs32\\cf2 " + Cp1251("Синий ") + "\\u1025?\\u1046\\'c6\\u8364?\\par\r\n}\r\n";
  return rtf;
}

// A document's text in one format.
struct TFormattedRun {
  QString text;
  QString family;  // empty: not set
  double points = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  QColor color;  // invalid: not set
  bool SameFormat(const TFormattedRun& o) const {
    return family == o.family && points == o.points && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && color == o.color;
  }
};

struct TFormattedParagraph {
  Qt::Alignment alignment;
  std::vector<TFormattedRun> runs;
};

// Adds `run` to `runs`, joined to the last one when their formats agree.
[[maybe_unused]] void AppendMerged(std::vector<TFormattedRun>& runs, const TFormattedRun& run) {
  if (run.text.isEmpty()) return;
  if (!runs.empty() && runs.back().SameFormat(run)) {
    runs.back().text += run.text;
  } else {
    runs.push_back(run);
  }
}

[[maybe_unused]] std::vector<TFormattedParagraph> Paragraphs(const QTextDocument& document) {
  std::vector<TFormattedParagraph> out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TFormattedParagraph p;
    p.alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      TFormattedRun run;
      run.text = f.text();
      run.family = cf.fontFamilies().toStringList().value(0);
      run.points = cf.fontPointSize();
      run.bold = cf.fontWeight() >= QFont::Bold;
      run.italic = cf.fontItalic();
      run.underline = cf.fontUnderline();
      run.strike = cf.fontStrikeOut();
      if (cf.hasProperty(QTextFormat::ForegroundBrush)) run.color = cf.foreground().color();
      AppendMerged(p.runs, run);
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace
}  // namespace tabulon::report
