// The wait boxes: their controls, placement and stacking, the refresh, the
// elapsed-time label, the stop button, menu item and key, and the window
// messages on the box's handle.
#include "services/gui/wait_form.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include "platform/vcl/tahoma_font.h"
#include "services/core/user_texts.h"
#include "services/gui/work_area.h"

namespace tabulon::services {
namespace {

constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 75;

WaitClock& Clock() {
  static WaitClock clock;
  return clock;
}

// Show times and elapsed times must both come from here, since only their difference means
// anything. The steady clock keeps that difference right when the system time is changed.
int64_t WaitNow() {
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first show gets 1 and later ones larger numbers; Place compares them to tell which box was
// shown first.
uint64_t NextShowOrder() {
  static uint64_t order = 0;
  return ++order;
}

// The framework's virtual-key code of a Qt key, 0 when it has none here.
uint16_t VirtualKey(int key) {
  // Qt numbers these keys by their ASCII capitals and digits, as the virtual-key codes do, so
  // Key_A passes through as 0x41.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<uint16_t>(key);
  }
  // F5 is four past F1, which gives 0x70 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Insert: return 0x2D;
    default: return 0;
  }
}

// Modifiers other than these three, such as the keypad flag, are dropped, so they cannot spoil a
// comparison with the stop key's state.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// Without a colour group, setColor sets the active, inactive and disabled colours alike, so the
// label keeps its colour when the box is not the active window.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

}  // namespace

WaitClock SetWaitClock(WaitClock clock) {
  WaitClock old = std::move(Clock());
  Clock() = std::move(clock);
  return old;
}

// The boxes are found among the application's forms, in creation order.
std::vector<TWaitForm*> WaitBoxes() {
  std::vector<TWaitForm*> boxes;
  for (int i = 0; i < vcl::FormCount(); ++i) {
    if (auto* box = dynamic_cast<TWaitForm*>(vcl::Forms(i))) boxes.push_back(box);
  }
  return boxes;
}

std::vector<QRect> EdgeWaitBoxRects() {
  std::vector<QRect> rects;
  for (TWaitForm* box : WaitBoxes()) {
    const TMyWait* wait = box->Wait();
    // A box inside a parent has its geometry in the parent's coordinates, which could not be
    // compared with the screen rectangles collected here.
    if (wait == nullptr || box->parentWidget() != nullptr || !box->isVisible()) continue;
    if (wait->WaitPosition() == tWaitPosition::wpCenter) continue;
    rects.push_back(box->geometry());
  }
  return rects;
}

// ---- TWaitForm

TWaitForm::TWaitForm(TMyWait* owner, const QString& class_name) : vcl::TForm(owner, class_name) {
  FShowTime = WaitNow();
  handle_ = vcl::AllocateHandle(this);
}

TWaitForm::~TWaitForm() {
  vcl::ReleaseHandle(handle_);
  handle_ = 0;
}

// Null while the box is being destroyed or when its owner is no TMyWait. Callers must test the
// result each time, as the box can outlast its use to the wait.
TMyWait* TWaitForm::Wait() const {
  if (IsDestroying()) return nullptr;
  return dynamic_cast<TMyWait*>(Owner());
}

vcl::LRESULT TWaitForm::WindowMessage(uint32_t message, vcl::WPARAM wparam, vcl::LPARAM lparam) {
  TMyWait* wait = Wait();
  return wait == nullptr ? 0 : wait->BoxMessage(message, wparam, lparam);
}

// Each show restarts the elapsed time and moves the box to the end of the show order. Both are set
// before the derived showEvent refreshes, because placement and the elapsed label read them.
void TWaitForm::showEvent(QShowEvent* event) {
  FShowTime = WaitNow();
  show_order_ = NextShowOrder();
  vcl::TForm::showEvent(event);
}

// ---- TWaitFormCommon

TWaitFormCommon::TWaitFormCommon(TMyWait* owner, const QString& class_name) : TWaitForm(owner, class_name) {
  SetBorderStyle(vcl::TFormBorderStyle::bsNone);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(vcl::TahomaFont(11));
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  resize(kBoxWidth, kBoxHeight);
  const QString one_moment = LoadUserText(kTextOneMoment);
  setWindowTitle(one_moment);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PanelMain = new QFrame(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  PanelMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PanelMain->setLineWidth(1);
  outer->addWidget(PanelMain);
  auto* main_layout = new QVBoxLayout(PanelMain);
  main_layout->setContentsMargins(2, 2, 2, 2);  // the bevel and a border of 1
  main_layout->setSpacing(0);

  PanelAllText = new QWidget(PanelMain);
  PanelAllText->setObjectName(QStringLiteral("PanelAllText"));
  main_layout->addWidget(PanelAllText, 1);
  auto* all_text = new QVBoxLayout(PanelAllText);
  all_text->setContentsMargins(0, 0, 0, 0);
  all_text->setSpacing(0);

  Panel = new QWidget(PanelAllText);
  Panel->setObjectName(QStringLiteral("Panel"));
  all_text->addWidget(Panel, 1);
  auto* grid = new QGridLayout(Panel);
  grid->setContentsMargins(1, 1, 1, 1);
  LabText = new QLabel(one_moment, Panel);
  LabText->setObjectName(QStringLiteral("LabText"));
  LabText->setAlignment(Qt::AlignCenter);
  LabText->setWordWrap(true);
  // The text spans all three columns of the row, and the timer and stop button share its outer
  // cells. They therefore overlap it and are raised below, so that they stay visible and the
  // button can be clicked.
  grid->addWidget(LabText, 0, 0, 1, 3);
  LabTimer = new QLabel(Panel);
  LabTimer->setObjectName(QStringLiteral("LabTimer"));
  QFont timer_font(QStringLiteral("Arial"));
  timer_font.setPixelSize(9);
  LabTimer->setFont(timer_font);
  SetTextColour(LabTimer, palette().color(QPalette::Dark));
  LabTimer->hide();
  grid->addWidget(LabTimer, 0, 0, Qt::AlignTop | Qt::AlignLeft);
  BtnStop = new QToolButton(Panel);
  BtnStop->setObjectName(QStringLiteral("BtnStop"));
  BtnStop->setAutoRaise(true);
  BtnStop->setFixedSize(17, 17);
  BtnStop->setText(QStringLiteral("х"));
  QFont bold = BtnStop->font();
  bold.setBold(true);
  BtnStop->setFont(bold);
  BtnStop->setToolTip(QStringLiteral("Остановить процесс"));
  BtnStop->hide();
  grid->addWidget(BtnStop, 0, 2, Qt::AlignTop | Qt::AlignRight);
  // The middle column takes the spare width, which keeps the button's column at the right edge.
  grid->setColumnStretch(1, 1);
  LabTimer->raise();
  BtnStop->raise();

  PanelBottom = new QWidget(PanelAllText);
  PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
  PanelBottom->hide();
  all_text->addWidget(PanelBottom);
  auto* bottom = new QHBoxLayout(PanelBottom);
  bottom->setContentsMargins(2, 0, 2, 1);
  bottom->addStretch(1);
  LabAdvancedText = new QLabel(PanelBottom);
  LabAdvancedText->setObjectName(QStringLiteral("LabAdvancedText"));
  LabAdvancedText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTextColour(LabAdvancedText, QColor(Qt::gray));
  LabAdvancedText->hide();
  bottom->addWidget(LabAdvancedText);

  PopupMenu = new QMenu(this);
  NStop = PopupMenu->addAction(QStringLiteral("Остановить"));
  NStop->setEnabled(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(mapToGlobal(at)); });

  TimerShowTime = new QTimer(this);
  TimerShowTime->setInterval(1000);
  connect(TimerShowTime, &QTimer::timeout, this, [this] { UpdateElapsed(false); });

  // The wait is looked up at the click, since it may be gone by then. The box does not close
  // itself: the request is only recorded, and the operation finds it at its next CheckStop.
  const auto request_stop = [this] {
    if (TMyWait* wait = Wait()) wait->SetStopped(true);
  };
  connect(BtnStop, &QToolButton::clicked, this, request_stop);
  connect(NStop, &QAction::triggered, this, request_stop);
}

TWaitFormCommon::~TWaitFormCommon() {
  DoDestroy();
  WaitC.reset();
}

// Copies the wait's fields once and brings the controls into line with that copy. Working from one
// snapshot keeps text, progress and flags consistent with each other, and leaves the wait's mutex
// free while controls are changed and painted.
void TWaitFormCommon::RefreshData() {
  // Moving, showing or repainting controls can deliver events that lead back here, for instance
  // through resizeEvent. Such a nested call is dropped, not queued.
  if (INRefresh > 0) return;
  TMyWait* wait = Wait();
  if (wait == nullptr) return;
  ++INRefresh;
  ++refresh_count_;
  const WaitSnapshot state = wait->Snapshot();

  // 1. The hourglass while a box that cannot stop is shown.
  const bool want_cursor = isVisible() && !state.can_stop && FShowWaitCursor;
  // A box holds at most one hourglass guard, taken for the whole screen. Guards of several boxes
  // stack, so the old cursor returns only when the last one is released.
  if (!WaitC && want_cursor) {
    WaitC = std::make_unique<TWaitCursor>(nullptr);
  } else if (WaitC && !want_cursor) {
    WaitC.reset();
  }
  // 2. The stop button and menu item.
  BtnStop->setVisible(state.can_stop);
  NStop->setEnabled(state.can_stop);
  // 3, 4. Placement and stacking.
  Place(state);
  // 5. The second line, with the stop notice.
  const QString advanced = StopNotice(state.stopping_count) + state.advanced_text;
  // The text is compared first so that frequent refreshes do not redraw an unchanged line. A
  // changed one is drawn with repaint, which paints at once without waiting for the event loop
  // that a running operation may be holding up.
  if (LabAdvancedText->text() != advanced) {
    LabAdvancedText->setText(advanced);
    LabAdvancedText->setVisible(!advanced.isEmpty());
    if (!advanced.isEmpty()) LabAdvancedText->adjustSize();
    LabAdvancedText->repaint();
  } else if (state.refresh_full) {
    LabAdvancedText->repaint();
  }
  // 6. The elapsed-time label (the bottom panel follows after step 9).
  if (LabTimer->isHidden() == state.timer_active) {
    LabTimer->setVisible(state.timer_active);
    LabTimer->raise();
  }
  // 7. The main text.
  if (LabText->text() != state.text) {
    LabText->setText(state.text);
    LabText->repaint();
  } else if (state.refresh_full) {
    LabText->repaint();
  }
  // 8, 9. Progress.
  RefreshProgress(state);
  SetProgressVisible(state.visible_progress);
  // This has to follow steps 5, 6 and 9, because it reads whether the second line, the timer and
  // the progress control are hidden.
  UpdateBottomPanel();
  // 10.
  UpdateElapsed(state.refresh_full);
  --INRefresh;
}

// Works from isHidden, the control's own flag. isVisible would also be false whenever the panel or
// the box is hidden, and a hidden panel could then never find a reason to show again. TWaitForm4's
// progress parts lie under PanelMain and so do not count here.
void TWaitFormCommon::UpdateBottomPanel() {
  // A percentage label lives in the bottom panel and keeps it shown.
  QWidget* progress = ProgressWidget();
  const bool progress_in_bottom = progress->parentWidget() == PanelBottom && !progress->isHidden();
  PanelBottom->setVisible(!LabAdvancedText->isHidden() || !LabTimer->isHidden() || progress_in_bottom);
}

// Switches the progress control without a whole refresh; the bottom panel must follow, since a
// percentage label inside a hidden panel would stay unseen.
void TWaitFormCommon::ShowProgressControl(bool visible) {
  SetProgressVisible(visible);
  UpdateBottomPanel();
}

void TWaitFormCommon::SetProgressVisible(bool visible) {
  QWidget* control = ProgressWidget();
  // Equal to the wish already when the two flags differ in meaning: asked to show a hidden
  // control, both are true and the code goes on; asked to show a shown one, it returns without
  // repainting.
  if (control->isHidden() != visible) return;
  control->setVisible(visible);
  repaint();
}

// Gathers the rectangles of the boxes that stand before this one on the same side, then lets
// StackedWaitTop choose the top from them. Only the top is adjusted; the left edge stays where
// WaitBoxOrigin put it.
void TWaitFormCommon::Place(const WaitSnapshot& state) {
  QWidget* parent = parentWidget();
  // A box inside a parent is placed in the parent's coordinates, starting at 0,0; a free one in
  // screen coordinates within the work area. The rectangles gathered below must use the same
  // system.
  const QRect area = parent != nullptr ? QRect(QPoint(0, 0), parent->size()) : GetMainFormWorkArea();
  const QPoint origin = WaitBoxOrigin(state.wait_position, size(), area);
  std::vector<QRect> earlier;
  const auto counts = [&](TWaitForm* other) {
    if (other == this || !StacksOn(other)) return false;
    const TMyWait* wait = other->Wait();
    return wait != nullptr && SameWaitSide(state.wait_position, wait->WaitPosition());
  };
  if (parent != nullptr) {
    for (QObject* child : parent->children()) {
      // Only siblings listed before this box count, so two boxes in one parent do not push each
      // other away in turn.
      if (child == this) break;
      auto* other = dynamic_cast<TWaitForm*>(child);
      // isVisibleTo accepts a box that would appear with its parent, so stacking also works while
      // the parent itself is not shown yet.
      if (other != nullptr && !other->isWindow() && other->isVisibleTo(parent) && counts(other)) {
        earlier.push_back(other->geometry());
      }
    }
  } else {
    const QScreen* monitor = QGuiApplication::screenAt(area.center());
    for (TWaitForm* other : WaitBoxes()) {
      if (other->parentWidget() != nullptr || !other->isVisible() || !counts(other)) continue;
      if (QGuiApplication::screenAt(other->geometry().center()) != monitor) continue;
      // A shown box gives way only to boxes shown before it. With show orders 1, 2 and 3, box 2
      // counts box 1 alone, and moves up at its next refresh once box 1 is hidden. A box not shown
      // yet counts them all, as it will come last.
      if (isVisible() && other->ShowOrder() > ShowOrder()) continue;
      earlier.push_back(other->geometry());
    }
  }
  move(origin.x(), StackedWaitTop(origin.y(), earlier));
}

void TWaitFormCommon::UpdateElapsed(bool repaint_all) {
  if (LabTimer->isHidden()) return;
  const QString text = ElapsedText(WaitNow() - FShowTime);
  if (LabTimer->text() != text) {
    LabTimer->setText(text);
    LabTimer->adjustSize();
    LabTimer->repaint();
  } else if (repaint_all) {
    LabTimer->repaint();
  }
}

void TWaitFormCommon::showEvent(QShowEvent* event) {
  // The base sets the show time and show order first; the refresh that follows needs both for the
  // elapsed text and the stacking.
  TWaitForm::showEvent(event);
  RefreshData();
  // The timer runs even when the elapsed label is hidden; its ticks then return early, and the
  // label can be switched on later without starting anything.
  TimerShowTime->start();
}

void TWaitFormCommon::hideEvent(QHideEvent* event) {
  TimerShowTime->stop();
  // No refresh runs on hiding, so the hourglass is given back here; the next show takes a new one
  // if it is still wanted.
  WaitC.reset();
  TWaitForm::hideEvent(event);
}

void TWaitFormCommon::resizeEvent(QResizeEvent* event) {
  TWaitForm::resizeEvent(event);
  // The place depends on the box's own size, so a new size means placing it again. A resize caused
  // by a running refresh is stopped by INRefresh.
  if (Wait() != nullptr) RefreshData();
}

void TWaitFormCommon::keyReleaseEvent(QKeyEvent* event) {
  // A key without a code here is passed on as 0. The base class gets the event afterwards whether
  // or not it was the stop key.
  if (TMyWait* wait = Wait()) wait->KeyReleased(VirtualKey(event->key()), ShiftOf(event->modifiers()));
  TWaitForm::keyReleaseEvent(event);
}

// ---- TWaitForm4

TWaitForm4::TWaitForm4(TMyWait* owner) : TWaitFormCommon(owner, QStringLiteral("TWaitForm4")) {
  ProgressBarPanel = new QWidget(PanelMain);
  ProgressBarPanel->setObjectName(QStringLiteral("ProgressBarPanel"));
  ProgressBarPanel->setFixedHeight(15);
  ProgressBarPanel->hide();
  // The cast holds because the base constructor gave PanelMain a QVBoxLayout; the strip is added
  // last and so lies below the texts.
  static_cast<QBoxLayout*>(PanelMain->layout())->addWidget(ProgressBarPanel);
  auto* layout = new QHBoxLayout(ProgressBarPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  ProgressBar = new QProgressBar(ProgressBarPanel);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ProgressBar->setStyleSheet(QStringLiteral(
      "QProgressBar { border: 0px; background: palette(window); }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 palette(window), "
      "stop:1 palette(highlight)); }"));
  layout->addWidget(ProgressBar);
  SetTextColour(LabTimer, LabAdvancedText->palette().color(QPalette::WindowText));
}

QWidget* TWaitForm4::GetProgressControl() { return ProgressBar; }

void TWaitForm4::RefreshProgress(const WaitSnapshot& state) {
  const int min = state.progress_min;
  // A maximum below the minimum is raised to it, so bounds of 10 and 0 become 10 and 10.
  // std::clamp below requires this order.
  const int max = std::max(state.progress_max, min);
  if (ProgressBar->minimum() != min || ProgressBar->maximum() != max) ProgressBar->setRange(min, max);
  // QProgressBar ignores a value outside its range, so without the clamp an overshoot would leave
  // the bar where it was: position 150 in 0 to 100 becomes 100 and shows full.
  const int pos = std::clamp(state.progress_pos, min, max);
  if (ProgressBar->value() != pos) {
    ProgressBar->setValue(pos);
  } else if (state.refresh_full) {
    ProgressBar->repaint();
  }
}

// The rule is one-sided: a TWaitForm4 makes room only for its own kind, while a TWaitForm5 makes
// room for both kinds.
bool TWaitForm4::StacksOn(const TWaitForm* other) const { return dynamic_cast<const TWaitForm4*>(other) != nullptr; }

// ---- TWaitForm5

TWaitForm5::TWaitForm5(TMyWait* owner) : TWaitFormCommon(owner, QStringLiteral("TWaitForm5")) {
  LabProgress = new QLabel(QStringLiteral("0%"), PanelBottom);
  LabProgress->setObjectName(QStringLiteral("LabProgress"));
  LabProgress->hide();
  // Index 0 is in front of the stretch the base added, so the percentage stands at the left and
  // the second line at the right.
  static_cast<QBoxLayout*>(PanelBottom->layout())->insertWidget(0, LabProgress);
  LabProgress->setText(QString());
  ApplyStyleColours();
}

void TWaitForm5::ApplyStyleColours() {
  const QColor grey = LabAdvancedText->palette().color(QPalette::WindowText);
  SetTextColour(LabTimer, grey);
  SetTextColour(LabAdvancedText, grey);
  SetTextColour(LabProgress, LabProgress->palette().color(QPalette::WindowText));
  PanelMain->setBackgroundRole(QPalette::Base);
  PanelMain->setAutoFillBackground(true);
}

void TWaitForm5::showEvent(QShowEvent* event) {
  // The colours are set again before the base refreshes, so that the first paint of each show has
  // them.
  ApplyStyleColours();
  TWaitFormCommon::showEvent(event);
}

QWidget* TWaitForm5::GetProgressControl() { return LabProgress; }

QWidget* TWaitForm5::ProgressWidget() { return LabProgress; }

void TWaitForm5::RefreshProgress(const WaitSnapshot& state) {
  const QString text = WaitPercentText(state.progress_pos, state.progress_min, state.progress_max);
  // The finished text is compared and not the position, so steps that leave the percentage
  // unchanged cost no repaint.
  if (LabProgress->text() != text) {
    LabProgress->setText(text);
    LabProgress->repaint();
  } else if (state.refresh_full) {
    LabProgress->repaint();
  }
}

bool TWaitForm5::StacksOn(const TWaitForm* other) const {
  return dynamic_cast<const TWaitFormCommon*>(other) != nullptr;
}

}  // namespace tabulon::services
