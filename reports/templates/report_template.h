// Report templates: a report component (or a form carrying one) kept as
// the framework's form text and read back into new components, with the
// binders that give the report's classes, bands, elements and datasets
// their properties. Datasets from a template load closed; a TTable or
// TQuery opened later raises the dataset's own clear error. Bounds: Left,
// Top, Width and Height (design pixels) win over Size.* (the report's
// units), which counts only where no pixel value was given.
// GUI thread only.
#pragma once

#include <QByteArray>

#include <memory>

#include "platform/rtl/component.h"

namespace tabulon::report {
class TQuickRep;
}

namespace tabulon::reports {

// Registers the property binders and child placers of the report and
// dataset classes with the form-text loader. Idempotent.
void RegisterReportTemplateBinders();

// Reads a template into a new component without owner (the caller's; its
// components are owned by it). Raises formtext::EFormTextError.
[[nodiscard]] std::unique_ptr<vcl::TComponent> ReadReportTemplate(const QByteArray& text);

// The report of a template's component: the component itself when it is
// a report, else the first report it owns; null when there is none.
[[nodiscard]] report::TQuickRep* TemplateReport(vcl::TComponent& component);

}  // namespace tabulon::reports
