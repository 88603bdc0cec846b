// The document the "Word.Basic" stand-in keeps (paragraphs of text, or
// one table) and its RTF form: code page 1251, characters the code page
// lacks as \uN with "?" for readers that skip it.
// Plain values; thread-compatible.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tabulon::office {

struct TRtfDocument {
  // Without a table: the paragraphs.
  QStringList paragraphs;
  // With a table (columns > 0): its rows, each of exactly `columns` cells;
  // the paragraphs are then unused.
  int columns = 0;
  std::vector<QStringList> rows;
};

// The whole RTF file. Text of a cell or paragraph: backslash and braces
// escaped, tab as \tab, other control characters as blanks.
[[nodiscard]] QByteArray DocumentRtf(const TRtfDocument& document);

}  // namespace tabulon::office
