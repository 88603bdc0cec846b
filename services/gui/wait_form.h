// The wait boxes: TWaitForm, the base every box derives from, and the two
// kinds a wait makes: TWaitForm4 with a progress bar and TWaitForm5 with a
// percentage label. A box is a borderless stay-on-top form of client size
// 400 by 75 owned by its TMyWait; it places itself at the top right (or in
// the centre) of its parent or of the main form's monitor, below earlier
// boxes on the same side, and answers the wait's window messages on its
// handle.
//
// Threads: GUI thread only (other threads reach a box through its wait or
// its handle). Ownership: the wait owns the box; child control pointers
// stay valid while the box lives.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/form.h"
#include "platform/vcl/window_messages.h"
#include "services/gui/my_wait.h"
#include "services/gui/wait_cursor.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;

namespace tabulon::services {

class TMyWait;

// The clock of the elapsed-time label, in milliseconds of a monotonic
// clock (changes of the wall clock do not move the label). Tests install
// their own; null puts the system's back. Returns the
// previous one. GUI thread.
using WaitClock = std::function<int64_t()>;
WaitClock SetWaitClock(WaitClock clock);

class TWaitForm : public vcl::TForm, public vcl::TMessageReceiver {
 public:
  ~TWaitForm() override;

  // The operations a box kind gives meaning to; here they do nothing.
  virtual void ShowProgress() {}
  virtual void HideProgress() {}
  virtual void RefreshData() {}
  [[nodiscard]] virtual QWidget* GetProgressControl() { return nullptr; }

  // The wait that owns the box (null while the owner is being destroyed).
  [[nodiscard]] TMyWait* Wait() const;
  // The box's window handle; 0 after the box has begun to go.
  [[nodiscard]] vcl::HWND Handle() const { return handle_; }
  // Order in which boxes were last shown (larger = later).
  [[nodiscard]] uint64_t ShowOrder() const { return show_order_; }

  bool FShowWaitCursor = true;
  int64_t FShowTime = 0;  // wait clock at creation, then at every show

  vcl::LRESULT WindowMessage(uint32_t message, vcl::WPARAM wparam, vcl::LPARAM lparam) override;

 protected:
  TWaitForm(TMyWait* owner, const QString& class_name);
  void showEvent(QShowEvent* event) override;

 private:
  vcl::HWND handle_ = 0;
  uint64_t show_order_ = 0;
};

// The controls and the refresh both kinds share.
class TWaitFormCommon : public TWaitForm {
 public:
  ~TWaitFormCommon() override;

  void RefreshData() override;
  // Show or hide the kind's progress control (ProgressWidget), with the
  // bottom panel following it.
  void ShowProgress() override { ShowProgressControl(true); }
  void HideProgress() override { ShowProgressControl(false); }

  QFrame* PanelMain = nullptr;
  QWidget* PanelAllText = nullptr;
  QWidget* Panel = nullptr;
  QLabel* LabText = nullptr;
  QToolButton* BtnStop = nullptr;
  QLabel* LabTimer = nullptr;
  QWidget* PanelBottom = nullptr;
  QLabel* LabAdvancedText = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* NStop = nullptr;
  QTimer* TimerShowTime = nullptr;
  std::unique_ptr<TWaitCursor> WaitC;
  int INRefresh = 0;

  // Number of refreshes that ran (a refresh arriving during one does not
  // count).
  [[nodiscard]] int RefreshCount() const { return refresh_count_; }

 protected:
  TWaitFormCommon(TMyWait* owner, const QString& class_name);

  // Step 8: the progress values into the progress control.
  virtual void RefreshProgress(const WaitSnapshot& state) = 0;
  // The widget shown while VisibleProgress (the bar's panel or the label).
  [[nodiscard]] virtual QWidget* ProgressWidget() = 0;
  // True when `other` counts as an earlier box when stacking.
  [[nodiscard]] virtual bool StacksOn(const TWaitForm* other) const = 0;

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void Place(const WaitSnapshot& state);
  void UpdateElapsed(bool repaint_all);
  void SetProgressVisible(bool visible);
  // The bottom panel shows while the second line, the timer or a progress
  // control inside it does.
  void UpdateBottomPanel();
  void ShowProgressControl(bool visible);

  int refresh_count_ = 0;
};

class TWaitForm4 : public TWaitFormCommon {
 public:
  explicit TWaitForm4(TMyWait* owner);

  [[nodiscard]] QWidget* GetProgressControl() override;

  QWidget* ProgressBarPanel = nullptr;
  QProgressBar* ProgressBar = nullptr;

 protected:
  void RefreshProgress(const WaitSnapshot& state) override;
  [[nodiscard]] QWidget* ProgressWidget() override { return ProgressBarPanel; }
  [[nodiscard]] bool StacksOn(const TWaitForm* other) const override;
};

class TWaitForm5 : public TWaitFormCommon {
 public:
  explicit TWaitForm5(TMyWait* owner);

  [[nodiscard]] QWidget* GetProgressControl() override;

  QLabel* LabProgress = nullptr;

 protected:
  void RefreshProgress(const WaitSnapshot& state) override;
  [[nodiscard]] QWidget* ProgressWidget() override;
  [[nodiscard]] bool StacksOn(const TWaitForm* other) const override;
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyStyleColours();
};

// The boxes that exist, in creation order. GUI thread.
[[nodiscard]] std::vector<TWaitForm*> WaitBoxes();

// The rectangles of the shown unparented boxes at the edge (wpEdge or
// wpDefault): what pushes the desktop alerts down.
[[nodiscard]] std::vector<QRect> EdgeWaitBoxRects();

}  // namespace tabulon::services
