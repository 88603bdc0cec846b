// The second engine's user texts by identifier.
#include "platform/frx/frx_resources.h"

namespace tabulon::frx {

QString FrxResourceText(const QString& id) {
  struct Entry {
    const char* id;
    const char* text;
  };
  static const Entry kTexts[] = {
      {.id = "clFP3files", .text = "Prepared reports"},
  };
  for (const Entry& entry : kTexts) {
    if (id == QLatin1String(entry.id)) return QString::fromUtf8(entry.text);
  }
  return QString();
}

}  // namespace tabulon::frx
