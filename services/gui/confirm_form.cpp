// The confirmation box.
#include "services/gui/confirm_form.h"

#include "platform/rtl/modal_result.h"
#include "services/core/string_helpers.h"
#include "services/core/user_texts.h"
#include "services/gui/modal_responder.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tabulon::services {
namespace {
// Builds and runs a modal question box with two buttons and an optional third below them.
// ConfirmDialog creates the form, calls Setup once and returns the result of ExecModal. The
// constructor fills in default texts; Setup replaces them and then has the box sized, and
// LayoutBottom places the buttons by their current widths.
constexpr int kButtonTop = 16;
// The first row ends at 16 + 25 = 41, which leaves 9 pixels above the third button.
constexpr int kIgnoreTop = 50;
constexpr int kBevelTop = 0;
constexpr int kButtonGap = 7;
}  // namespace

TConfirmForm1::TConfirmForm1(QWidget* parent) : TDialogFrame(Panels{7, 10, 10, 88, QSize(260, 90)}, parent) {
  setObjectName(QStringLiteral("TConfirmForm1"));
  setWindowTitle(LoadUserText(kTextConfirmation));
  TextLabel()->setObjectName(QStringLiteral("LabelText"));
  TextLabel()->setText(LoadUserText(kTextConfirmOperation));

  auto* bevel = new QFrame(PanelBottom());
  bevel->setObjectName(QStringLiteral("BevelBottom"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel_ = bevel;

  const auto make_button = [&](const char* name, const QString& caption, int result) {
    auto* b = new QPushButton(caption, PanelBottom());
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(107, 25);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
  };
  btn_ok_ = make_button("BtnOk", LoadUserText(kTextYes), vcl::mrOk);
  // Captions and results differ: the "No" button returns mrCancel, and the one created with the
  // "Cancel" text returns mrIgnore.
  btn_no_ = make_button("BtnNo", LoadUserText(kTextNo), vcl::mrCancel);
  btn_ignore_ = make_button("BtnIgnore", LoadUserText(kTextCancel), vcl::mrIgnore);
  btn_ok_->setDefault(true);
  btn_ok_->setFocus();
}

void TConfirmForm1::Widen(QPushButton* button, const QString& caption) {
  button->setText(caption);
  // The 16 pixels are room around the caption. Buttons only grow: a caption of 80 needs 96 and
  // keeps the width of 107, while one of 120 gives 136.
  const int needed = button->fontMetrics().horizontalAdvance(caption) + 16;
  if (needed > button->width()) button->setFixedWidth(needed);
}

void TConfirmForm1::Setup(const QString& text, const QString& ignore_caption, const QString& ok_caption,
                          const QString& no_caption, const QString& caption) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  // Blank text keeps the constructor's default question; other text is shown untrimmed.
  if (!TrimStr(text).isEmpty()) TextLabel()->setText(text);
  if (!ignore_caption.isEmpty()) {
    Widen(btn_ignore_, ignore_caption);
  } else {
    btn_ignore_->hide();
    // Without the third button the panel needs a single row: 16 * 2 + 25 - 0 = 57.
    SetBottomHeight(kButtonTop * 2 + btn_ok_->height() - kBevelTop);
  }
  if (!ok_caption.isEmpty()) Widen(btn_ok_, ok_caption);
  if (!no_caption.isEmpty()) Widen(btn_no_, no_caption);
  // Taken after the captions are set, since they can widen the buttons. isHidden() is used because
  // isVisible() is false for every button until the form is shown. Default widths give max(167,
  // 288) = 288.
  const int buttons =
      std::max(btn_ignore_->isHidden() ? 0 : btn_ignore_->width() + 60, btn_ok_->width() + btn_no_->width() + 74);
  FitToText(buttons);
  btn_ok_->setFocus();
}

void TConfirmForm1::LayoutBottom() {
  const int width = PanelBottom()->width();
  bevel_->setGeometry(10, kBevelTop, width - 20, 2);
  // Centres the pair with its gap: in a panel 400 wide, 200 - 221 / 2 puts the first button at 90
  // and the second at 204.
  const int ok_left = width / 2 - (btn_ok_->width() + btn_no_->width() + kButtonGap) / 2;
  btn_ok_->move(ok_left, kButtonTop);
  btn_no_->move(ok_left + btn_ok_->width() + kButtonGap, kButtonTop);
  btn_ignore_->move((width - btn_ignore_->width()) / 2, kIgnoreTop);
}

int ConfirmDialog(const QString& text, const QString& ignore_caption, const QString& ok_caption,
                  const QString& no_caption, const QString& caption) {
  // A local form, so it is destroyed on return, after its result has been read.
  TConfirmForm1 form;
  form.Setup(text, ignore_caption, ok_caption, no_caption, caption);
  QCoreApplication::processEvents();
  const int result = ExecModal(form);
  QCoreApplication::processEvents();
  // Escape and the close box reject the box: that is "Нет".
  return result == QDialog::Rejected ? vcl::mrCancel : result;
}

}  // namespace tabulon::services
