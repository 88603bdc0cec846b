// The designer's frame: finding the designer of an editor, installing it
// as the editor's Edit, and the tool window it makes on first use.
#include "reports/designer/repo_designer.h"

#include "platform/report/quick_rep.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

TRepoDesigner::TRepoDesigner(TRepoEdit* editor) : vcl::TComponent(editor), editor_(editor) {}

TRepoDesigner::~TRepoDesigner() {
  FSelectedList.RepoEdit = nullptr;
  SetScreenCursor(std::nullopt);
  // The hook goes first: its connections and filters end with it.
  delete hook_.data();
}

TRepoDesigner& TRepoDesigner::Of(TRepoEdit& editor) {
  for (int i = 0; i < editor.ComponentCount(); ++i) {
    if (auto* designer = dynamic_cast<TRepoDesigner*>(editor.Components(i))) return *designer;
  }
  return *new TRepoDesigner(&editor);
}

void TRepoDesigner::Install() {
  static_cast<void>(TRepoEdit::SetEditHook([](TRepoEdit& editor) { TRepoDesigner::Of(editor).Edit(); }));
}

report::TQuickRep* TRepoDesigner::Report() const { return editor_->Report(); }

TQREditPanelForm* TRepoDesigner::Panel() const { return qobject_cast<TQREditPanelForm*>(editor_->FthPanel.data()); }

TQREditPanelForm& TRepoDesigner::PanelForm() {
  if (Panel() == nullptr) editor_->FthPanel = new TQREditPanelForm(this);
  return *Panel();
}

}  // namespace tabulon::reports
