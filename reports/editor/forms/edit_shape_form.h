// TEditShapeForm: the shape editor: a preview shape and the controls for
// its kind, pen mode, pen style, pen colour, pen width and rounding
// factor; every control changes the preview at once. The designer copies
// a shape into the preview, shows the form and copies the preview back on
// OK. Created and freed by the designer; GUI thread only. The preview
// shape is owned by the form.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tabulon::vcl {
class TColorBox;
}

namespace tabulon::report {
class TQRShape;
}

namespace tabulon::reports {

// The rounding factor a text stands for: trimmed, read as a decimal with
// "." or ","; empty or unreadable text gives 0.
[[nodiscard]] double RoundFactorFromText(const QString& text);

class TEditShapeForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TEditShapeForm(vcl::TComponent* owner);

  report::TQRShape* SeeImage = nullptr;
  QComboBox* EditShapeType = nullptr;
  QComboBox* EditMode = nullptr;
  QComboBox* EditStyle = nullptr;
  vcl::TColorBox* EditPenColor = nullptr;
  QSpinBox* EditWidth = nullptr;
  QLineEdit* EditroundFactor = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;

  // Shows the preview shape's values in the controls.
  void CheckButtons();

 private:
  void CreateControls();
  // Copies one control's value into the preview (skipped while
  // CheckButtons fills the controls).
  void ApplyPen();

  bool filling_ = false;
};

}  // namespace tabulon::reports
