// Text in the body of an RTF group, as the program's RTF writers put it:
// "\", "{" and "}" escaped, tab as \tab, characters of windows-1251 (code
// page 1251, the program's ANSI code page) as \'hh, every other character
// as \uN followed by "?" for readers without Unicode. Thread-safe.
#pragma once

#include <QByteArray>
#include <QString>

namespace tabulon::vcl {

// The code page of the \'hh bytes.
inline constexpr int kRtfTextCodePage = 1251;

struct RtfTextOptions {
  // CR LF, LF, CR and the line separator as \line; without, they are
  // control characters, written as blanks like every other one.
  bool line_breaks = false;
};

// Appends `text` to `out`.
void AppendRtfText(QByteArray& out, const QString& text, const RtfTextOptions& options = {});

}  // namespace tabulon::vcl
