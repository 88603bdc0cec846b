// Placeholder bodies of the variant commands, replaced as they are built.
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"

namespace tabulon::reports {

void TRepoDesigner::SaveVariant() {}
void TRepoDesigner::RenameVariant() {}
void TQREditPanelForm::ThOnClose(vcl::TComponent*, vcl::TCloseAction&) {}
void TQREditPanelForm::BtnDeleteClick() {}
void TQREditPanelForm::SpeedButtonClearClick() {}
void TQREditPanelForm::BtnCancelClick() {}
void TQREditPanelForm::ClosePanel() {}

}  // namespace tabulon::reports
