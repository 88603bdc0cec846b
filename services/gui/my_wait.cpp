// TMyWait: fields under the mutex, property writes and their refreshes,
// SHOW and HIDE with the parent's controls, stop requests, CheckStop and
// the window messages of the box.
#include "services/gui/my_wait.h"

#include <QCoreApplication>

#include <chrono>
#include <cstring>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "services/core/user_texts.h"
#include "services/gui/alert_stack.h"
#include "services/gui/form_close_query_helper.h"
#include "services/gui/show_hint.h"
#include "services/gui/wait_form.h"
#include "services/gui/zk_controls.h"

namespace tabulon::services {
namespace {

// The system tick count in milliseconds (never 0 once the system runs).
int64_t TickCount() {
  // The floor of 1 matters because FStoppingStartTC uses 0 for "no stop requested".
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Unparented edge boxes push the desktop alerts down.
void InstallWaitBoxProvider() {
  // Each TMyWait constructor calls this; the flag makes the calls after the first do nothing.
  static bool installed = false;
  if (installed) return;
  installed = true;
  TmyDesktopAlertStack::SetWaitBoxProvider(EdgeWaitBoxRects);
}

const vcl::TClassList& WindowedControls() {
  static const vcl::TClassList classes{vcl::ClassOf<QWidget>()};
  return classes;
}

// The box sits under the same parent as the controls being disabled, so its class is passed to
// SetChildControlsEnabled separately from theirs.
const vcl::TClassList& WaitBoxClasses() {
  static const vcl::TClassList classes{vcl::ClassOf<TWaitForm>()};
  return classes;
}

// Does nothing for a null parent or one that is not a TForm. The lookup comes first so that
// several waits on one form share a single helper, which the form owns.
void EnsureCloseQueryHelper(QWidget* parent) {
  auto* form = dynamic_cast<vcl::TForm*>(parent);
  if (form == nullptr) return;
  if (FindComponentByClass(form, {vcl::ClassOf<TFormCloseQueryFuncHelper>()}, nullptr, QString()) != nullptr) {
    return;
  }
  new TFormCloseQueryFuncHelper(form);
}

// The pointer must not be null, since strlen reads it; BoxMessage tests for 0 first. The buffer is
// only read here and stays with whoever owns it.
QString FromMessageText(vcl::WPARAM pointer) {
  const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(pointer));
  return vcl::FromAnsi(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
}

}  // namespace

// Copies one byte more than the size to take the terminating zero along: "abc" needs 4 bytes. The
// buffer comes from new[], which matches the delete[] done for kWaitMsgTextsGiven; in other uses
// the caller must free it.
char* NewWaitMessageText(const QString& text) {
  const QByteArray bytes = vcl::ToAnsi(text);
  auto* copy = new char[static_cast<size_t>(bytes.size()) + 1];
  std::memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
  return copy;
}

// Fields are filled before the box is created and shown, because SHOW at the end refreshes the box
// from them. An empty message is replaced by the standard text.
TMyWait::TMyWait(const QString& msg, vcl::TComponent* owner, QWidget* parent, const TMyWaitOptions& options)
    : vcl::TComponent(owner) {
  InstallWaitBoxProvider();
  FWaitPosition = options.wait_pos;
  FDisableControlsOnParent = options.disable_controls_on_parent;
  FCanStop = options.can_stop;
  FText = msg.isEmpty() ? LoadUserText(kTextWorkInProgress) : msg;
  FTimerActive = options.timer_active;
  TWaitForm* box = nullptr;
  // Only 1 selects TWaitForm4; every other value gives TWaitForm5.
  if (options.form_type == 1) {
    box = new TWaitForm4(this);
  } else {
    box = new TWaitForm5(this);
  }
  box->FShowWaitCursor = options.wait_cursor;
  {
    // Pointer and handle change together under the lock. Other threads use only the handle, to
    // post messages, and leave the widget to the GUI thread.
    const std::lock_guard lock(mutex_);
    FForm = box;
    FFormHandle = box->Handle();
  }
  // Must precede SHOW, which reads the box's parent to decide whose controls to disable.
  if (parent != nullptr) {
    box->SetParentControl(parent);
    EnsureCloseQueryHelper(parent);
  }
  SHOW(options.activate_form);
}

// The order matters: the parent's controls are restored while the box still leads to that parent,
// and the OnFree handler runs while the box still exists.
TMyWait::~TMyWait() {
  Destroying();
  RestoreParentControls();
  const vcl::TNotifyEvent on_free = OnFree();
  on_free(this);
  TWaitForm* box = nullptr;
  {
    // The fields are cleared before the box is deleted, so other threads stop posting to its
    // handle. The deletion itself stays outside the lock, because it may call back into
    // Notification, which takes the same lock.
    const std::lock_guard lock(mutex_);
    box = FForm;
    FForm = nullptr;
    FFormHandle = 0;
  }
  delete box;
}

// Handles a box that is freed by something other than this object. The pending flag is dropped as
// well: a refresh posted to the dead box would never arrive to clear it, and PostRefresh would
// then refuse every later request.
void TMyWait::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) {
    const std::lock_guard lock(mutex_);
    if (component == FForm) {
      FForm = nullptr;
      FFormHandle = 0;
      refresh_pending_ = false;
    }
  }
  vcl::TComponent::Notification(component, operation);
}

// The lock covers reading the pointer, not the life of the box, so callers test for null and use
// the box on the GUI thread.
TWaitForm* TMyWait::Box() const {
  const std::lock_guard lock(mutex_);
  return FForm;
}

// ---- Plain fields.

QString TMyWait::Text() const { return Get(FText); }

// The value is stored under the lock and the refresh starts after its release, because refreshing
// takes the lock again. The other setters that refresh follow the same order.
void TMyWait::SetText(const QString& value) {
  Put(FText, value);
  RefreshData();
}

QString TMyWait::AdvancedText() const { return Get(FAdvancedText); }

void TMyWait::SetAdvancedText(const QString& value) {
  Put(FAdvancedText, value);
  RefreshData();
}

int TMyWait::ProgressBarPos() const { return Get(FProgressBarPos); }

// A position strictly between the bounds makes a hidden bar appear: with 0 and 100, the values 1
// to 99 do so, while 0 and 100 do not. The refresh is posted even on the GUI thread, so a quick
// run of updates ends in one redraw.
void TMyWait::SetProgressBarPos(int value) {
  bool show = false;
  {
    const std::lock_guard lock(mutex_);
    FProgressBarPos = value;
    show = !FVisibleProgress && FProgressBarMin < value && value < FProgressBarMax;
  }
  if (show) SetVisibleProgress(true);
  PostRefresh();
}

void TMyWait::IncProgress() {
  bool show = false;
  {
    // Incrementing and testing under one lock lets several threads count together without losing
    // steps, which reading the position and setting it back would not.
    const std::lock_guard lock(mutex_);
    ++FProgressBarPos;
    show = !FVisibleProgress && FProgressBarMin < FProgressBarPos && FProgressBarPos < FProgressBarMax;
  }
  if (show) SetVisibleProgress(true);
  PostRefresh();
}

int TMyWait::ProgressBarMin() const { return Get(FProgressBarMin); }

void TMyWait::SetProgressBarMin(int value) {
  Put(FProgressBarMin, value);
  RefreshData();
}

int TMyWait::ProgressBarMax() const { return Get(FProgressBarMax); }

void TMyWait::SetProgressBarMax(int value) {
  Put(FProgressBarMax, value);
  RefreshData();
}

void TMyWait::SetProgressBounds(int min_value, int max_value) {
  {
    // Both bounds change under one lock, so Snapshot cannot pair a new minimum with an old
    // maximum.
    const std::lock_guard lock(mutex_);
    FProgressBarMin = min_value;
    FProgressBarMax = max_value;
  }
  RefreshData();
}

bool TMyWait::VisibleProgress() const { return Get(FVisibleProgress); }

// The flag is stored even without a box. With one, the GUI thread switches the bar directly, while
// other threads post a message and do not wait.
void TMyWait::SetVisibleProgress(bool value) {
  vcl::HWND handle = 0;
  {
    const std::lock_guard lock(mutex_);
    if (FVisibleProgress == value) return;
    FVisibleProgress = value;
    handle = FFormHandle;
  }
  if (handle == 0) return;
  if (vcl::IsGuiThread()) {
    if (TWaitForm* box = Box()) value ? box->ShowProgress() : box->HideProgress();
  } else {
    vcl::PostMessage(handle, value ? kWaitMsgShowProgress : kWaitMsgHideProgress, 0, 0);
  }
}

bool TMyWait::CanStop() const { return Get(FCanStop); }

void TMyWait::SetCanStop(bool value) {
  Put(FCanStop, value);
  RefreshData();
}

bool TMyWait::Stopped() const {
  const std::lock_guard lock(mutex_);
  return FStoppingCNT > 0;
}

// Requests are counted, but the start time is that of the first: two calls with true leave a count
// of 2 and the first tick value. One call with false clears both.
void TMyWait::SetStopped(bool value) {
  uint64_t target = 0;
  {
    const std::lock_guard lock(mutex_);
    if (value) {
      ++FStoppingCNT;
      if (FStoppingStartTC == 0) FStoppingStartTC = TickCount();
      target = FThreadID;
    } else {
      FStoppingCNT = 0;
      FStoppingStartTC = 0;
    }
  }
  // With no thread set, or when a stop is withdrawn, the notice goes to the calling thread. It
  // carries no state: CheckStop reads the counter.
  if (target == 0) target = vcl::GetCurrentThreadId();
  vcl::PostThreadMessage(target, kWaitMsgQueryStop, 0, 0);
  RefreshData();
}

bool TMyWait::DisableControlsOnParent() const { return Get(FDisableControlsOnParent); }

void TMyWait::SetDisableControlsOnParent(bool value) {
  {
    const std::lock_guard lock(mutex_);
    FDisableControlsOnParent = value;
  }
  if (Visible()) SHOW(false);
}

bool TMyWait::TimerActive() const { return Get(FTimerActive); }

void TMyWait::SetTimerActive(bool value) {
  Put(FTimerActive, value);
  RefreshData();
}

bool TMyWait::RefreshFull() const { return Get(FRefreshFull); }

void TMyWait::SetRefreshFull(bool value) {
  Put(FRefreshFull, value);
  RefreshData();
}

int TMyWait::StoppingCNT() const { return Get(FStoppingCNT); }

int64_t TMyWait::StoppingStartTC() const { return Get(FStoppingStartTC); }

tWaitPosition TMyWait::WaitPosition() const { return Get(FWaitPosition); }

void TMyWait::SetWaitPosition(tWaitPosition value) { Put(FWaitPosition, value); }

uint16_t TMyWait::StopKey() const { return Get(FStopKey); }

void TMyWait::SetStopKey(uint16_t value) { Put(FStopKey, value); }

TShiftState TMyWait::StopKeyShiftState() const { return Get(FStopKeyShiftState); }

void TMyWait::SetStopKeyShiftState(TShiftState value) { Put(FStopKeyShiftState, value); }

vcl::TNotifyEvent TMyWait::OnFree() const { return Get(FOnFree); }

void TMyWait::SetOnFree(vcl::TNotifyEvent handler) { Put(FOnFree, std::move(handler)); }

uint64_t TMyWait::ThreadID() const { return Get(FThreadID); }

void TMyWait::SetThreadID(uint64_t value) { Put(FThreadID, value); }

uint64_t TMyWait::AttachmentID() const { return Get(FAttachmentID); }

void TMyWait::SetAttachmentID(uint64_t value) { Put(FAttachmentID, value); }

TWaitForm* TMyWait::Form() const { return Box(); }

// Swaps only the references: the former box is neither hidden nor deleted here, and the new one is
// not refreshed.
void TMyWait::SetForm(TWaitForm* form) {
  const std::lock_guard lock(mutex_);
  FForm = form;
  FFormHandle = form != nullptr ? form->Handle() : 0;
  refresh_pending_ = false;  // a refresh posted to the old box never comes
}

bool TMyWait::FormAssigned() const { return Box() != nullptr; }

vcl::HWND TMyWait::FormHandle() const { return Get(FFormHandle); }

QWidget* TMyWait::GetProgressControl() const {
  TWaitForm* box = Box();
  return box == nullptr ? nullptr : box->GetProgressControl();
}

QWidget* TMyWait::Parent() const {
  TWaitForm* box = Box();
  return box == nullptr ? nullptr : box->parentWidget();
}

void TMyWait::SetParent(QWidget* parent) {
  TWaitForm* box = Box();
  if (box == nullptr) return;
  box->SetParentControl(parent);
  if (parent != nullptr) EnsureCloseQueryHelper(parent);
  RefreshData();
}

// There is one saved pair, so a second call overwrites the first; calls do not nest.
void TMyWait::SaveText() {
  const std::lock_guard lock(mutex_);
  FOldText = FText;
  FOldAdvancedText = FAdvancedText;
}

void TMyWait::RestoreText() {
  QString text, advanced;
  {
    const std::lock_guard lock(mutex_);
    text = FOldText;
    advanced = FOldAdvancedText;
  }
  SetTexts(&text, &advanced);
}

// A null pointer leaves that text as it is, while a pointer to an empty string clears it. Both
// changes share one refresh.
void TMyWait::SetTexts(const QString* text, const QString* advanced) {
  {
    const std::lock_guard lock(mutex_);
    if (text != nullptr) FText = *text;
    if (advanced != nullptr) FAdvancedText = *advanced;
  }
  RefreshData();
}

// ---- Refreshing and showing.

WaitSnapshot TMyWait::Snapshot() const {
  // One lock for all the fields gives the box a consistent set, even while a worker thread is
  // writing.
  const std::lock_guard lock(mutex_);
  WaitSnapshot s;
  s.text = FText;
  s.advanced_text = FAdvancedText;
  s.progress_pos = FProgressBarPos;
  s.progress_min = FProgressBarMin;
  s.progress_max = FProgressBarMax;
  s.visible_progress = FVisibleProgress;
  s.can_stop = FCanStop;
  s.stopping_count = FStoppingCNT;
  s.timer_active = FTimerActive;
  s.refresh_full = FRefreshFull;
  s.wait_position = FWaitPosition;
  return s;
}

bool TMyWait::RefreshPending() const {
  const std::lock_guard lock(mutex_);
  return refresh_pending_;
}

// On the GUI thread the box is updated before this returns; from other threads the update is only
// queued.
void TMyWait::RefreshData() {
  if (vcl::IsGuiThread()) {
    if (TWaitForm* box = Box()) box->RefreshData();
    return;
  }
  PostRefresh();
}

void TMyWait::PostRefresh() {
  vcl::HWND handle = 0;
  {
    const std::lock_guard lock(mutex_);
    // At most one refresh is under way: 1000 progress steps made before the GUI thread gets to the
    // message post it once, and the box then reads the latest values.
    if (refresh_pending_ || FFormHandle == 0) return;
    refresh_pending_ = true;
    handle = FFormHandle;
  }
  // If posting fails, no message will come to clear the flag, so it is cleared here to let the
  // next change try again.
  if (!vcl::PostMessage(handle, kWaitMsgRefresh, 0, 0)) {
    const std::lock_guard lock(mutex_);
    refresh_pending_ = false;
  }
}

bool TMyWait::Visible() const {
  if (!vcl::IsGuiThread()) {
    bool visible = false;
    // Synchronize has to finish before the local result is read, so the calling thread waits for
    // the GUI thread. A caller must not hold mutex_ here, since Box takes it on the other thread.
    vcl::Synchronize([&] { visible = Visible(); });
    return visible;
  }
  TWaitForm* box = Box();
  return box != nullptr && box->isVisible();
}

void TMyWait::SetVisible(bool value) {
  if (Visible() == value) return;
  value ? SHOW(false) : HIDE();
}

void TMyWait::SHOW(bool activate_form) {
  if (!vcl::IsGuiThread()) {
    vcl::Synchronize([&] { SHOW(activate_form); });
    return;
  }
  TWaitForm* box = Box();
  if (box == nullptr) return;
  box->RefreshData();
  // Set before show, because Qt consults this attribute while showing the window.
  box->setAttribute(Qt::WA_ShowWithoutActivating, !activate_form);
  box->show();
  if (activate_form) box->activateWindow();
  QWidget* parent = box->parentWidget();
  // Saved once per showing: saving again would store the disabled states
  // and HIDE would then leave the controls disabled.
  if (DisableControlsOnParent() && parent != nullptr && !controls_saved_) {
    SetChildControlsEnabled(parent, kSaveAndDisable, WindowedControls(), true, WaitBoxClasses());
    controls_saved_ = true;
  }
  UpdateVisibleForms();
}

// Goes by controls_saved_, not by the current option, so controls disabled earlier are restored
// even if the option was switched off since. Clearing the flag first makes a second call harmless,
// as when HIDE is followed by the destructor.
void TMyWait::RestoreParentControls() {
  if (!controls_saved_) return;
  controls_saved_ = false;
  TWaitForm* box = Box();
  QWidget* parent = box == nullptr ? nullptr : box->parentWidget();
  if (parent != nullptr) SetChildControlsEnabled(parent, kRestoreSaved, WindowedControls(), true, WaitBoxClasses());
}

// The box and its texts stay ready for another SHOW. Stop requests stay too: a stopped wait
// remains stopped until SetStopped(false).
void TMyWait::HIDE() {
  if (!vcl::IsGuiThread()) {
    vcl::Synchronize([&] { HIDE(); });
    return;
  }
  TWaitForm* box = Box();
  if (box == nullptr) return;
  box->hide();
  RestoreParentControls();
  UpdateVisibleForms();
}

// ---- Stop checks.

bool TMyWait::CheckStop() {
  // On the GUI thread pending events run here, so a key or click can request the stop during a
  // long loop. Other handlers can run inside this call as well, and the caller must allow for
  // that. A worker thread skips this and just reads the state.
  if (vcl::IsGuiThread()) {
    QCoreApplication::processEvents();
    // Stop notices posted to this thread have done their work (waking it)
    // once it runs again: the queue is emptied as the message loop would.
    while (vcl::PeekThreadMessage()) {
    }
  }
  return Stopped() || QCoreApplication::closingDown();
}

bool TMyWait::CheckStopHint() {
  if (!CheckStop()) return false;
  (void)CreateHint(QStringLiteral("Остановлено пользователем"), QStringLiteral(" "), -1, TMsgDlgType::mtCustom);
  return true;
}

// Leaves the work by exception, so callers need their cleanup in destructors or handlers.
void TMyWait::CheckStopAbort() {
  if (CheckStop()) throw vcl::EAbort();
}

void TMyWait::KeyReleased(uint16_t key, TShiftState shift) {
  bool stop = false;
  {
    const std::lock_guard lock(mutex_);
    // A stop key of 0 turns the feature off. A shift state of 0 accepts any modifiers; otherwise
    // they must match exactly, so Ctrl alone does not accept Ctrl+Shift.
    stop = FCanStop && FStopKey != 0 && key == FStopKey && (FStopKeyShiftState == 0 || shift == FStopKeyShiftState);
  }
  if (stop) SetStopped(true);
}

// ---- Window messages.

vcl::LRESULT TMyWait::Answer() const {
  // A sender hears 1 only when stopping is allowed; with CanStop false it gets 0 even though
  // Stopped() is true.
  const std::lock_guard lock(mutex_);
  return FCanStop && FStoppingCNT > 0 ? 1 : 0;
}

// Most replies carry the stop answer, so a sender reporting progress learns of a stop request
// without a separate query.
vcl::LRESULT TMyWait::BoxMessage(uint32_t message, vcl::WPARAM wparam, vcl::LPARAM lparam) {
  switch (message) {
    case kWaitMsgProgress:
      // The maximum and the position reach the box in one refresh.
      Put(FProgressBarMax, static_cast<int32_t>(lparam));
      // The new maximum is already stored when this compares the position with it: going from 10
      // to 100 with position 50 shows the bar, which the old maximum would not.
      SetProgressBarPos(static_cast<int32_t>(wparam));
      return Answer();
    case kWaitMsgMaximum: SetProgressBarMax(static_cast<int32_t>(lparam)); return Answer();
    case kWaitMsgPosition: SetProgressBarPos(static_cast<int32_t>(wparam)); return Answer();
    case kWaitMsgTexts:
    case kWaitMsgTextsGiven: {
      const QString new_text = wparam != 0 ? FromMessageText(wparam) : QString();
      const QString new_advanced = lparam != 0 ? FromMessageText(static_cast<vcl::WPARAM>(lparam)) : QString();
      // A zero parameter means "leave this text alone", hence the null pointers.
      SetTexts(wparam != 0 ? &new_text : nullptr, lparam != 0 ? &new_advanced : nullptr);
      // For kWaitMsgTexts the buffers remain the sender's. kWaitMsgTextsGiven hands them over, so
      // they must come from new[], as NewWaitMessageText provides.
      if (message == kWaitMsgTexts) return Answer();
      auto* text = reinterpret_cast<char*>(static_cast<uintptr_t>(wparam));
      auto* advanced = reinterpret_cast<char*>(static_cast<uintptr_t>(lparam));
      delete[] text;
      // The sender may pass one buffer for both texts; it must be freed only once.
      if (advanced != text) delete[] advanced;
      return 0;
    }
    case kWaitMsgQueryStop: return Answer();
    case kWaitMsgVisible: SetVisible(wparam != 0); return Answer();
    // wparam gives the high 32 bits and lparam the low ones: 1 and 5 make 4294967301. The cast to
    // uint32_t keeps a negative lparam from spilling into the high half.
    case kWaitMsgAttachment: SetAttachmentID((wparam << 32) + static_cast<uint32_t>(lparam)); return 0;
    case kWaitMsgRefresh: {
      {
        const std::lock_guard lock(mutex_);
        // Cleared before the box reads the fields, so a change arriving during the redraw can post
        // a new refresh.
        refresh_pending_ = false;
      }
      if (TWaitForm* box = Box()) box->RefreshData();
      return 0;
    }
    // Sent by SetVisibleProgress from other threads; the flag is already stored, so only the box
    // has to follow.
    case kWaitMsgShowProgress:
      if (TWaitForm* box = Box()) box->ShowProgress();
      return 0;
    case kWaitMsgHideProgress:
      if (TWaitForm* box = Box()) box->HideProgress();
      return 0;
    default: return 0;
  }
}

}  // namespace tabulon::services
