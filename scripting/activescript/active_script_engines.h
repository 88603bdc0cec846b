// The engine table of the Active Scripting host: the class ids of the two
// script engines, looked up by program id once at start-up. Entry 0 is
// "VBScript", entry 1 "JScript"; an id not found leaves the null class id.
//
// Thread rules: GUI thread. InitActiveScriptEngines runs at start-up after
// the engines are registered; tests call it again after registering fakes.
#pragma once

#include "platform/com/com_types.h"

namespace tabulon::scripting {

inline constexpr int kVBScriptEngine = 0;
inline constexpr int kJScriptEngine = 1;

// Looks both program ids up in the COM class registry.
void InitActiveScriptEngines();
// The class id of entry `index` (0 or 1); valid until the next
// InitActiveScriptEngines.
[[nodiscard]] const CLSID& ActiveScriptEngineClsid(int index);

}  // namespace tabulon::scripting
