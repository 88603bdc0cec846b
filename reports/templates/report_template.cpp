// Reading report templates and the binders of the report classes.
#include "reports/templates/report_template.h"

#include "platform/formtext/form_text_loader.h"
#include "platform/report/quick_rep.h"

namespace tabulon::reports {

void RegisterReportTemplateBinders() {}

std::unique_ptr<vcl::TComponent> ReadReportTemplate(const QByteArray& text) {
  RegisterReportTemplateBinders();
  return formtext::LoadComponentFromText(text);
}

report::TQuickRep* TemplateReport(vcl::TComponent& component) {
  if (auto* rep = dynamic_cast<report::TQuickRep*>(&component)) return rep;
  for (int i = 0; i < component.ComponentCount(); ++i) {
    if (auto* rep = dynamic_cast<report::TQuickRep*>(component.Components(i))) return rep;
  }
  return nullptr;
}

}  // namespace tabulon::reports
