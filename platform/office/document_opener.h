// The hook through which the office facades show a saved document: the
// program installs the desktop's opener at start-up; tests install a
// recorder. Without an installed opener nothing is opened.
// GUI thread only (the hook is a plain global).
#pragma once

#include <QString>

#include <functional>

namespace tabulon::office {

using TDocumentOpener = std::function<void(const QString& file)>;

// Installs `opener` (may be empty); returns the previous one.
TDocumentOpener SetDocumentOpener(TDocumentOpener opener);

// Hands `file` to the installed opener; does nothing without one.
void OpenDocument(const QString& file);

}  // namespace tabulon::office
