// The shared dialog frame.
#include "services/gui/dialog_frame.h"

#include "platform/vcl/application.h"
#include "services/core/dialog_geometry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "platform/vcl/tahoma_font.h"

namespace tabulon::services {

// Builds a dialog of fixed edge panels around a scrolled text, then sizes it and centres it on the
// main form's screen. FitToText works from the label's text and the stored panel sizes, so the
// text and any SetBottomHeight call have to come before it. Resizing and showing both call
// LayoutBottom, where a derived class places its buttons, and a timer keeps a visible dialog in
// front.
QFont DialogFont() { return vcl::TahomaFont(11); }

QRect MainFormScreenGeometry() {
  QScreen* screen = nullptr;
  if (QWidget* main = vcl::MainForm()) screen = main->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // The fixed rectangle is used only when there is no screen at all, so callers get a usable size
  // in each case.
  return screen == nullptr ? QRect(0, 0, 1024, 768) : screen->geometry();
}

TDialogFrame::TDialogFrame(const Panels& panels, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      panels_(panels) {
  setFont(DialogFont());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  top_ = new QWidget(this);
  top_->setObjectName(QStringLiteral("PanelTop"));
  top_->setFixedHeight(panels.top_height);
  outer->addWidget(top_);

  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  left_ = new QWidget(this);
  left_->setObjectName(QStringLiteral("PanelLeft"));
  left_->setFixedWidth(panels.left_width);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBox"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The label fills the viewport, so a short text stays centred in the whole area.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_ = new QLabel(scroll_);
  text_->setAlignment(Qt::AlignCenter);
  text_->setTextFormat(Qt::PlainText);
  text_->setMinimumSize(panels.min_text);
  scroll_->setWidget(text_);
  right_ = new QWidget(this);
  right_->setObjectName(QStringLiteral("PanelRight"));
  right_->setFixedWidth(panels.right_width);
  middle->addWidget(left_);
  middle->addWidget(scroll_, 1);
  middle->addWidget(right_);
  outer->addLayout(middle, 1);

  bottom_ = new QWidget(this);
  bottom_->setObjectName(QStringLiteral("PanelBottom"));
  bottom_->setFixedHeight(panels.bottom_height);
  outer->addWidget(bottom_);

  front_timer_ = new QTimer(this);
  front_timer_->setInterval(1000);
  connect(front_timer_, &QTimer::timeout, this, &TDialogFrame::BringToFront);
  front_timer_->start();
}

void TDialogFrame::SetBottomHeight(int height) {
  // FitToText reads panels_ and not the widget, so both have to change together.
  panels_.bottom_height = height;
  bottom_->setFixedHeight(height);
}

void TDialogFrame::FitToText(int min_width) {
  // Takes the larger value in each direction: a hint of 300 x 20 with a minimum of 200 x 50 gives
  // 300 x 50.
  const QSize hint = text_->sizeHint().expandedTo(panels_.min_text);
  DialogContent content;
  content.text = hint;
  content.side_panels = panels_.left_width + panels_.right_width;
  content.top_bottom = panels_.top_height + panels_.bottom_height;
  content.min_width = min_width;
  content.scroll_bar_width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QRect screen = MainFormScreenGeometry();
  const QSize client = DialogClientSize(content, screen.size());
  resize(client.expandedTo(minimumSize()));
  // Settle the panels now, so the first paint shows no transient scroll bars.
  layout()->activate();
  // Comes after resize because it uses the new size: on a screen centred at (960, 540), a 400 x
  // 200 dialog goes to (760, 440).
  move(screen.center() - QPoint(width() / 2, height() / 2));
}

void TDialogFrame::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutBottom();
}

void TDialogFrame::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayoutBottom();
  BringToFront();
}

void TDialogFrame::BringToFront() {
  // The timer runs from construction on, so it also ticks while the dialog is hidden.
  if (!isVisible()) return;
  raise();
  activateWindow();
}

}  // namespace tabulon::services
