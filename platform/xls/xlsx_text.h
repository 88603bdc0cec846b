// Text of the ".xlsx" parts: UTF-16 strings appended to a UTF-8 buffer
// with XML escaping. Thread-safe (no state).
#pragma once

#include <QStringView>

#include <cstdint>
#include <string>

namespace tabulon::xls {

enum class TXmlTextKind : uint8_t {
  // A cell's text: characters XML cannot hold (controls but tab and line
  // feed; carriage return, which a reader would turn into a line feed;
  // U+FFFE and U+FFFF) become "_xHHHH_", and an "_" that starts such a
  // sequence in the text itself becomes "_x005F_", so readers give back
  // the text as it was. A lone surrogate becomes U+FFFD.
  Element,
  // An attribute value in double quotes: tab, line feed and carriage
  // return as character references, other controls dropped.
  Attribute,
};

void AppendXmlText(std::string& out, QStringView text, TXmlTextKind kind);

}  // namespace tabulon::xls
