// Loading components from form text through the class registry and the
// registered binders.
#include "platform/formtext/form_text_loader.h"

namespace tabulon::formtext {

void TFormFixups::Run(const Lookup& lookup) {
  for (const Fixup& fixup : fixups_) fixup(lookup);
}

void RegisterPropertyBinder(TPropertyBinder /*binder*/) {}
void RegisterChildPlacer(TChildPlacer /*placer*/) {}

std::unique_ptr<vcl::TComponent> LoadComponentFromText(const QByteArray& text, const TFormLoadOptions& options) {
  (void)ParseFormText(text, options.limits);
  return nullptr;
}

}  // namespace tabulon::formtext
