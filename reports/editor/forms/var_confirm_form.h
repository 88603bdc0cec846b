// TVarConfirmForm: the report editor's print dialog: variant tree,
// printer list, copies, the "на 1 листе" switch, the print, preview,
// editor and cancel buttons, the preview-style button, the variant popup
// menu and the composite report that prints the copies as one stream.
// Owned by the editor that shows it; GUI thread only. Widget and action
// pointers stay valid as long as the form.
#pragma once

#include <functional>

#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace tabulon::report {
class TQuickRep;
class TQRCompositeReport;
}  // namespace tabulon::report

namespace tabulon::reports {

class TRepoEdit;

// The dialog's modal results.
inline constexpr vcl::TModalResult kVarConfirmPrint = vcl::mrOk;
inline constexpr vcl::TModalResult kVarConfirmPreview = vcl::mrYes;
inline constexpr vcl::TModalResult kVarConfirmEdit = vcl::mrRetry;
inline constexpr vcl::TModalResult kVarConfirmCancel = vcl::mrCancel;

// The height of a small (tool window) caption: the step by which print
// dialogs open below each other.
[[nodiscard]] int SmallCaptionHeight();

// The hints of the print dialogs' one-sheet switch and preview-style
// button.
[[nodiscard]] QString OnePaperHint();
[[nodiscard]] QString PreviewStyleHint();

// Moves a dialog that would open centred one small caption lower for each
// other open form of its class, and makes it keep that designed place.
void StackBelowFormsOfItsClass(vcl::TForm& form);

// The controls both print dialogs lay out alike: the variant tree (no
// header or root lines, read-only, one node selected, a context menu of
// its own) at `tree_bounds`, and in the column at `column_left` the
// printer label and list, the copies label and box (1 to 1000, bold) and
// the "на 1 листе" box with its hint. The widgets are the form's children.
struct TPrintDialogControls {
  QTreeWidget* tree = nullptr;
  QLabel* printer_label = nullptr;
  QComboBox* printers = nullptr;
  QLabel* copies_label = nullptr;
  QSpinBox* copies = nullptr;
  QCheckBox* one_paper = nullptr;
};
[[nodiscard]] TPrintDialogControls NewPrintDialogControls(QWidget* form, const QRect& tree_bounds, int column_left);

// A right click on `tree` selects the node under the mouse through
// `select`, then opens `menu` there.
void PopupOnRightClick(QTreeWidget* tree, QMenu* menu, const std::function<void(QTreeWidgetItem*)>& select);

class TVarConfirmForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  // `editor` is the report editor whose variants are offered (may be null
  // in tests of the layout).
  TVarConfirmForm(vcl::TComponent* owner, TRepoEdit* editor);
  ~TVarConfirmForm() override;

  QTreeWidget* EditCurrentVariant = nullptr;
  QComboBox* ListPrinters = nullptr;
  QSpinBox* SpinEditCount = nullptr;
  QCheckBox* CheckInOnePaper = nullptr;
  QPushButton* BitBtnPrint = nullptr;
  QPushButton* BitBtnPreview = nullptr;
  QPushButton* BitBtnEdit = nullptr;
  QPushButton* BitBtnNo = nullptr;
  QPushButton* BtnStyle = nullptr;
  report::TQRCompositeReport* QRCompositeReport = nullptr;
  QMenu* zkPopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N4 = nullptr;
  QAction* N6 = nullptr;
  QAction* N5 = nullptr;
  // The report the composite report repeats.
  report::TQuickRep* thRep = nullptr;

  // The copies box's value.
  [[nodiscard]] int GetCount() const;

  // The style button: asks the preview style in TVarFormStyleForm.
  void BtnStyleClick();
  // Deletes the selected variant's file after asking (see the .cpp).
  void N6Click();

 private:
  void FormCreate();
  void CreateControls();
  void CreatePopupMenu();

  TRepoEdit* editor_ = nullptr;
};

}  // namespace tabulon::reports
