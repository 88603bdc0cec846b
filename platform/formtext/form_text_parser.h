// The reader of the framework's form text: a tree of objects with their
// properties (numbers, strings with #nnn codes, identifiers, dotted names,
// sets, lists, binary data, collections). It trusts nothing it reads:
// nesting is bounded and every error names its line. Pure; any thread.
#pragma once

#include <QByteArray>

#include "platform/formtext/form_text_value.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::formtext {

// A text that is not form text: the message names the line and what was
// expected there.
class EFormTextError : public vcl::Exception {
 public:
  EFormTextError(const QString& message, int line) : vcl::Exception(message), line_(line) {}
  [[nodiscard]] int Line() const { return line_; }

 private:
  int line_ = 0;
};

struct TFormTextLimits {
  int max_depth = 64;  // objects, lists and collections nested deeper are refused
  // Objects, properties, values and set members in one text: each takes
  // far more memory than its bytes, so a huge text is refused early.
  int max_items = 250000;
};

// Parses one root object. Quoted text that is valid UTF-8 is read as
// UTF-8, else in the system ANSI code page; #nnn codes are Unicode code
// points. Raises EFormTextError.
[[nodiscard]] TFormObject ParseFormText(const QByteArray& text, const TFormTextLimits& limits = {});

}  // namespace tabulon::formtext
