// The font editor: its controls, moving a font into and out of them, and
// the platform's font dialog.
#include "viewer/dialogs/zk_font_dialog_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "platform/vcl/color_boxes.h"
#include "services/gui/modal_responder.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::viewer {
namespace {

// Edits a font and its colour through a set of controls, with font_ as the working copy.
// SetSelectedFont takes a font into font_ and shows it in the controls; GetSelectedFont moves the
// controls' values back into font_ and then out to the caller. The controls do not write to font_
// while the user changes them, so it lags behind until GetSelectedFont runs. Button1Click
// therefore calls that first, before it hands font_ to the font dialog.
constexpr QSize kClientSize(345, 216);
constexpr int kMaxFontSize = 32767;

// The installed font families in alphabetical order.
QStringList FontFamilies() {
  QStringList families;
  for (const QString& family : QFontDatabase::families()) {
    // Private families are meant for the system's own interface, not for users to choose.
    if (!QFontDatabase::isPrivateFamily(family)) families << family;
  }
  families.sort(Qt::CaseInsensitive);
  families.removeDuplicates();
  return families;
}

// Selects the family in the list; a name the list lacks (a font that is
// not installed) is put in at its alphabetical place, so it is shown and
// given back as it is.
void SelectFontName(QComboBox& box, const QString& name) {
  // MatchFixedString alone ignores case, so the second flag is needed for an exact match. A font
  // named "tahoma" is thus not taken for a listed "Tahoma" but gets an entry of its own.
  int index = box.findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index < 0) {
    // The search relies on the order FontFamilies sorted by. With Arial and Verdana listed,
    // Calibri passes Arial and goes in at index 1; a name that sorts after all others stops at
    // count() and is appended.
    index = 0;
    while (index < box.count() && box.itemText(index).compare(name, Qt::CaseInsensitive) < 0) ++index;
    box.insertItem(index, name);
  }
  box.setCurrentIndex(index);
}

// Sets the size in points; 0 takes the application font's size (a font
// of size 0 would have no height).
void SetFontSize(QFont& font, int size) {
  // An unchanged size is not written back, so a font whose exact size is not a whole number of
  // points keeps it.
  if (size == vcl::FontPointSize(font)) return;
  if (size > 0) {
    font.setPointSize(size);
    return;
  }
  const QFont standard = QGuiApplication::font();
  // A font sized in pixels reports a point size of -1, so its pixel size is tried next.
  if (standard.pointSizeF() > 0) {
    font.setPointSizeF(standard.pointSizeF());
  } else if (standard.pixelSize() > 0) {
    font.setPixelSize(standard.pixelSize());
  }
}

}  // namespace

TzkFontDialogForm::TzkFontDialogForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TzkFontDialogForm"), kClientSize) {
  SetName(QStringLiteral("zkFontDialogForm"));
  setWindowTitle(QStringLiteral("Редактор шрифта:"));

  edit_font_name_ = new QComboBox(this);
  edit_font_name_->setObjectName(QStringLiteral("EditFontName"));
  edit_font_name_->setGeometry(16, 16, 225, 22);
  edit_font_name_->addItems(FontFamilies());
  // Shown until SetSelectedFont runs; where Tahoma is not installed, SelectFontName adds it to the
  // list.
  SelectFontName(*edit_font_name_, QStringLiteral("Tahoma"));

  bevel1_ = NewBevel("Bevel1", QRect(0, 0, kClientSize.width(), 2));
  label1_ = NewHotLightLabel(this, "Label1", QStringLiteral("- шрифт"), QPoint(249, 20));

  edit_font_size_ = new QSpinBox(this);
  edit_font_size_->setObjectName(QStringLiteral("EditFontSize"));
  edit_font_size_->setGeometry(16, 48, 73, 22);
  edit_font_size_->setAlignment(Qt::AlignCenter);
  // 0 is allowed because SetFontSize reads it as the application font's size.
  edit_font_size_->setRange(0, kMaxFontSize);

  edit_font_color_ = new vcl::TColorBox(this);
  edit_font_color_->setObjectName(QStringLiteral("EditFontColor"));
  edit_font_color_->setGeometry(16, 80, 161, 22);
  edit_font_color_->SetStyle(vcl::cbStandardColors | vcl::cbExtendedColors | vcl::cbSystemColors |
                             vcl::cbIncludeDefault | vcl::cbCustomColor | vcl::cbCustomColors);
  edit_font_color_->OnPickCustomColor = [this](vcl::TColor& color) {
    // Made for one pick and deleted afterwards; as a child of the form it would otherwise stay
    // until the form is freed, one more for each pick.
    QColorDialog* dialog = NewColorDialog(this, "CustomColorDialog");
    const bool picked = RunColorDialog(*dialog, color);
    delete dialog;
    return picked;
  };

  label2_ = NewHotLightLabel(this, "Label2", QStringLiteral("- размер"), QPoint(97, 52));
  label3_ = NewHotLightLabel(this, "Label3", QStringLiteral("- цвет"), QPoint(185, 84));

  check_bold_ = NewCheckBox(this, "CheckFontIsBold", QStringLiteral("Жирный"), QRect(16, 114, 150, 19));
  check_strike_out_ =
      NewCheckBox(this, "CheckFontIsStrikeOut", QStringLiteral("Зачеркнутый"), QRect(176, 114, 150, 19));
  check_underline_ =
      NewCheckBox(this, "CheckFontIsUnderline", QStringLiteral("Подчеркнутый"), QRect(176, 138, 150, 19));
  check_italic_ = NewCheckBox(this, "CheckFontIsItalic", QStringLiteral("С наклоном"), QRect(16, 138, 150, 19));

  bevel2_ = NewBevel("Bevel2", QRect(0, 168, kClientSize.width(), 2));
  button_ok_ =
      NewButton({"ButtonOk", QStringLiteral("Принять"), QRect(160, 180, 81, 25), vcl::mrOk, ButtonRole::kDefault});
  button_cancel_ = NewButton(
      {"ButtonCancel", QStringLiteral("Отмена"), QRect(249, 180, 81, 25), vcl::mrCancel, ButtonRole::kCancel});
  // Has no modal result, so the font dialog opens over the form and the form stays open.
  button1_ = NewButton({"Button1", QStringLiteral("Стд. диалог"), QRect(16, 180, 97, 25)});
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });

  font_dialog_ = new QFontDialog(this);
  font_dialog_->setObjectName(QStringLiteral("FontDialog"));
  font_dialog_->setOption(QFontDialog::DontUseNativeDialog);

  // The working font starts as the form's own font.
  font_ = vcl::TFont{font(), vcl::clWindowText};
  // Tab order follows the declaration order.
  setTabOrder(edit_font_name_, edit_font_size_);
  // Each call starts at the widget the call before it ended on. setTabOrder places its second
  // widget right after its first, so the calls have to run in this order to form one chain.
  setTabOrder(edit_font_size_, edit_font_color_);
  setTabOrder(edit_font_color_, check_bold_);
  setTabOrder(check_bold_, check_strike_out_);
  setTabOrder(check_strike_out_, check_underline_);
  setTabOrder(check_underline_, check_italic_);
  setTabOrder(check_italic_, button_ok_);
  setTabOrder(button_ok_, button_cancel_);
  setTabOrder(button_cancel_, button1_);
}

void TzkFontDialogForm::SetSelectedFont(const vcl::TFont* font) {
  // Null keeps the working font and just refreshes the controls, as Button1Click needs. Otherwise
  // the font is copied, so edits do not reach the caller's font before GetSelectedFont.
  if (font != nullptr) font_ = *font;
  SelectFontName(*edit_font_name_, font_.font.family());
  edit_font_color_->SetSelected(font_.color);
  edit_font_size_->setValue(vcl::FontPointSize(font_.font));
  check_bold_->setChecked(font_.font.bold());
  check_italic_->setChecked(font_.font.italic());
  check_underline_->setChecked(font_.font.underline());
  check_strike_out_->setChecked(font_.font.strikeOut());
}

void TzkFontDialogForm::GetSelectedFont(vcl::TFont* font) {
  // A reference, so the changes below land in the working font itself.
  QFont& f = font_.font;
  const QString name = edit_font_name_->currentText();
  // An empty name leaves the family as it was.
  if (!name.isEmpty() && name != f.family()) f.setFamily(name);
  font_.color = edit_font_color_->Selected();
  SetFontSize(f, edit_font_size_->value());
  // Each style is set just when it differs. QFont marks a property that is set as explicit, and
  // setBold would also replace a weight: a Black font already counts as bold and keeps its weight
  // here.
  if (f.bold() != check_bold_->isChecked()) f.setBold(check_bold_->isChecked());
  if (f.italic() != check_italic_->isChecked()) f.setItalic(check_italic_->isChecked());
  if (f.underline() != check_underline_->isChecked()) f.setUnderline(check_underline_->isChecked());
  if (f.strikeOut() != check_strike_out_->isChecked()) f.setStrikeOut(check_strike_out_->isChecked());
  // With null, only the working font is brought up to date.
  if (font != nullptr) *font = font_;
}

void TzkFontDialogForm::Button1Click() {
  // Without this step the font dialog would open on a font that lacks the user's latest changes.
  // On cancel the controls still show those changes, so nothing is lost.
  GetSelectedFont(nullptr);
  font_dialog_->setCurrentFont(font_.font);
  if (services::ExecModal(*font_dialog_) != QDialog::Accepted) return;
  // Only the QFont part is replaced; the font dialog returns no colour, so the one GetSelectedFont
  // has just stored stays.
  font_.font = font_dialog_->selectedFont();
  SetSelectedFont(nullptr);
}

}  // namespace tabulon::viewer
