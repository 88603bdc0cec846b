// Loading Qt's Russian translations.
#include "viewer/app/qt_translations.h"

#include <QLibraryInfo>

namespace tabulon::viewer {

// Loads the qtbase_ru catalogue from Qt's own translations folder; a failed load gives a null
// pointer, not an exception.
std::unique_ptr<QTranslator> LoadQtTranslations() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return {};
  return translator;
}

}  // namespace tabulon::viewer
