// The script engine's error places (the "line:column" text that a script's
// ErrorPos shows) and the text of any exception.
#include "platform/script/fs_errors.h"

#include "platform/rtl/number_text.h"

namespace tabulon::fs {

QString TfsSourcePos::Text() const {
  if (line <= 0) return {};
  return vcl::IntToStr(line) + u':' + vcl::IntToStr(column);
}

QString ErrorText(const std::exception& error) {
  if (const auto* framework = dynamic_cast<const vcl::Exception*>(&error)) return framework->Message();
  return QString::fromUtf8(error.what());
}

}  // namespace tabulon::fs
