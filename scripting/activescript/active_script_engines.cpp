// The two engines' class ids, by program id.
#include "scripting/activescript/active_script_engines.h"

#include <array>

#include "platform/activescript/com_classes.h"

namespace tabulon::scripting {
namespace {

std::array<CLSID, 2>& Engines() {
  static std::array<CLSID, 2> engines{CLSID_NULL, CLSID_NULL};
  return engines;
}

}  // namespace

void InitActiveScriptEngines() {
  static constexpr const char16_t* kProgIds[] = {u"VBScript", u"JScript"};
  for (size_t i = 0; i < Engines().size(); ++i) {
    // A failed look-up leaves the null class id.
    (void)CLSIDFromProgID(kProgIds[i], &Engines()[i]);
  }
}

const CLSID& ActiveScriptEngineClsid(int index) { return Engines().at(static_cast<size_t>(index)); }

}  // namespace tabulon::scripting
