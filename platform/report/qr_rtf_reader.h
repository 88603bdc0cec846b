// Reading rich text into a QTextDocument: RTF (groups, paragraphs and their
// alignment, bold/italic/underline/strike, sizes, the font and colour
// tables, code-page bytes and Unicode characters) or, for text that does
// not start with "{\rtf", plain lines. Reading never fails: damaged input
// gives what could be read. No state is kept between calls; the document
// is the caller's. Thread-safe for documents of different threads.
#pragma once

#include <QByteArrayView>

class QTextDocument;

namespace tabulon::report {

// The largest font size the reader gives a character, in points (larger
// sizes are cut to it); the smallest is 1.
inline constexpr double kRtfMaxPointSize = 1638.0;

// True when `bytes` begin with "{\rtf".
[[nodiscard]] bool IsRtfText(QByteArrayView bytes);

// Replaces the content of `document` with the RTF in `bytes`. Formats the
// text does not set are left to the document's default font.
void ReadRtf(QByteArrayView bytes, QTextDocument& document);

// Replaces the content of `document` with `bytes`: RTF when IsRtfText,
// else plain lines (a byte-order mark decides their encoding, without one
// the ANSI code page).
void ReadRichText(QByteArrayView bytes, QTextDocument& document);

}  // namespace tabulon::report
