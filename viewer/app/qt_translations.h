// Qt's own texts (standard dialog buttons, file dialogs, message boxes) in
// the program's language, Russian, from the translations installed with Qt.
// GUI thread only.
#pragma once

#include <QTranslator>

#include <memory>

namespace tabulon::viewer {

// The translator of Qt's texts into Russian, loaded from Qt's translations
// folder; null when those translations are not installed. The caller
// installs it in the application and keeps it while it is installed.
[[nodiscard]] std::unique_ptr<QTranslator> LoadQtTranslations();

}  // namespace tabulon::viewer
