// The desktop alert window.
#include "services/gui/desktop_alert.h"

#include "platform/rtl/date_format.h"
#include "platform/rtl/date_time.h"
#include "services/gui/alert_images.h"
#include "services/gui/cell_drawing.h"
#include "services/gui/dialog_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace tabulon::services {
namespace {
// Builds, paints and animates one alert window, driven by two timers. The constructor creates the
// child widgets and BuildLayout fixes their places and the window's size; Start begins the
// fade-in, whose last step starts the display countdown. The countdown, the close button, the menu
// or the mouse leaving lead to CloseAnimated, which uses the animation timer again for the
// fade-out and ends in Finish. The flags started_, closing_ and finished_ change only from false
// to true, so an alert cannot be started twice and Closed is emitted once.
constexpr int kAnimationSteps = 30;
constexpr int kAnimationStepMs = 10;
constexpr double kMaxOpacity = 240.0 / 255.0;
}  // namespace

TDesktopAlert::TDesktopAlert(const Content& content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      content_(content),
      look_(AlertLookOf(content.kind)),
      display_ms_(content.display_ms) {
  setObjectName(QStringLiteral("TDesktopAlert"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Covers a close() that does not pass through Finish; the destructor then emits Closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(DialogFont());
  setMouseTracking(true);

  header_label_ = new QLabel(this);
  header_label_->setObjectName(QStringLiteral("Header"));
  QFont header_font = font();
  header_font.setBold(true);
  header_label_->setFont(header_font);
  icon_label_ = new QLabel(this);
  message_label_ = new QLabel(this);
  message_label_->setObjectName(QStringLiteral("Message"));
  // Plain text makes tags in a message show as typed instead of being rendered.
  message_label_->setTextFormat(Qt::PlainText);
  message_label_->setWordWrap(true);
  message_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (content_.clickable) {
    message_label_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for a plain click, so eventFilter watches the label's mouse releases.
    message_label_->installEventFilter(this);
  }

  const auto make_button = [&](const char* name) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(kAlertButtonSize, kAlertButtonSize);
    b->setIconSize(QSize(16, 16));
    return b;
  };
  pin_button_ = make_button("PinButton");
  pin_button_->setIcon(AlertImage(kPinImage));
  connect(pin_button_, &QToolButton::clicked, this, &TDesktopAlert::Pin);
  close_button_ = make_button("CloseButton");
  close_button_->setText(QStringLiteral("×"));
  connect(close_button_, &QToolButton::clicked, this, &TDesktopAlert::CloseAnimated);

  menu_ = new QMenu(this);
  connect(menu_->addAction(QStringLiteral("Скопировать")), &QAction::triggered, this, &TDesktopAlert::CopyMessage);
  connect(menu_->addAction(QStringLiteral("Закрыть")), &QAction::triggered, this, &TDesktopAlert::CloseUnlessKept);
  connect(menu_->addAction(QStringLiteral("Закрыть все")), &QAction::triggered, this,
          &TDesktopAlert::CloseAllRequested);

  setToolTip(content_.message + QStringLiteral("\r\n") +
             vcl::FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"), vcl::Now()));

  animation_timer_ = new QTimer(this);
  animation_timer_->setInterval(kAnimationStepMs);
  connect(animation_timer_, &QTimer::timeout, this, &TDesktopAlert::AnimationStep);
  display_timer_ = new QTimer(this);
  display_timer_->setSingleShot(true);
  connect(display_timer_, &QTimer::timeout, this, &TDesktopAlert::CloseAnimated);

  BuildLayout();
}

TDesktopAlert::~TDesktopAlert() {
  if (!finished_) {
    finished_ = true;
    emit Closed();
  }
}

void TDesktopAlert::BuildLayout() {
  // Two buttons with a gap of 2 between them end 4 pixels before the right edge of the window.
  const int right_buttons = kAlertWidth - 4 - 2 * kAlertButtonSize - 2;  // left edge of the pin button
  if (content_.header.isEmpty()) {
    header_height_ = 0;
    header_label_->hide();
  } else {
    // Measured on a sample with a tall letter and a descender, so the row height does not depend
    // on the letters of the header.
    header_height_ =
        CalcTextRect(header_label_->font(), QStringLiteral("Hg"), 1000, vcl::TAlignment::taLeftJustify).height();
    header_label_->setText(content_.header);
    header_label_->setGeometry(kAlertIconLeft, 2, right_buttons - kAlertIconLeft - 4, header_height_);
  }
  pin_button_->move(right_buttons, 2);
  close_button_->move(right_buttons + kAlertButtonSize + 2, 2);

  const int icon_top = header_height_ + kAlertIconTop;
  if (look_.icon) {
    icon_label_->setPixmap(style()->standardIcon(*look_.icon, nullptr, this).pixmap(kAlertIconSize, kAlertIconSize));
    icon_label_->setGeometry(kAlertIconLeft, icon_top, kAlertIconSize, kAlertIconSize);
  } else {
    icon_label_->hide();
  }
  const int label_left = kAlertIconLeft + kAlertIconSize + 5;
  const int label_width = right_buttons - label_left;
  // The text is measured at the label's final width, because wrapping decides its height and the
  // window's height follows from that.
  const int text_height =
      CalcTextRect(message_label_->font(), content_.message, label_width, vcl::TAlignment::taLeftJustify).height();
  const int label_height = AlertLabelHeight(text_height, header_height_);
  const int height = AlertHeight(header_height_, label_height);
  message_label_->setText(content_.message);
  // The label's height is capped so that at least 10 pixels stay free below it.
  message_label_->setGeometry(label_left, icon_top, label_width, std::min(label_height, height - icon_top - 10));
  setFixedSize(kAlertWidth, height);
}

void TDesktopAlert::Start() {
  if (started_) return;
  started_ = true;
  // Transparent before show(), so the window does not flash at full opacity ahead of the first
  // step.
  setWindowOpacity(0.0);
  show();
  animation_step_ = 0;
  animation_timer_->start();
}

// Serves both fades: opacity changes linearly with the step, so at step 15 of 30 the fraction is
// 0.5 and the opacity 120/255 in either direction. closing_ selects the direction.
void TDesktopAlert::AnimationStep() {
  ++animation_step_;
  const double fraction = static_cast<double>(animation_step_) / kAnimationSteps;
  if (closing_) {
    setWindowOpacity(kMaxOpacity * (1.0 - fraction));
    if (animation_step_ >= kAnimationSteps) {
      animation_timer_->stop();
      Finish();
    }
    return;
  }
  setWindowOpacity(kMaxOpacity * fraction);
  if (animation_step_ >= kAnimationSteps) {
    // The timer has to stop first, because RestartDisplayCountdown does nothing while it is
    // active.
    animation_timer_->stop();
    RestartDisplayCountdown();
  }
}

void TDesktopAlert::CloseAnimated() {
  // Without this test a second request in the middle of the fade-out would begin it again at step
  // 0.
  if (closing_ || finished_) return;
  closing_ = true;
  display_timer_->stop();
  animation_step_ = 0;
  animation_timer_->start();
}

void TDesktopAlert::CloseUnlessKept() {
  if (display_ms_ != 0) CloseAnimated();
}

void TDesktopAlert::CloseNow() {
  closing_ = true;
  // Both timers stop, so neither fires between Finish and the deferred deletion, whichever fade
  // was running.
  animation_timer_->stop();
  display_timer_->stop();
  Finish();
}

void TDesktopAlert::Finish() {
  if (finished_) return;
  // Set before the signal, so a receiver that calls CloseNow in turn causes no second Closed.
  finished_ = true;
  emit Closed();
  hide();
  // Finish can run inside the timeout signal of the alert's own child timer, so deletion has to
  // wait for the event loop.
  deleteLater();
}

void TDesktopAlert::Pin() {
  tag_ = 1;
  pin_button_->setIcon(AlertImage(kPinnedImage));
  // The close button still works on a pinned alert, since it calls CloseAnimated directly and not
  // CloseUnlessKept.
  SetDisplayTime(0);
}

void TDesktopAlert::CopyMessage() { QGuiApplication::clipboard()->setText(content_.message); }

// A new nonzero time leaves a running countdown alone and counts from the next
// RestartDisplayCountdown.
void TDesktopAlert::SetDisplayTime(int ms) {
  display_ms_ = ms;
  if (ms == 0) display_timer_->stop();
}

void TDesktopAlert::StopDisplayTimer() { display_timer_->stop(); }

void TDesktopAlert::RestartDisplayCountdown() {
  display_timer_->stop();
  // The countdown starts once the alert is fully shown; parking and the
  // fade-in may ask earlier.
  if (display_ms_ > 0 && started_ && !closing_ && !animation_timer_->isActive()) {
    display_timer_->start(display_ms_);
  }
}

bool TDesktopAlert::DisplayTimerActive() const { return display_timer_->isActive(); }

void TDesktopAlert::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient window(0, 0, 0, height());
  window.setColorAt(0, look_.window_from);
  window.setColorAt(1, look_.window_to);
  p.fillRect(rect(), window);
  // The band takes the taller of header and buttons, so it lies behind the buttons even when there
  // is no header.
  const int caption_height = std::max(header_height_, kAlertButtonSize) + 4;
  QLinearGradient caption(0, 0, 0, caption_height);
  caption.setColorAt(0, look_.caption_from);
  caption.setColorAt(1, look_.caption_to);
  p.fillRect(QRect(0, 0, width(), caption_height), caption);
  p.setPen(look_.frame);
  // A one-pixel pen draws the right and bottom lines just outside the given rectangle; the
  // adjustment brings them back into the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TDesktopAlert::enterEvent(QEnterEvent* event) {
  // No countdown while the mouse is over the alert.
  display_timer_->stop();
  QWidget::enterEvent(event);
}

void TDesktopAlert::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Opening the popup menu can itself make the mouse leave, and closing now would take the menu
  // away with the alert.
  if (menu_->isVisible()) return;
  CloseUnlessKept();
}

void TDesktopAlert::mousePressEvent(QMouseEvent* event) {
  // Keeps the grip point within the window: a press at (510, 305) on a window at (500, 300) gives
  // (10, 5), and dragging to (600, 400) moves the window to (590, 395).
  if (event->button() == Qt::LeftButton) drag_offset_ = event->globalPosition().toPoint() - pos();
  QWidget::mousePressEvent(event);
}

void TDesktopAlert::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    move(event->globalPosition().toPoint() - drag_offset_);
    custom_location_ = true;
  }
  QWidget::mouseMoveEvent(event);
}

bool TDesktopAlert::eventFilter(QObject* watched, QEvent* event) {
  if (watched == message_label_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    emit MessageClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// popup() returns at once, so no nested event loop is running here if the alert is freed while its
// menu is open.
void TDesktopAlert::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

}  // namespace tabulon::services
