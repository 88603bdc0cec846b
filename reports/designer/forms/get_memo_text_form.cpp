// The caption text editor "Ввод текста:".
#include "reports/designer/forms/get_memo_text_form.h"

namespace tabulon::reports {

TGetMemoTextForm::TGetMemoTextForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TGetMemoTextForm"), QSize(400, 300)) {}

}  // namespace tabulon::reports
