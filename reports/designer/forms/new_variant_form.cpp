// The new variant's name dialog "Введите имя нового варианта:".
#include "reports/designer/forms/new_variant_form.h"

namespace tabulon::reports {

TNewVariantForm::TNewVariantForm(vcl::TComponent* owner)
    : TNameDialogForm(owner, {.class_name = QStringLiteral("TNewVariantForm"),
                              .name = QStringLiteral("NewVariantForm"),
                              .caption = QStringLiteral("Введите имя нового варианта:"),
                              .label = QStringLiteral("Наименование:"),
                              .cancel = QStringLiteral("Отмена")}) {}

}  // namespace tabulon::reports
