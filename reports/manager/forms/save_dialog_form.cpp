// The name dialog of report copies and saves.
#include "reports/manager/forms/save_dialog_form.h"

namespace tabulon::reports {

TSaveDialogForm::TSaveDialogForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TSaveDialogForm"), QSize(300, 120)) {}

}  // namespace tabulon::reports
