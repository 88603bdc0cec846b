// The error object an engine hands its site's OnScriptError: a
// reference-counted IActiveScriptError over a record of what failed
// (source, description, position, the line's text, the result code); and
// the reading of any error object back into such a record.
//
// Ownership: MakeScriptErrorObject returns the object held once; each
// holder releases its own reference. The strings it hands out are copies
// the caller frees. Thread rules: the engine's thread.
#pragma once

#include <QString>

#include "platform/activescript/active_script_error.h"
#include "platform/com/com_ptr.h"

namespace tabulon::com {

struct TScriptErrorData {
  QString source;       // what raised the error (e.g. "SyntaxError")
  QString description;  // the error's text
  DWORD source_context = 0;
  ULONG line = 0;      // counted from 0
  LONG character = 0;  // counted from 0
  QString line_text;
  SCODE scode = 0;
};

[[nodiscard]] ComPtr<IActiveScriptError> MakeScriptErrorObject(TScriptErrorData data);

// What `error` tells: its exception information (the deferred fill-in
// called first when there is one), position and line text. Parts the
// object does not give stay empty or 0.
[[nodiscard]] TScriptErrorData ReadScriptError(IActiveScriptError& error);

}  // namespace tabulon::com
