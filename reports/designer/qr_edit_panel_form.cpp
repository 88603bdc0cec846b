// The tool window's construction: tool bars, menus and their captions.
#include "reports/designer/qr_edit_panel_form.h"

#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

TQREditPanelForm::TQREditPanelForm(TRepoDesigner* designer)
    : vcl::TForm(&designer->Editor(), QStringLiteral("TQREditPanelForm")), designer_(designer) {}

TQREditPanelForm::~TQREditPanelForm() = default;

void TQREditPanelForm::SetEditorButtons() {}

}  // namespace tabulon::reports
