// The barcode element's editor "Редактор штрих-кодов".
#include "reports/designer/forms/edit_barcode_form.h"

#include "reports/barcode/re_barcode.h"

namespace tabulon::reports {

void CopyBarcodeProperties(const TREBarcode&, TREBarcode&) {}

TEditBarCodeForm::TEditBarCodeForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TEditBarCodeForm"), QSize(480, 360)),
      EditBarcode(new TREBarcode(this)) {}

void TEditBarCodeForm::CheckButtons() {}

}  // namespace tabulon::reports
