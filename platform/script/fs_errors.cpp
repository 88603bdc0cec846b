// The script engine's error places: the "line:column" text that a script's
// ErrorPos shows.
#include "platform/script/fs_errors.h"

#include "platform/rtl/number_text.h"

namespace tabulon::fs {

QString TfsSourcePos::Text() const {
  if (line <= 0) return {};
  return vcl::IntToStr(line) + u':' + vcl::IntToStr(column);
}

}  // namespace tabulon::fs
