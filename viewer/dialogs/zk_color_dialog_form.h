// TzkColorDialogForm: the colour picker the table editor opens: a list of
// named colours, and the platform's colour dialog behind "Редактировать";
// EditColorDialog runs it on a colour.
//
// Ownership: a modal form (modal_dialog_form.h); the widgets and the colour
// dialog belong to it and live as long as the form. The colour dialog runs
// through services::ExecModal, so a modal responder answers it under test.
// GUI thread only.
#pragma once

#include "platform/vcl/colors.h"
#include "viewer/dialogs/modal_dialog_form.h"

class QColorDialog;

namespace tabulon::vcl {
class TColorListBox;
}

namespace tabulon::viewer {

class TzkColorDialogForm : public TModalDialogForm {
  Q_OBJECT

 public:
  explicit TzkColorDialogForm(vcl::TComponent* owner);

  // Opens the colour dialog at the list's selection; on OK selects the
  // chosen colour in the list (as a custom colour when it is not listed).
  void Button3Click();

  vcl::TColorListBox* EditColor() const { return edit_color_; }
  QFrame* Bevel1() const { return bevel1_; }
  QFrame* Bevel2() const { return bevel2_; }
  QPushButton* Button1() const { return button1_; }
  QPushButton* Button2() const { return button2_; }
  QColorDialog* ColorDialog() const { return color_dialog_; }
  QPushButton* Button3() const { return button3_; }

 private:
  vcl::TColorListBox* edit_color_;
  QFrame* bevel1_;
  QFrame* bevel2_;
  QPushButton* button1_;
  QPushButton* button2_;
  QColorDialog* color_dialog_;
  QPushButton* button3_;
};

// Shows the colour picker (a form of its own, freed before returning) with
// `color` selected; on OK sets `color` to the selection and returns true,
// else leaves it and returns false.
[[nodiscard]] bool EditColorDialog(vcl::TColor& color);

}  // namespace tabulon::viewer
