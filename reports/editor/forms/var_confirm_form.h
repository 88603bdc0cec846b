// TVarConfirmForm: the report editor's print dialog: variant tree,
// printer list, copies, the "на 1 листе" switch, the print, preview,
// editor and cancel buttons, the preview-style button, the variant popup
// menu and the composite report that prints the copies as one stream.
// Owned by the editor that shows it; GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace tabulon::report {
class TQuickRep;
class TQRCompositeReport;
}  // namespace tabulon::report

namespace tabulon::reports {

class TRepoEdit;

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

 private:
  TRepoEdit* editor_ = nullptr;
};

}  // namespace tabulon::reports
