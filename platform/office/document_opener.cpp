// The installed document opener.
#include "platform/office/document_opener.h"

#include <utility>

namespace tabulon::office {
namespace {
// Keeps one opener for the whole program in a function-local static, built empty on first use;
// installing swaps it, and opening tests it before the call.
TDocumentOpener& Opener() {
  static TDocumentOpener opener;
  return opener;
}
}  // namespace

TDocumentOpener SetDocumentOpener(TDocumentOpener opener) { return std::exchange(Opener(), std::move(opener)); }

void OpenDocument(const QString& file) {
  if (Opener()) Opener()(file);
}

}  // namespace tabulon::office
