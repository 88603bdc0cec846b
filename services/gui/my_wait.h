// TMyWait: the busy indicator. It owns a small stay-on-top box (TWaitForm4
// with a progress bar or TWaitForm5 with a percentage label) that shows a
// text, a second line, the elapsed time, progress and, for operations that
// accept it, a stop button. The operation runs on the thread that created
// the wait, calling CheckStop between steps, or on a worker that drives the
// box through the properties or through window messages to HANDLE.
//
// Threads: construction, destruction and writing Parent or RefreshFull
// belong to the GUI thread; everything else may be called from any thread.
// The box is touched only on the GUI thread: from other threads a refresh
// is posted as message 1209 (at most one pending per box: further progress
// writes only change the fields until it has run), showing or hiding the
// progress control as 1210 or 1211, and SHOW, HIDE and reading Visible run
// through a synchronous call. The fields are kept under the wait's own
// mutex, which is never held while the box is updated or the GUI thread is
// called.
//
// Ownership: the wait owns its box; the box may be freed by others, and the
// wait then does nothing that needs it. Form(), Parent() and
// GetProgressControl() pointers stay valid while the box lives (GUI thread).
#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/rtl/component.h"
#include "platform/vcl/window_messages.h"
#include "services/gui/wait_layout.h"

class QWidget;

namespace tabulon::services {

class TWaitForm;

// Modifier keys of the stop key (any combination; empty = any modifiers).
using TShiftState = uint8_t;
enum : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// Window messages the box answers (see TMyWait::BoxMessage). "Answer": 1
// when the wait can stop and a stop was requested, else 0.
enum : uint32_t {
  kWaitMsgProgress = 1201,      // WParam position, LParam maximum; answer
  kWaitMsgMaximum = 1202,       // LParam maximum; answer
  kWaitMsgPosition = 1203,      // WParam position; answer
  kWaitMsgTexts = 1204,         // WParam text, LParam second line (8-bit, or 0); answer
  kWaitMsgTextsGiven = 1205,    // as 1204, and the box frees both strings; no answer
  kWaitMsgQueryStop = 1206,     // answer only; also the thread message of a stop request
  kWaitMsgVisible = 1207,       // WParam 0 hides, other shows; answer
  kWaitMsgAttachment = 1208,    // AttachmentID = WParam * 2^32 + unsigned LParam
  kWaitMsgRefresh = 1209,       // the box's RefreshData
  kWaitMsgShowProgress = 1210,  // the box's ShowProgress
  kWaitMsgHideProgress = 1211,  // the box's HideProgress
};

// A string for message 1205: the text in the system code page, allocated
// so that the box can free it (with delete[]) once it has used it.
[[nodiscard]] char* NewWaitMessageText(const QString& text);

// What a box refresh reads, copied under the wait's mutex.
struct WaitSnapshot {
  QString text;
  QString advanced_text;
  int progress_pos = 0;
  int progress_min = 0;
  int progress_max = 100;
  bool visible_progress = false;
  bool can_stop = false;
  int stopping_count = 0;
  bool timer_active = false;
  bool refresh_full = false;
  tWaitPosition wait_position = tWaitPosition::wpDefault;
};

// How a wait is made, in the order of the framework's constructor; the
// defaults are those every caller in this system uses.
struct TMyWaitOptions {
  bool can_stop = false;
  bool disable_controls_on_parent = false;
  tWaitPosition wait_pos = tWaitPosition::wpDefault;
  bool wait_cursor = true;
  bool timer_active = true;
  bool activate_form = false;
  int16_t form_type = 0;  // 1 makes a TWaitForm4, any other value a TWaitForm5
};

class TMyWait : public vcl::TComponent {
 public:
  // `msg` empty shows the shared "work in progress" text. `owner` null:
  // freed by the creator. The box is shown at once, activated only with
  // `activate_form`.
  explicit TMyWait(const QString& msg, vcl::TComponent* owner = nullptr, QWidget* parent = nullptr,
                   const TMyWaitOptions& options = {});
  ~TMyWait() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TMyWait"); }

  // ---- Properties.
  [[nodiscard]] QString Text() const;
  void SetText(const QString& value);
  [[nodiscard]] QString AdvancedText() const;
  void SetAdvancedText(const QString& value);
  [[nodiscard]] int ProgressBarPos() const;
  // Inside (Min, Max) the progress control is shown (never hidden here).
  void SetProgressBarPos(int value);
  [[nodiscard]] int ProgressBarMin() const;
  void SetProgressBarMin(int value);
  [[nodiscard]] int ProgressBarMax() const;
  void SetProgressBarMax(int value);
  [[nodiscard]] bool Visible() const;
  void SetVisible(bool value);
  [[nodiscard]] bool VisibleProgress() const;
  void SetVisibleProgress(bool value);
  [[nodiscard]] bool CanStop() const;
  void SetCanStop(bool value);
  [[nodiscard]] bool Stopped() const;
  // True adds a stop request, False clears them; both post thread message
  // 1206 (to ThreadID on True when set, else to the calling thread).
  void SetStopped(bool value);
  [[nodiscard]] bool DisableControlsOnParent() const;
  void SetDisableControlsOnParent(bool value);
  [[nodiscard]] bool TimerActive() const;
  void SetTimerActive(bool value);
  [[nodiscard]] bool RefreshFull() const;
  void SetRefreshFull(bool value);
  [[nodiscard]] int StoppingCNT() const;
  [[nodiscard]] int64_t StoppingStartTC() const;
  [[nodiscard]] tWaitPosition WaitPosition() const;
  void SetWaitPosition(tWaitPosition value);
  // Key codes are the framework's virtual-key codes ('A'..'Z', '0'..'9',
  // 0x1B Escape, 0x13 Pause, 0x70.. F1..).
  [[nodiscard]] uint16_t StopKey() const;
  void SetStopKey(uint16_t value);
  [[nodiscard]] TShiftState StopKeyShiftState() const;
  void SetStopKeyShiftState(TShiftState value);
  [[nodiscard]] QWidget* Parent() const;
  void SetParent(QWidget* parent);
  [[nodiscard]] vcl::TNotifyEvent OnFree() const;
  void SetOnFree(vcl::TNotifyEvent handler);
  [[nodiscard]] uint64_t ThreadID() const;
  void SetThreadID(uint64_t value);
  [[nodiscard]] uint64_t AttachmentID() const;
  void SetAttachmentID(uint64_t value);
  [[nodiscard]] TWaitForm* Form() const;
  void SetForm(TWaitForm* form);

  // ---- Methods.
  void SHOW(bool activate_form);
  void HIDE();
  void ShowProgress() { SetVisibleProgress(true); }
  void HideProgress() { SetVisibleProgress(false); }
  void IncProgress();
  void SetProgressBounds(int min_value, int max_value);
  void SetProgressBarPosition(int value) { SetProgressBarPos(value); }
  void SaveText();
  void RestoreText();
  // On the GUI thread processes pending events first; true when a stop was
  // requested or the application is shutting down.
  [[nodiscard]] bool CheckStop();
  // CheckStop, and on true the alert "Остановлено пользователем".
  [[nodiscard]] bool CheckStopHint();
  // CheckStop, and on true raises vcl::EAbort.
  void CheckStopAbort();
  [[nodiscard]] vcl::HWND HANDLE() const { return FormHandle(); }
  [[nodiscard]] bool FormAssigned() const;
  [[nodiscard]] vcl::HWND FormHandle() const;
  [[nodiscard]] QWidget* GetProgressControl() const;
  // Refreshes the box now on the GUI thread, else posts message 1209.
  void RefreshData();

  // ---- For the box (GUI thread).
  [[nodiscard]] WaitSnapshot Snapshot() const;
  // True while a posted refresh has not run yet.
  [[nodiscard]] bool RefreshPending() const;
  // A window message sent or posted to the box's handle.
  vcl::LRESULT BoxMessage(uint32_t message, vcl::WPARAM wparam, vcl::LPARAM lparam);
  // A key released in the box: a stop request when it is the stop key.
  void KeyReleased(uint16_t key, TShiftState shift);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  // One field read or written under the mutex.
  template <class T>
  [[nodiscard]] T Get(const T& field) const {
    const std::lock_guard lock(mutex_);
    return field;
  }
  template <class T, class V>
  void Put(T& field, V&& value) {
    const std::lock_guard lock(mutex_);
    field = std::forward<V>(value);
  }

  // Posts one refresh unless one is pending already.
  void PostRefresh();
  // Sets the texts given (null: left as they are), then refreshes once.
  void SetTexts(const QString* text, const QString* advanced);
  [[nodiscard]] TWaitForm* Box() const;
  [[nodiscard]] vcl::LRESULT Answer() const;
  void RestoreParentControls();

  mutable std::mutex mutex_;
  QString FText;
  QString FAdvancedText;
  QString FOldText;
  QString FOldAdvancedText;
  bool FVisibleProgress = false;
  int FProgressBarPos = 0;
  int FProgressBarMin = 0;
  int FProgressBarMax = 100;
  TWaitForm* FForm = nullptr;
  vcl::HWND FFormHandle = 0;
  int FStoppingCNT = 0;
  int64_t FStoppingStartTC = 0;
  tWaitPosition FWaitPosition = tWaitPosition::wpDefault;
  bool FDisableControlsOnParent = false;
  uint16_t FStopKey = 0;
  TShiftState FStopKeyShiftState = 0;
  bool FCanStop = false;
  vcl::TNotifyEvent FOnFree;
  uint64_t FThreadID = 0;
  uint64_t FAttachmentID = 0;
  bool FTimerActive = false;
  bool FRefreshFull = false;
  bool refresh_pending_ = false;
  // GUI thread only: the parent's controls were saved and disabled by SHOW
  // and wait for HIDE, so a second SHOW does not save disabled states.
  bool controls_saved_ = false;
};

}  // namespace tabulon::services
