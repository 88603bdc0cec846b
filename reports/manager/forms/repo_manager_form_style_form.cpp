// The preview style dialog of the print manager.
#include "reports/manager/forms/repo_manager_form_style_form.h"

namespace tabulon::reports {

TRepoManagerFormStyleForm::TRepoManagerFormStyleForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TRepoManagerFormStyleForm"), QSize(300, 120)) {}

}  // namespace tabulon::reports
