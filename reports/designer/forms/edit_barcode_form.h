// TEditBarCodeForm: the barcode element's editor ("Редактор штрих-кодов").
// The designer copies an element's properties into the preview element
// EditBarcode, each control sets its option on the preview at once, and on
// "Принять" the designer copies them back (CopyBarcodeProperties).
// Ownership: a modal form; the preview element and the widgets belong to
// it. GUI thread only.
#pragma once

#include <optional>

#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tabulon::vcl {
class TColorBox;
}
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

// The number a ratio or width edit holds: trimmed, "." or "," as the
// decimal mark; nullopt for text that is no number above 0.
[[nodiscard]] std::optional<double> BarcodeMeasureFromText(const QString& text);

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

  QLineEdit* EditValue = nullptr;
  QPushButton* ButtonValue = nullptr;  // opens the expression builder on EditValue
  QLineEdit* EditSupplementalvalue = nullptr;
  QPushButton* ButtonSupplementalvalue = nullptr;
  QComboBox* EditType = nullptr;
  QRadioButton* ButtonA = nullptr;
  QRadioButton* ButtonB = nullptr;
  vcl::TColorBox* EditColor = nullptr;
  vcl::TColorBox* EditBarColor = nullptr;
  QPushButton* ButtonFont = nullptr;
  QLineEdit* EditSpaceRatio = nullptr;
  QLineEdit* EditWidth = nullptr;
  QCheckBox* CheckAddCheckChar = nullptr;
  QCheckBox* CheckNullBefore = nullptr;
  QCheckBox* CheckShowCode = nullptr;
  QCheckBox* CheckShowGuardChars = nullptr;
  QCheckBox* CheckTallGuardBars = nullptr;
  QCheckBox* CheckBearerBars = nullptr;
  QCheckBox* CheckFormat = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;

 private:
  void CreateControls();
  void CreateOptionBoxes();
  void ConnectControls();
  // Runs the expression builder on the edit's text and keeps its result.
  void EditExpression(QLineEdit& edit);
  void ChooseFont();

  // True while CheckButtons fills the controls: they then set nothing.
  bool filling_ = false;
};

}  // namespace tabulon::reports
