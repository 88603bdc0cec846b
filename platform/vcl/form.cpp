// The form: window flags from border and style, the MDI frame and its
// children, the window state beside the normal rectangle, the handlers,
// and the lists of the application's forms and data modules.
#include "platform/vcl/form.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "platform/vcl/application.h"

namespace tabulon::vcl {
namespace {

// Implements forms whose window on screen is either the widget itself or, for an MDI child, a
// sub-window in the main form's area; geometry and state calls go to whichever applies. Border,
// icon and style changes end in one recalculation of the window flags. State and geometry setters
// raise applying_ while they work, so the Qt events they cause are not recorded as moves or state
// changes from outside. The lists of forms and data modules hold plain pointers, entered by
// constructors and removed by destructors.
std::vector<TForm*>& FormList() {
  static std::vector<TForm*> forms;
  return forms;
}

std::vector<TDataModule*>& DataModuleList() {
  static std::vector<TDataModule*> modules;
  return modules;
}

// Keeps the order of the remaining items, on which the numbering by creation order rests; an item
// not in the list changes nothing.
template <class T>
void Unlist(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Calls a handler through a copy: a handler that puts back the one it
// replaced must not destroy the code that is running.
template <class Method, class... Args>
void FireCopy(const Method& handler, Args&&... args) {
  const Method running = handler;
  running(std::forward<Args>(args)...);
}

TWindowState StateOf(Qt::WindowStates states) {
  // Qt can report a window as minimised and maximised at once, so minimised is tested first. Full
  // screen counts as maximised.
  if (states & Qt::WindowMinimized) return TWindowState::wsMinimized;
  if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

Qt::WindowStates QtStateOf(TWindowState state) {
  switch (state) {
    case TWindowState::wsMinimized: return Qt::WindowMinimized;
    case TWindowState::wsMaximized: return Qt::WindowMaximized;
    case TWindowState::wsNormal: break;
  }
  return Qt::WindowNoState;
}

}  // namespace

// The sub-window that carries an MDI child. It tells the form when it goes
// first (its area's frame was freed), so the form never touches it after.
class FormSubWindow : public QMdiSubWindow {
 public:
  explicit FormSubWindow(TForm* form) : form_(form) {}
  // This body runs before the base destructor deletes the child widgets, the form among them. With
  // sub_window_ cleared, the form's own destructor finds no sub-window to leave.
  ~FormSubWindow() override {
    if (form_ != nullptr) form_->sub_window_ = nullptr;
  }
  TForm* form_;
};

TForm::TForm(TComponent* owner, const QString& class_name, QWidget* parent)
    : QWidget(parent), TComponent(owner), class_name_(class_name) {
  FormList().push_back(this);
  if (parent == nullptr) ApplyWindowFlags();
}

TForm::~TForm() {
  // The handler runs first, while the form is still listed and in its window; it is skipped if a
  // derived destructor already called DoDestroy. LeaveSubWindow follows Destroying because it asks
  // IsDestroying before rebuilding the window flags.
  DoDestroy();
  Destroying();
  Unlist(FormList(), this);
  LeaveSubWindow();
}

void TForm::SetName(const QString& name) {
  TComponent::SetName(name);
  setObjectName(name);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  border_style_ = style;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  border_icons_ = icons;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  // Window flags would turn a form placed on a control into a window of its own. The style stays
  // stored and is applied when the form becomes a window again.
  if (sub_window_ != nullptr || !isWindow()) return;
  Qt::WindowFlags flags = Qt::Window;
  constexpr TBorderIcons kAllIcons = biSystemMenu | biMinimize | biMaximize;
  if (border_icons_ != kAllIcons) {
    // Only the boxes asked for: the platform's own choice is overridden.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (border_icons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border_icons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if (border_icons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  }
  switch (border_style_) {
    case TFormBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
    case TFormBorderStyle::bsDialog:
      // Assigned, not added: dialog and tool borders discard the flags chosen from the border
      // icons above.
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsSizeable: break;
  }
  if (form_style_ == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Setting flags hides the window, so an unchanged set is left alone. Otherwise a visible form is
  // shown again, which also runs OnShow again.
  if (windowFlags() == flags) return;
  const bool was_visible = isVisible();
  setWindowFlags(flags);  // hides the window
  if (was_visible) show();
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == form_style_) return;
  const TFormStyle old = form_style_;
  // Stored before LeaveSubWindow, which recalculates the flags from the new style.
  form_style_ = style;
  if (old == TFormStyle::fsMDIChild) LeaveSubWindow();
  // The area is made once and kept when the style changes later, so a return to fsMDIForm finds it
  // again.
  if (style == TFormStyle::fsMDIForm && mdi_client_ == nullptr) {
    mdi_client_ = new QMdiArea(this);
    mdi_client_->setObjectName(QStringLiteral("MDIClient"));
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
      box->addWidget(mdi_client_, 1);
    } else if (layout() == nullptr) {
      auto* own = new QVBoxLayout(this);
      own->setContentsMargins(0, 0, 0, 0);
      own->addWidget(mdi_client_);
    }
  }
  if (style == TFormStyle::fsMDIChild) {
    TForm* main = MainTForm();
    // A main form cannot become a child in its own area. Without a usable frame the form keeps the
    // style fsMDIChild but stays an ordinary window.
    if (main != nullptr && main != this && main->mdi_client_ != nullptr) {
      // Read before setWidget, which gives the form a new parent and so changes both answers.
      const QRect bounds = BoundsRect();
      const bool was_visible = isVisible();
      auto* sub = new FormSubWindow(this);
      sub->setWidget(this);
      main->mdi_client_->addSubWindow(sub);
      sub_window_ = sub;
      applying_ = true;
      // Only the size is carried over: the old position was not in the area's coordinates.
      sub->resize(bounds.size());
      applying_ = false;
      if (was_visible) sub->show();
      return;
    }
  }
  ApplyWindowFlags();
}

// Cuts the links in both directions first, so the sub-window's later destruction cannot write to
// the form. The form then gets a null parent, or it would be deleted together with the sub-window.
void TForm::LeaveSubWindow() {
  if (sub_window_ == nullptr) return;
  auto* sub = static_cast<FormSubWindow*>(sub_window_);
  sub_window_ = nullptr;
  sub->form_ = nullptr;
  sub->setWidget(nullptr);
  setParent(nullptr);
  if (!IsDestroying()) ApplyWindowFlags();
  // Deferred, because this may run inside an event the sub-window is still handling.
  sub->deleteLater();
}

std::vector<TForm*> TForm::MDIChildren() const {
  std::vector<TForm*> children;
  if (mdi_client_ == nullptr) return children;
  // The framework lists MDI children topmost first.
  const QList<QMdiSubWindow*> subs = mdi_client_->subWindowList(QMdiArea::StackingOrder);
  // Qt's stacking order runs from the bottom up, so it is walked backwards. Sub-windows that hold
  // something other than a TForm are skipped.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (auto* form = dynamic_cast<TForm*>((*it)->widget())) children.push_back(form);
  }
  return children;
}

QWidget* TForm::WindowWidget() { return sub_window_ != nullptr ? static_cast<QWidget*>(sub_window_) : this; }

void TForm::SetParentControl(QWidget* parent) {
  if (sub_window_ != nullptr) LeaveSubWindow();
  const bool was_visible = isVisible();
  if (parent != nullptr) {
    setParent(parent, Qt::Widget);
  } else {
    setParent(nullptr, Qt::Window);
    // Applies border and style changes that were only stored while the form sat on a control.
    ApplyWindowFlags();
  }
  if (was_visible) show();
}

void TForm::SetWindowState(TWindowState state) {
  window_state_ = state;
  maximized_moved_ = false;
  ApplyState();
}

// Brings the window to window_state_. The normal rectangle is saved before leaving the normal
// state if none is known yet, and on return it is set after the state, so that it applies to the
// restored window.
void TForm::ApplyState() {
  QWidget* window = WindowWidget();
  if (window_state_ != TWindowState::wsNormal && !has_normal_bounds_) {
    normal_bounds_ = BoundsRect();
    has_normal_bounds_ = true;
  }
  applying_ = true;
  // Other state bits, such as the active one, are passed through unchanged.
  const Qt::WindowStates others =
      window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  window->setWindowState(others | QtStateOf(window_state_));
  if (window_state_ == TWindowState::wsNormal && has_normal_bounds_) window->setGeometry(normal_bounds_);
  applying_ = false;
}

QRect TForm::NormalBounds() const {
  // After a move by SetMaximizedBounds the live geometry is not the normal one. A form of 800x600
  // that was maximised and moved to 1600x900 still answers 800x600 here.
  if (WindowState() == TWindowState::wsNormal && !maximized_moved_) return BoundsRect();
  return has_normal_bounds_ ? normal_bounds_ : BoundsRect();
}

TWindowState TForm::WindowState() const {
  // For an MDI child the sub-window's state decides, since changeEvent does not update
  // window_state_ for such a form.
  if (sub_window_ != nullptr) return StateOf(sub_window_->windowState());
  return window_state_;
}

void TForm::SetNormalBounds(const QRect& bounds) {
  normal_bounds_ = bounds;
  has_normal_bounds_ = true;
  // In another state the rectangle is only remembered; ApplyState uses it when the form returns to
  // normal.
  if (WindowState() != TWindowState::wsNormal) return;
  applying_ = true;
  WindowWidget()->setGeometry(bounds);
  applying_ = false;
}

void TForm::SetMaximizedBounds(const QRect& bounds) {
  // Saved now, as the geometry is about to be overwritten.
  if (!has_normal_bounds_) {
    normal_bounds_ = NormalBounds();
    has_normal_bounds_ = true;
  }
  // Works together with applying_: that flag covers reports arriving during these calls, this one
  // those the platform sends later.
  maximized_moved_ = true;
  applying_ = true;
  QWidget* window = WindowWidget();
  // Window systems keep a maximised window where they put it: the window
  // leaves the platform's maximised state to take the rectangle, while the
  // form still counts as maximised.
  if (window->isWindow() && (window->windowState() & Qt::WindowMaximized)) {
    window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
  }
  window->setGeometry(bounds);
  applying_ = false;
}

QRect TForm::BoundsRect() const {
  if (sub_window_ != nullptr) return sub_window_->geometry();
  return geometry();
}

void TForm::SetBoundsRect(const QRect& bounds) {
  if (WindowState() == TWindowState::wsNormal) {
    SetNormalBounds(bounds);
  } else {
    // The stored normal rectangle is left alone here, as TrackNormalBounds ignores moves outside
    // the normal state.
    WindowWidget()->setGeometry(bounds);
  }
}

void TForm::TrackNormalBounds() {
  if (applying_ || maximized_moved_) return;
  const QWidget* window = sub_window_ != nullptr ? static_cast<const QWidget*>(sub_window_) : this;
  // Both states must be normal. A resize caused by maximising may arrive before window_state_ is
  // updated, and the maximised rectangle would then be stored as the normal one.
  if (StateOf(window->windowState()) != TWindowState::wsNormal || WindowState() != TWindowState::wsNormal) return;
  normal_bounds_ = BoundsRect();
  has_normal_bounds_ = true;
}

bool TForm::CloseQuery() {
  bool can_close = true;
  FireCopy(OnCloseQuery, this, can_close);
  return can_close;
}

void TForm::DoDestroy() {
  if (destroy_done_) return;
  // Set before the call, so a handler that leads back here does not run twice.
  destroy_done_ = true;
  FireCopy(OnDestroy, this);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, such as when a minimised window is restored,
  // and do not count as showing the form.
  if (event->spontaneous()) return;
  // Placed on the first show only; later shows leave the form where it was moved.
  if (!shown_once_) {
    shown_once_ = true;
    ApplyPosition();
  }
  FireCopy(OnShow, this);
}

void TForm::ApplyPosition() {
  if (!isWindow() || sub_window_ != nullptr || IsDesigning()) return;
  QRect area;
  const QScreen* screen = QGuiApplication::primaryScreen();
  switch (position_) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      if (screen != nullptr) area = screen->geometry();
      break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
      const QWidget* around = position_ == TPosition::poMainFormCenter
                                  ? MainForm()
                                  : (Owner() != nullptr ? qobject_cast<const QWidget*>(Owner()->AsObject()) : nullptr);
      // A form cannot be centred over itself, so the main form falls back to the screen.
      if (around == this) around = nullptr;
      if (around != nullptr && around->isVisible()) {
        area = around->window()->frameGeometry();
      } else if (screen != nullptr) {
        area = screen->geometry();
      }
      break;
    }
    default: return;
  }
  if (!area.isValid()) return;
  // The frame is centred; the client keeps its size inside it.
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QSize outer = size().grownBy(frame);
  // On a 1920x1080 screen the centre is (959, 539). A client of 800x600 with margins of 8 at left,
  // right and bottom and 30 on top has an outer size of 816x638, so the frame starts at (551, 220)
  // and the client at (559, 250).
  const QPoint frame_origin = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
  setGeometry(QRect(frame_origin + QPoint(frame.left(), frame.top()), size()));
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  TrackNormalBounds();
  FireCopy(OnResize, this);
}

void TForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  TrackNormalBounds();
}

void TForm::closeEvent(QCloseEvent* event) {
  if (!CloseQuery()) {
    event->ignore();
    return;
  }
  // A local copy: a handler's change holds for this close only, and CloseAction keeps its value.
  TCloseAction action = CloseAction;
  FireCopy(OnClose, this, action);
  switch (action) {
    case TCloseAction::caNone: event->ignore(); return;
    case TCloseAction::caMinimize:
      event->ignore();
      SetWindowState(TWindowState::wsMinimized);
      return;
    // Deferred, since deleting the form here would destroy it inside its own event handler.
    case TCloseAction::caFree: deleteLater(); break;
    case TCloseAction::caHide: break;
  }
  event->accept();
  // Closing the form does not close the sub-window around it, which would stay behind as an empty
  // frame.
  if (sub_window_ != nullptr) sub_window_->hide();
}

void TForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || applying_ || sub_window_ != nullptr || !isWindow()) return;
  const TWindowState now = StateOf(windowState());
  // A maximised form moved by code stays maximised whatever the platform
  // reports for the move, including its own late report of the maximising.
  if (maximized_moved_ && now != TWindowState::wsMinimized) return;
  if (now != TWindowState::wsNormal && window_state_ == TWindowState::wsNormal) {
    // The form's own geometry may already be the maximised one by now, so Qt's record of the
    // normal rectangle is used, if valid.
    const QRect normal = normalGeometry();
    if (normal.isValid()) {
      normal_bounds_ = normal;
      has_normal_bounds_ = true;
    }
  }
  window_state_ = now;
  // If the flag was still set, the form has just been minimised, which ends the
  // moved-while-maximised state.
  maximized_moved_ = false;
}

QAction* NewCloseAction(QWidget* form, const QString& name, const QList<QKeySequence>& keys) {
  auto* action = new QAction(form);
  action->setObjectName(name);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  // Goes through closeEvent, so the close query and OnClose apply to the shortcut too.
  QObject::connect(action, &QAction::triggered, form, &QWidget::close);
  // Being the action's parent is not enough: a shortcut works only once its action is added to a
  // widget.
  form->addAction(action);
  return action;
}

TDataModule::TDataModule(TComponent* owner, const QString& class_name) : TComponent(owner), class_name_(class_name) {
  DataModuleList().push_back(this);
}

TDataModule::~TDataModule() { Unlist(DataModuleList(), this); }

int FormCount() { return static_cast<int>(FormList().size()); }
// An index out of range throws std::out_of_range; a negative one becomes a huge size_t and throws
// as well.
TForm* Forms(int index) { return FormList().at(static_cast<size_t>(index)); }
int DataModuleCount() { return static_cast<int>(DataModuleList().size()); }
TDataModule* DataModules(int index) { return DataModuleList().at(static_cast<size_t>(index)); }

TForm* MainTForm() { return dynamic_cast<TForm*>(MainForm()); }

}  // namespace tabulon::vcl
