// Writing rich text as RTF: pages of paragraphs of runs (text, font,
// colour) with a font table, a colour table, sizes, bold, italic,
// underline, strike and paragraph alignment. Characters of the ANSI code
// page (windows-1251) are written as \'hh, the rest as \uN; pages are
// separated by \page. Plain values and a pure function: thread-safe.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

#include "platform/report/qr_types.h"

namespace tabulon::report {

// Text in one format. A line break in the text ("\n", "\r\n", "\r" or
// U+2028) stays inside the paragraph; a tab is a tab.
struct TRtfRun {
  QString Text;
  QFont Font;
  QColor Color;  // invalid: the reader's automatic colour
};

struct TRtfParagraph {
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Justify = false;  // both edges, over Alignment
  std::vector<TRtfRun> Runs;
};

struct TRtfPage {
  std::vector<TRtfParagraph> Paragraphs;
};

// The RTF file of `pages` (7-bit bytes).
[[nodiscard]] QByteArray WriteRtf(const std::vector<TRtfPage>& pages);

}  // namespace tabulon::report
