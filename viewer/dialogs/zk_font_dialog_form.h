// TzkFontDialogForm: the font editor the table editor opens: the font's
// name, size and colour, four style boxes, and the platform's font dialog
// behind "Стд. диалог". The form works on its own copy of a font (the
// font dialog's font): SetSelectedFont puts a font into the controls,
// GetSelectedFont takes it back out.
//
// Ownership: a modal form (modal_dialog_form.h); the widgets and the font
// dialog belong to it and live as long as the form. The platform's dialogs
// run through services::ExecModal, so a modal responder answers them under
// test. GUI thread only.
#pragma once

#include "platform/vcl/font.h"
#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLabel;
class QSpinBox;

namespace tabulon::vcl {
class TColorBox;
}

namespace tabulon::viewer {

class TzkFontDialogForm : public TModalDialogForm {
  Q_OBJECT

 public:
  explicit TzkFontDialogForm(vcl::TComponent* owner);

  // Copies `font` into the working font when given, then shows the working
  // font in the controls: name, colour, size and the four styles.
  void SetSelectedFont(const vcl::TFont* font);
  // Sets the working font from the controls (name, colour, size, then each
  // style added or removed by its box) and copies it into `font` when
  // given. What the controls still show as it was is left as it was, so a
  // font comes back unchanged when nothing was changed. A size of 0 gives
  // the application font's size.
  void GetSelectedFont(vcl::TFont* font);
  // Takes the controls into the working font, runs the platform's font
  // dialog on it, and on OK shows the dialog's font in the controls.
  void Button1Click();

  // The working font (what the font dialog starts from).
  [[nodiscard]] const vcl::TFont& WorkingFont() const { return font_; }

  QComboBox* EditFontName() const { return edit_font_name_; }
  QFrame* Bevel1() const { return bevel1_; }
  QLabel* Label1() const { return label1_; }
  QSpinBox* EditFontSize() const { return edit_font_size_; }
  vcl::TColorBox* EditFontColor() const { return edit_font_color_; }
  QLabel* Label2() const { return label2_; }
  QLabel* Label3() const { return label3_; }
  QCheckBox* CheckFontIsBold() const { return check_bold_; }
  QCheckBox* CheckFontIsStrikeOut() const { return check_strike_out_; }
  QCheckBox* CheckFontIsUnderline() const { return check_underline_; }
  QCheckBox* CheckFontIsItalic() const { return check_italic_; }
  QFrame* Bevel2() const { return bevel2_; }
  QPushButton* ButtonOk() const { return button_ok_; }
  QPushButton* ButtonCancel() const { return button_cancel_; }
  QPushButton* Button1() const { return button1_; }
  QFontDialog* FontDialog() const { return font_dialog_; }

 private:
  vcl::TFont font_;

  QComboBox* edit_font_name_;
  QFrame* bevel1_;
  QLabel* label1_;
  QSpinBox* edit_font_size_;
  vcl::TColorBox* edit_font_color_;
  QLabel* label2_;
  QLabel* label3_;
  QCheckBox* check_bold_;
  QCheckBox* check_strike_out_;
  QCheckBox* check_underline_;
  QCheckBox* check_italic_;
  QFrame* bevel2_;
  QPushButton* button_ok_;
  QPushButton* button_cancel_;
  QPushButton* button1_;
  QFontDialog* font_dialog_;
};

}  // namespace tabulon::viewer
