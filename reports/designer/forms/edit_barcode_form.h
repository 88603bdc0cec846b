// TEditBarCodeForm: the barcode element's editor ("Редактор штрих-кодов").
// The designer copies an element's properties into the preview element
// EditBarcode, each control sets its option on the preview at once, and on
// "Принять" the designer copies them back (CopyBarcodeProperties).
// Ownership: a modal form; the preview element and the widgets belong to
// it. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

namespace tabulon::report {
class TQREvEnvironment;
}

namespace tabulon::reports {

class TREBarcode;

// Copies every editable property of a barcode element (value, supplemental
// value, type, Code 128 subset, colours, font, bar-to-space ratio, bar
// width, check character, leading zeros, code display, guard characters,
// tall guard bars, bearer bars, check format).
void CopyBarcodeProperties(const TREBarcode& from, TREBarcode& to);

class TEditBarCodeForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TEditBarCodeForm(vcl::TComponent* owner);

  // Shows the preview element's properties in the controls.
  void CheckButtons();

  // The preview element (the form's own).
  TREBarcode* EditBarcode = nullptr;
  // The environment the expression buttons hand to the builder; may be null.
  const report::TQREvEnvironment* Environment = nullptr;
  // Owner of the datasets the expression builder lists; may be null.
  vcl::TComponent* DataForm = nullptr;
};

}  // namespace tabulon::reports
