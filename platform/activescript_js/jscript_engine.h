// The "JScript" Active Scripting engine, on QJSEngine: it runs the text
// ParseScriptText is given at once, hands visible named items to the text
// as global objects whose members are called through IDispatch, and
// reports the text's errors to the site's OnScriptError.
//
// Ownership: engines are made through the COM class registry and are
// reference counted. Thread rules: GUI thread (QJSEngine's).
#pragma once

#include "platform/com/com_types.h"

// {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}
inline constexpr CLSID CLSID_JScript = {0xF414C260, 0x6AC0, 0x11CF, {0xB6, 0xD1, 0x00, 0xAA, 0x00, 0xBB, 0xBB, 0x58}};

namespace tabulon::com {

// Registers the engine under the program id "JScript" (CLSID_JScript).
void RegisterJScriptEngine();

}  // namespace tabulon::com
