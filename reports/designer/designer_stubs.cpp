// Placeholder bodies of the designer's operations, replaced as they are built.
#include "reports/designer/repo_designer.h"

namespace tabulon::reports {

// Gives the designer's operations empty bodies, so calling them changes no selection, frame,
// element or menu state. The parameters are unnamed because nothing reads them, and null arguments
// therefore make no difference here.
void TRepoDesigner::Edit() {}
void TRepoDesigner::SetEvents(QWidget*) {}
void TRepoDesigner::SelectionAdded(vcl::TCustomControl*) {}
void TRepoDesigner::SelectionRemoved(vcl::TCustomControl*) {}
void TRepoDesigner::SetRectCoord() {}
void TRepoDesigner::PaintFrames() {}
void TRepoDesigner::SetFrameStyle(TFrameStyle) {}
// The one operation here with a result: it reports no frame whatever was passed to SetFrameStyle,
// since that body stores nothing.
TFrameStyle TRepoDesigner::GetFrameStyle() const { return TFrameStyle::fsNone; }
void TRepoDesigner::ApplyFrames() {}
void TRepoDesigner::SelectCOmponents() {}
void TRepoDesigner::CreateNewAPPENDOBJ(const QString&) {}
void TRepoDesigner::OnDeleteItemClick() {}
void TRepoDesigner::ToggleEnabledClick() {}
void TRepoDesigner::PopupMenuPopup() {}
void TRepoDesigner::UpdateEnabledMarker(vcl::TCustomControl*) {}
void TRepoDesigner::UpdateStatusBar(QPoint, QWidget*) {}
void TRepoDesigner::ShowElementList() {}
void TRepoDesigner::ShowReportProperties() {}
void TRepoDesigner::ReportMouseDown(QWidget*, QMouseEvent*) {}
void TRepoDesigner::ReportMouseMove(QWidget*, QMouseEvent*) {}
void TRepoDesigner::ReportMouseUp(QWidget*, QMouseEvent*) {}

}  // namespace tabulon::reports
