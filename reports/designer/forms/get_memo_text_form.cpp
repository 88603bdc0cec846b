// The caption text editor "Ввод текста:": a memo filling the form above
// the two buttons. Enter in the memo starts a new line (captions may have
// several) instead of pressing the default button.
#include "reports/designer/forms/get_memo_text_form.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tabulon::reports {
namespace {

constexpr QSize kClientSize(400, 300);

// Claims Enter for the memo before the form's Enter shortcut sees it.
class MemoEnterKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) event->accept();
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

TGetMemoTextForm::TGetMemoTextForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TGetMemoTextForm"), kClientSize) {
  SetName(QStringLiteral("GetMemoTextForm"));
  setWindowTitle(QStringLiteral("Ввод текста:"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, kClientSize.width() - 16, kClientSize.height() - 57);
  Memo1->installEventFilter(new MemoEnterKeeper(Memo1));
  NewBevel("Bevel1", QRect(0, kClientSize.height() - 41, kClientSize.width(), 2));
  const int buttons_top = kClientSize.height() - 33;
  BitBtn1 = NewButton({"BitBtn1", QStringLiteral("Принять"), QRect(kClientSize.width() - 164, buttons_top, 75, 25),
                       vcl::mrOk, ButtonRole::kDefault});
  BitBtn2 = NewButton({"BitBtn2", QStringLiteral("Отмена"), QRect(kClientSize.width() - 83, buttons_top, 75, 25),
                       vcl::mrCancel, ButtonRole::kCancel});
  Memo1->setFocus();
}

}  // namespace tabulon::reports
