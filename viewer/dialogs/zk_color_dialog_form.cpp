// The colour picker form and the routine that runs it.
#include "viewer/dialogs/zk_color_dialog_form.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QPushButton>

#include <memory>

#include "platform/vcl/color_boxes.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::viewer {
namespace {
// Lets the user pick a colour from a list or mix one in the colour dialog. The list's selection is
// where the colour is kept: EditColorDialog sets it before showing the form and reads it after
// mrOk, and Button3Click starts the colour dialog from it and writes the answer back. One colour
// dialog, owned by the form, serves both that button and the list's own custom colour entry.
constexpr QSize kClientSize(283, 276);
}  // namespace

TzkColorDialogForm::TzkColorDialogForm(vcl::TComponent* owner)
    : TModalDialogForm(owner, QStringLiteral("TzkColorDialogForm"), kClientSize) {
  SetName(QStringLiteral("zkColorDialogForm"));
  setWindowTitle(QStringLiteral("Редактор цвета:"));

  edit_color_ = new vcl::TColorListBox(this);
  edit_color_->setObjectName(QStringLiteral("EditColor"));
  edit_color_->setGeometry(16, 16, 251, 197);
  edit_color_->SetStyle(vcl::cbStandardColors | vcl::cbExtendedColors | vcl::cbSystemColors | vcl::cbIncludeNone |
                        vcl::cbIncludeDefault | vcl::cbCustomColor | vcl::cbCustomColors);
  edit_color_->SetSelected(vcl::clBtnHighlight);

  bevel1_ = NewBevel("Bevel1", QRect(0, 0, kClientSize.width(), 2));
  bevel2_ = NewBevel("Bevel2", QRect(0, 228, kClientSize.width(), 2));
  button1_ =
      NewButton({"Button1", QStringLiteral("Принять"), QRect(125, 240, 71, 25), vcl::mrOk, ButtonRole::kDefault});
  button2_ =
      NewButton({"Button2", QStringLiteral("Отмена"), QRect(200, 240, 71, 25), vcl::mrCancel, ButtonRole::kCancel});
  color_dialog_ = NewColorDialog(this, "ColorDialog");
  // No result is given, so mrNone applies and a click leaves the form open.
  button3_ = NewButton({"Button3", QStringLiteral("Редактировать"), QRect(12, 240, 109, 25)});
  connect(button3_, &QPushButton::clicked, this, [this] { Button3Click(); });

  // The colour is passed by reference and changes just when this returns true, as RunColorDialog
  // leaves it alone on cancel.
  edit_color_->OnPickCustomColor = [this](vcl::TColor& color) { return RunColorDialog(*color_dialog_, color); };
  setTabOrder(edit_color_, button1_);
  setTabOrder(button1_, button2_);
  setTabOrder(button2_, button3_);
}

void TzkColorDialogForm::Button3Click() {
  vcl::TColor color = edit_color_->Selected();
  if (RunColorDialog(*color_dialog_, color)) edit_color_->SetSelected(color);
}

bool EditColorDialog(vcl::TColor& color) {
  // The form has no owner, so the unique_ptr alone frees it, on either return.
  const auto form = std::make_unique<TzkColorDialogForm>(nullptr);
  form->EditColor()->SetSelected(color);
  QCoreApplication::processEvents();
  if (form->ShowModal() != vcl::mrOk) return false;
  // Has to be read while the form still exists, as the list is freed with it.
  color = form->EditColor()->Selected();
  return true;
}

}  // namespace tabulon::viewer
