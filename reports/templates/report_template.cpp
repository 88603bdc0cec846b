// Reading report templates: the binders and placers of the report classes
// registered once with the form-text loader, then the text loaded.
#include "reports/templates/report_template.h"

#include "platform/formtext/form_text_loader.h"
#include "platform/report/quick_rep.h"
#include "reports/templates/template_binders.h"
#include "reports/templates/template_fields.h"

namespace tabulon::reports {

// Loads report templates from form text and finds the report inside what was loaded. Reading
// registers the placers and binders first, so a caller needs no set-up call of its own, and a
// static flag makes later registrations return at once.
void RegisterReportTemplateBinders() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterTemplateFieldClasses();
  formtext::RegisterChildPlacer(&template_binders::PlaceTemplateField);
  formtext::RegisterChildPlacer(&template_binders::PlaceReportChild);
  formtext::RegisterPropertyBinder(&template_binders::BindFieldProperty);
  formtext::RegisterPropertyBinder(&template_binders::BindReportProperty);
  formtext::RegisterPropertyBinder(&template_binders::BindDataProperty);
}

std::unique_ptr<vcl::TComponent> ReadReportTemplate(const QByteArray& text) {
  RegisterReportTemplateBinders();
  return formtext::LoadComponentFromText(text);
}

report::TQuickRep* TemplateReport(vcl::TComponent& component) {
  if (auto* rep = dynamic_cast<report::TQuickRep*>(&component)) return rep;
  // Looks one level deep, at components owned directly, in index order. A report owned by one of
  // those components is not found, and the first match wins when there are several.
  for (int i = 0; i < component.ComponentCount(); ++i) {
    if (auto* rep = dynamic_cast<report::TQuickRep*>(component.Components(i))) return rep;
  }
  return nullptr;
}

}  // namespace tabulon::reports
