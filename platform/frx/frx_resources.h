// The second engine's user texts, looked up by their fixed identifiers
// (the file-type names its dialogs offer). Plain functions; any thread.
#pragma once

#include <QString>

namespace tabulon::frx {

// The text of `id` ("clFP3files": the prepared-reports file type); empty
// for an identifier the engine does not know.
[[nodiscard]] QString FrxResourceText(const QString& id);

}  // namespace tabulon::frx
