// TGetXLSRepoNameDialogForm: asks the name of a new workbook report variant
// ("Выбор имени отчета"): the label "Укажите имя отчета:", the name box
// EditName, "Принять" (OK) and "Отмена". AskXLSReportName (xls_dm.h) shows
// it until a name is given or it is cancelled.
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "reports/designer/forms/name_dialog_form.h"

namespace tabulon::reports {

class TGetXLSRepoNameDialogForm : public TNameDialogForm {
  Q_OBJECT

 public:
  explicit TGetXLSRepoNameDialogForm(vcl::TComponent* owner);
};

}  // namespace tabulon::reports
