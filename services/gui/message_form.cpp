// The message box.
#include "services/gui/message_form.h"

#include "services/core/user_texts.h"
#include "services/gui/modal_responder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tabulon::services {

// Builds a message box on the dialog frame and runs it modally. The constructor puts a system icon
// on the left panel and a line and a button on the bottom one, adds a copy command, and then has
// the frame fit itself to the text. The two public callers choose icon and caption and share one
// helper, which keeps the box on the stack and runs it through ExecModal, so an installed
// responder can answer it.
TMessageForm::TMessageForm(const QString& text, const QString& caption, MessageIcon icon, QWidget* parent)
    : TDialogFrame(Panels{7, 41, 10, 61, QSize(250, 100)}, parent) {
  setObjectName(QStringLiteral("TMessageForm"));
  setMinimumSize(314, 165);
  setWindowTitle(caption);
  TextLabel()->setObjectName(QStringLiteral("Labmess"));
  TextLabel()->setText(text);

  image_ = new QLabel(PanelLeft());
  image_->setObjectName(QStringLiteral("Image"));
  image_->setGeometry(5, 0, 32, 32);
  const QStyle::StandardPixmap which =
      icon == MessageIcon::kError ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
  image_->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(32, 32));

  auto* bevel = new QFrame(PanelBottom());
  bevel->setObjectName(QStringLiteral("Bevel2"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(10, 0, 10, 2);

  btn_ok_ = new QPushButton(QStringLiteral("Продолжить"), PanelBottom());
  btn_ok_->setObjectName(QStringLiteral("BtnOk"));
  btn_ok_->setFixedSize(91, 25);
  btn_ok_->setDefault(true);
  btn_ok_->setCursor(Qt::PointingHandCursor);
  connect(btn_ok_, &QPushButton::clicked, this, &QDialog::accept);

  action_copy_ = new QAction(QStringLiteral("Копировать текст в буфер обмена"), this);
  action_copy_->setObjectName(QStringLiteral("ActionCopy"));
  action_copy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  action_copy_->setShortcutContext(Qt::WindowShortcut);
  connect(action_copy_, &QAction::triggered, this,
          [this] { QGuiApplication::clipboard()->setText(TextLabel()->text()); });
  // The form needs the action for the shortcut to work across the window; the label needs it too,
  // because its popup menu is built from its own actions.
  addAction(action_copy_);
  TextLabel()->setContextMenuPolicy(Qt::ActionsContextMenu);
  TextLabel()->addAction(action_copy_);

  // Comes last: LayoutBottom dereferences btn_ok_, so the button must exist before any layout.
  FitToText(0);
}

// The line is found by type, as no member keeps it. QLabel is also a QFrame, so a label placed
// directly on this panel would be squeezed into a line too. In a panel 300 wide the line gets 280
// and the button starts at (300 - 91) / 2 = 104.
void TMessageForm::LayoutBottom() {
  for (QObject* child : PanelBottom()->children()) {
    if (auto* bevel = qobject_cast<QFrame*>(child)) bevel->setGeometry(10, 0, PanelBottom()->width() - 20, 2);
  }
  btn_ok_->move((PanelBottom()->width() - btn_ok_->width()) / 2, 20);
}

namespace {
void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) {
  TMessageForm form(text, caption, icon);
  QCoreApplication::processEvents();
  ExecModal(form);
}
}  // namespace

void ShowInfoMessage(const QString& text, const QString& caption) {
  ShowMessage(text, caption, MessageIcon::kInformation);
}

void ShowErrorMessage(const QString& text, const QString& caption) {
  ShowMessage(text, caption.isEmpty() ? LoadUserText(kTextError) : caption, MessageIcon::kError);
}

}  // namespace tabulon::services
