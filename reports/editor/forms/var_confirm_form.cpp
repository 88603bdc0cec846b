// The report editor's print dialog.
#include "reports/editor/forms/var_confirm_form.h"

#include <QSpinBox>

namespace tabulon::reports {

TVarConfirmForm::TVarConfirmForm(vcl::TComponent* owner, TRepoEdit* editor)
    : viewer::TModalDialogForm(owner, QStringLiteral("TVarConfirmForm"), QSize(420, 300)), editor_(editor) {}
TVarConfirmForm::~TVarConfirmForm() = default;

int TVarConfirmForm::GetCount() const { return SpinEditCount != nullptr ? SpinEditCount->value() : 1; }

}  // namespace tabulon::reports
