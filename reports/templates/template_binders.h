// The property binders and child placers of the report classes (report,
// bands, elements) and of the datasets and the report editor a template
// may hold. Registered once by RegisterReportTemplateBinders; GUI thread.
#pragma once

#include "platform/formtext/form_text_loader.h"

namespace tabulon::reports::template_binders {

// The report, its bands and its printable elements.
[[nodiscard]] bool BindReportProperty(vcl::TComponent& component, const formtext::TFormProperty& property,
                                      formtext::TFormFixups& fixups);
// Client datasets, tables and queries (which always load closed) and the
// report editor.
[[nodiscard]] bool BindDataProperty(vcl::TComponent& component, const formtext::TFormProperty& property,
                                    formtext::TFormFixups& fixups);
// Bands on their report, elements on their band, other controls on their
// parent control.
[[nodiscard]] bool PlaceReportChild(vcl::TComponent& parent, vcl::TComponent& child);

}  // namespace tabulon::reports::template_binders
