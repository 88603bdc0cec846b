// TDesktopAlert: one desktop alert window (the stand-in for the alert
// component the program was built on): a frameless, stay-on-top tool
// window 400 pixels wide with a gradient, an optional header, a kind icon,
// the word-wrapped message, a pin button and a close button in the header
// row, and the popup commands "Скопировать", "Закрыть" and "Закрыть все".
// It fades in and out in 30 steps of 10 ms (to an opacity of 240/255, where
// the desktop composes windows), shows for its display time (0: until
// closed), can be dragged, and frees itself when closed: hold it through a
// QPointer. GUI thread only. Made by CreateHint (show_hint.h).
#pragma once

#include "services/gui/alert_kinds.h"

#include <QWidget>

class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace tabulon::services {

class TDesktopAlert : public QWidget {
  Q_OBJECT

 public:
  struct Content {
    QString message;
    QString header;  // as shown ("" for none)
    TMsgDlgType kind = TMsgDlgType::mtInformation;
    int display_ms = 0;      // 0: until closed
    bool clickable = false;  // the message text reacts to a click
  };
  explicit TDesktopAlert(const Content& content);
  ~TDesktopAlert() override;

  const QString& Message() const { return content_.message; }
  const QString& Header() const { return content_.header; }
  TMsgDlgType Kind() const { return content_.kind; }

  // Starts the fade-in, then the display countdown.
  void Start();
  // The end animation, then the alert frees itself.
  void CloseAnimated();
  // Frees the alert at once (it leaves the stack now, the window goes at
  // the next event-loop turn).
  void CloseNow();
  // "Закрыть" and leaving with the mouse: CloseAnimated unless the display
  // time is 0 (pinned, parked or shown until closed).
  void CloseUnlessKept();
  // The pin button: tag 1, pinned image, display time 0.
  void Pin();
  // "Скопировать": the message text to the clipboard.
  void CopyMessage();

  bool IsShowing() const { return started_ && !closing_ && !isHidden(); }
  bool IsClosing() const { return closing_; }
  bool IsPinned() const { return tag_ == 1; }
  bool HasCustomLocation() const { return custom_location_; }
  int Tag() const { return tag_; }

  int DisplayTime() const { return display_ms_; }
  void SetDisplayTime(int ms);
  // Stops the countdown without changing the display time.
  void StopDisplayTimer();
  // Starts the countdown again from the full display time.
  void RestartDisplayCountdown();
  bool DisplayTimerActive() const;
  int ParkedDisplayTime() const { return parked_ms_; }
  void SetParkedDisplayTime(int ms) { parked_ms_ = ms; }

  QLabel* MessageLabel() const { return message_label_; }
  QLabel* HeaderLabel() const { return header_label_; }
  QToolButton* PinButton() const { return pin_button_; }
  QToolButton* CloseButton() const { return close_button_; }
  QMenu* PopupMenu() const { return menu_; }

 signals:
  // The message text was clicked (only for clickable alerts).
  void MessageClicked();
  // "Закрыть все" was chosen.
  void CloseAllRequested();
  // The alert leaves the stack (closed, about to be freed).
  void Closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildLayout();
  void AnimationStep();
  void Finish();

  Content content_;
  AlertLook look_;
  int header_height_ = 0;
  int display_ms_ = 0;
  int parked_ms_ = 0;
  int tag_ = 0;
  bool started_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool custom_location_ = false;
  int animation_step_ = 0;
  QPoint drag_offset_;
  QLabel* header_label_;
  QLabel* icon_label_;
  QLabel* message_label_;
  QToolButton* pin_button_;
  QToolButton* close_button_;
  QMenu* menu_;
  QTimer* animation_timer_;
  QTimer* display_timer_;
};

}  // namespace tabulon::services
