// TForm: the framework's form on a Qt widget: a component (owner, name,
// class name) with a position mode, a border and a form style, a window
// state with the normal rectangle kept apart from it, and show, resize,
// close-query and destroy handlers that other components chain into.
// An MDI frame holds a QMdiArea; an MDI child lives in a sub-window of the
// main form's area. TDataModule is a component that holds non-visual
// components. The application's forms and data modules are listed in
// creation order.
//
// Geometry: bounds are client geometry (the area inside the window frame)
// in screen coordinates for a window, in the MDI area's coordinates for an
// MDI child (its sub-window's rectangle), in the parent's for a form placed
// on a control. Window frames are never stored, so a form put back where it
// was read does not creep by the frame's size.
//
// Ownership: a form is a component; its owner frees it, or whoever created
// it when it has none. A form with the close action caFree frees itself
// after closing. A class whose handlers reach its own members calls
// DoDestroy first in its destructor, so the destroy handler runs while
// those members and all child controls still exist. GUI thread only.
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include "platform/rtl/component.h"

class QAction;
class QKeySequence;
class QMdiArea;
class QMdiSubWindow;

namespace tabulon::vcl {

enum class TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};

enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// The boxes in the title bar of a single or sizeable border.
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = uint8_t;
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

class FormSubWindow;

class TForm : public QWidget, public TComponent {
  Q_OBJECT

 public:
  // `class_name` is what ClassName gives ("TForm" for a plain form).
  // `parent` null makes the form a window.
  explicit TForm(TComponent* owner, const QString& class_name = QStringLiteral("TForm"), QWidget* parent = nullptr);
  ~TForm() override;

  [[nodiscard]] QString ClassName() const override { return class_name_; }
  void SetName(const QString& name) override;
  QObject* AsObject() override { return this; }

  // ---- Position mode, border and style.
  // A centring mode places the window when it is first shown, before the
  // show handler runs: poScreenCenter and poDesktopCenter on the primary
  // screen, poMainFormCenter over the main form, poOwnerFormCenter over
  // the owner form (each the screen when that form is not shown). The
  // frame is centred.
  [[nodiscard]] TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  [[nodiscard]] TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style);
  [[nodiscard]] TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons icons);
  // fsMDIForm makes the area (MDIClient) and puts it in the form's box
  // layout, or in a layout of its own when the form has none; fsMDIChild
  // moves the form into a sub-window of the main form's area (a normal
  // window when the main form is no MDI frame); fsStayOnTop keeps the
  // window above others.
  [[nodiscard]] TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style);
  [[nodiscard]] QMdiArea* MDIClient() const { return mdi_client_; }
  [[nodiscard]] QMdiSubWindow* MDISubWindow() const { return sub_window_; }
  // The MDI children of an MDI frame, topmost first.
  [[nodiscard]] std::vector<TForm*> MDIChildren() const;
  // The widget that is the window on screen: the sub-window of an MDI
  // child, else the form.
  [[nodiscard]] QWidget* WindowWidget();

  // Puts the form on a control (a child widget, no window of its own) or,
  // with null, makes it a window again.
  void SetParentControl(QWidget* parent);

  // ---- Window state and the normal rectangle.
  [[nodiscard]] TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  // The rectangle the form has in the normal state, also while it is
  // maximised or minimised.
  [[nodiscard]] QRect NormalBounds() const;
  // Sets the normal rectangle; the form takes it at once only in the normal
  // state. Never shows the form.
  void SetNormalBounds(const QRect& bounds);
  // Moves a maximised form without ending the maximised state: the form
  // counts as maximised and keeps its normal rectangle.
  void SetMaximizedBounds(const QRect& bounds);
  // The current bounds (see the file header) and setting them.
  [[nodiscard]] QRect BoundsRect() const;
  void SetBoundsRect(const QRect& bounds);

  // ---- Handlers.
  TNotifyEvent OnShow;     // each time the form is shown
  TNotifyEvent OnResize;   // each time its size changes
  TNotifyEvent OnDestroy;  // once, before the children go
  TCloseQueryEvent OnCloseQuery;
  // Runs when the form closes (after the close query agreed) with the
  // action CloseAction gives; the handler may change it (caNone keeps the
  // form open).
  TMethod<TComponent*, TCloseAction&> OnClose;
  TCloseAction CloseAction = TCloseAction::caHide;

  // Asks the close-query handler; true when the form may close.
  [[nodiscard]] virtual bool CloseQuery();
  // Calls the destroy handler once.
  void DoDestroy();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class FormSubWindow;

  void ApplyWindowFlags();
  void ApplyState();
  void ApplyPosition();
  void TrackNormalBounds();
  void LeaveSubWindow();

  QString class_name_;
  TPosition position_ = TPosition::poDesigned;
  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  TBorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
  TFormStyle form_style_ = TFormStyle::fsNormal;
  TWindowState window_state_ = TWindowState::wsNormal;
  QRect normal_bounds_;
  bool has_normal_bounds_ = false;
  bool applying_ = false;         // our own geometry or state change is running
  bool maximized_moved_ = false;  // maximised, then moved by code: still maximised
  bool destroy_done_ = false;
  bool shown_once_ = false;
  QMdiArea* mdi_client_ = nullptr;
  QMdiSubWindow* sub_window_ = nullptr;
};

// Adds to `form` an action named `name` whose shortcuts close the form
// while it is the active window; the form owns the action.
QAction* NewCloseAction(QWidget* form, const QString& name, const QList<QKeySequence>& keys);

// TDataModule: a component that holds non-visual components; listed with
// the application's data modules while it lives.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner, const QString& class_name = QStringLiteral("TDataModule"));
  ~TDataModule() override;
  [[nodiscard]] QString ClassName() const override { return class_name_; }

 private:
  QString class_name_;
};

// The application's forms and data modules, in creation order.
[[nodiscard]] int FormCount();
[[nodiscard]] TForm* Forms(int index);
[[nodiscard]] int DataModuleCount();
[[nodiscard]] TDataModule* DataModules(int index);

// The application's main form as a form (null when none is set, it was
// destroyed, or it is no TForm).
[[nodiscard]] TForm* MainTForm();

}  // namespace tabulon::vcl
