// The message box TMessageForm and its callers ShowInfoMessage and
// ShowErrorMessage: a modal box with a system icon, the text (scrolling
// when taller than the screen allows), the button "Продолжить" and the
// popup command "Копировать текст в буфер обмена" (Ctrl+C). The box is
// created and freed by each call. GUI thread only; under test, answer it
// through the modal responder (modal_responder.h).
#pragma once

#include "services/gui/dialog_frame.h"

#include <QString>

class QAction;
class QLabel;
class QPushButton;

namespace tabulon::services {

enum class MessageIcon { kInformation, kError };

class TMessageForm : public TDialogFrame {
  Q_OBJECT

 public:
  TMessageForm(const QString& text, const QString& caption, MessageIcon icon, QWidget* parent = nullptr);

  QLabel* Labmess() const { return TextLabel(); }
  QLabel* Image() const { return image_; }
  QPushButton* BtnOk() const { return btn_ok_; }
  QAction* ActionCopy() const { return action_copy_; }

 protected:
  void LayoutBottom() override;

 private:
  QLabel* image_;
  QPushButton* btn_ok_;
  QAction* action_copy_;
};

// Modal message with the information icon; the caption as given.
void ShowInfoMessage(const QString& text, const QString& caption);
// Modal message with the error icon; an empty caption gives "Ошибка".
void ShowErrorMessage(const QString& text, const QString& caption);

}  // namespace tabulon::services
