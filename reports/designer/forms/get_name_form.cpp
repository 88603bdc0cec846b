// The rename dialog "Выбор имени:".
#include "reports/designer/forms/get_name_form.h"

namespace tabulon::reports {

// Hands its class name, object name and texts to the base constructor, which builds the whole
// dialog, so the body here has nothing left to do.
TGetNameForm::TGetNameForm(vcl::TComponent* owner)
    : TNameDialogForm(owner, {.class_name = QStringLiteral("TGetNameForm"),
                              .name = QStringLiteral("GetNameForm"),
                              .caption = QStringLiteral("Выбор имени:"),
                              .label = QStringLiteral("Укажите новое имя для выбираемого варианта:"),
                              .cancel = QStringLiteral("Отменить")}) {}

}  // namespace tabulon::reports
