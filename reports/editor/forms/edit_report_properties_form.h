// TEditReportPropertiesForm: the report properties editor: margins,
// columns, paper, orientation, units, output bin, duplex and the report's
// print options. The output bin and duplex act on the printer settings at
// once; the rest is stored back by "Принять". The designer creates the
// form, sets the three fields and frees it; GUI thread only.
#pragma once

#include <functional>

#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace tabulon::report {
class TQRPageSetup;
struct TQRPrinterSettings;
}  // namespace tabulon::report

namespace tabulon::reports {

class TRepoEdit;

inline constexpr const char* kNoRepoEditMessage = "Не указан объект - редактор отчетов";
inline constexpr const char* kNoReportMessage = "Не указан объект - отчет";

class TEditReportPropertiesForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TEditReportPropertiesForm(vcl::TComponent* owner);

  QSpinBox* EditTop = nullptr;
  QSpinBox* EditLeft = nullptr;
  QSpinBox* EditRight = nullptr;
  QSpinBox* EditBottom = nullptr;
  QSpinBox* EditColumns = nullptr;
  QSpinBox* EditColumnSpace = nullptr;
  QSpinBox* EditLength = nullptr;
  QSpinBox* EditWidth = nullptr;
  QComboBox* EditPaperSize = nullptr;
  QComboBox* EditOrientation = nullptr;
  QComboBox* EditUnits = nullptr;
  QComboBox* EditOutputBin = nullptr;
  QCheckBox* EditRuler = nullptr;
  QCheckBox* EditPrintIfEmpty = nullptr;
  QCheckBox* EditFirstPageHeader = nullptr;
  QCheckBox* EditLastPageFooter = nullptr;
  QCheckBox* EditDuplex = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  QPushButton* BitBtnDefault = nullptr;

  // The editor, its report's page settings and printer settings; set by
  // the caller before showing, kept alive meanwhile. A null page or
  // printer settings field means the report's own.
  TRepoEdit* ThRepEdit = nullptr;
  report::TQRPageSetup* ThPage = nullptr;
  report::TQRPrinterSettings* ThPrinterSettings = nullptr;

  // Called after "Принять" stored the values (the designer refreshes its
  // tool window). Nothing when unset.
  std::function<void()> OnStored;
  // "По умолчанию": the designer clears the variant; returns true when its
  // tool window is hidden afterwards, which closes this form. Nothing when
  // unset.
  std::function<bool()> OnDefault;

  // Shows the report's values in the controls (runs on each show).
  void FormShow();
  // "Принять": closes, then stores the values back.
  void BitBtnOkClick();
  void BitBtnDefaultClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  // The editor's report's settings; null after showing the matching error
  // message.
  [[nodiscard]] bool CheckReport();
  [[nodiscard]] report::TQRPageSetup* Page() const;
  [[nodiscard]] report::TQRPrinterSettings* PrinterSettings() const;
  void StoreValues();

  bool filling_ = false;
  // The rounded numbers shown, so that untouched controls keep the exact
  // values they stand for.
  struct Shown {
    int top = 0;
    int left = 0;
    int right = 0;
    int bottom = 0;
    int column_space = 0;
    int length = 0;
    int width = 0;
  };
  Shown shown_;
};

}  // namespace tabulon::reports
