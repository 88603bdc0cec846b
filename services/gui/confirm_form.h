// The confirmation box TConfirmForm1 and ConfirmDialog: a modal question
// with the buttons "Да" (result 1), "Нет" (2; also Escape and closing the
// window) and an optional third button (5). Captions default to the shared
// user texts. The box is created and freed by each call. GUI thread only;
// under test, answer it through the modal responder (modal_responder.h).
#pragma once

#include "services/gui/dialog_frame.h"

#include <QString>

class QPushButton;
class QLabel;

namespace tabulon::services {

class TConfirmForm1 : public TDialogFrame {
  Q_OBJECT

 public:
  explicit TConfirmForm1(QWidget* parent = nullptr);

  // Applies the texts: a non-empty caption, a text that is not blank, a
  // non-empty button caption replace the defaults; an empty
  // ignore_caption hides the third button and shortens the bottom panel.
  // Then sizes the box.
  void Setup(const QString& text, const QString& ignore_caption, const QString& ok_caption, const QString& no_caption,
             const QString& caption);

  QLabel* LabelText() const { return TextLabel(); }
  QPushButton* BtnOk() const { return btn_ok_; }
  QPushButton* BtnNo() const { return btn_no_; }
  QPushButton* BtnIgnore() const { return btn_ignore_; }

 protected:
  void LayoutBottom() override;

 private:
  void Widen(QPushButton* button, const QString& caption);

  QWidget* bevel_;
  QPushButton* btn_ok_;
  QPushButton* btn_no_;
  QPushButton* btn_ignore_;
};

// Shows the box and returns 1 (OK), 2 (cancel) or 5 (ignore).
int ConfirmDialog(const QString& text, const QString& ignore_caption = QString(), const QString& ok_caption = QString(),
                  const QString& no_caption = QString(), const QString& caption = QString());

}  // namespace tabulon::services
