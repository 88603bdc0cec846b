// TSeeAllForm: the element list of the report editor: one line per band
// and printable element of the editor's elements owner; "Выбор" or a double
// click picks the element of the selected line. SeeAllLines gives the
// list's lines without any widget. The editor creates and frees the form;
// GUI thread only.
#pragma once

#include <QStringList>

#include "viewer/dialogs/modal_dialog_form.h"

class QListWidget;
class QPushButton;

namespace tabulon::vcl {
class TComponent;
}

namespace tabulon::reports {

class TRepoEdit;

// The line of one component ("Name : <kind>    (x:<left>,y:<top>)"); empty
// for a component that is neither a band nor a printable element.
[[nodiscard]] QString SeeAllLine(const vcl::TComponent& component);
// The lines of every band and printable element `owner` owns, in
// component order.
[[nodiscard]] QStringList SeeAllLines(const vcl::TComponent& owner);
// The lines of the editor's elements owner (ERepoEditError when the
// editor has no report).
[[nodiscard]] QStringList SeeAllLines(TRepoEdit& editor);

class TSeeAllForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TSeeAllForm(vcl::TComponent* owner);

  QListWidget* Spis = nullptr;
  QPushButton* BitBtnOk = nullptr;
  // The editor whose elements are listed; the caller sets it before
  // showing the form and keeps it alive meanwhile.
  TRepoEdit* ThEditor = nullptr;
  // The element chosen; null until one is. Valid while the element lives.
  vcl::TComponent* UserVibor = nullptr;

  // Fills the list from ThEditor (runs on each show).
  void FillList();
  // "Выбор": a line other than the first picks its element and closes.
  void BitBtnOkClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tabulon::reports
