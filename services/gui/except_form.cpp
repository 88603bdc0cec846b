// The script-error dialog: its controls and actions, reading the error
// object when shown, and the details dialog behind "Подробности".
#include "services/gui/except_form.h"

#include <QAction>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QTextEdit>

#include "platform/activescript/script_error_object.h"
#include "platform/rtl/date_format.h"
#include "platform/rtl/date_time.h"
#include "platform/vcl/tahoma_font.h"
#include "services/gui/exception_details_form.h"
#include "services/gui/modal_form.h"

namespace tabulon::services {
namespace {

// Builds the dialog with general program-error wording and switches it to script wording once an
// error object has been read. SetScriptError has to come before the form is shown, because OnShow
// leads through FormShow to ReadScriptError, which copies the error into plain strings and then
// releases the object. ShowDetails works from those strings alone, so it can be opened as often as
// needed after the release.
constexpr int kClientWidth = 335;
constexpr int kClientHeight = 267;

// Resource text 62659: where in the script the error is. The three
// arguments are filled in one pass, so a "%" in the source line is left as
// it is.
QString FormatPosition(qint64 line, qint64 character, const QString& source_line) {
  return QStringLiteral("Строка: %1\r\nПозиция: %2\r\n%3")
      .arg(QString::number(line), QString::number(character), source_line);
}

// The fixed left and width centre each button in the client area: 67 + 201 + 67 = 335, which is
// kClientWidth. A change of one means recomputing the others.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int top) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(67, top, 201, 25);
  return button;
}

}  // namespace

TExceptForm::TExceptForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TExceptForm")) {
  SetName(QStringLiteral("ExceptForm"));
  SetBorderStyle(vcl::TFormBorderStyle::bsSingle);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poScreenCenter);
  SetBorderIcons(vcl::biSystemMenu);
  setWindowTitle(QStringLiteral("Ошибка в программе!"));
  setFont(vcl::TahomaFont(11));
  setFixedSize(kClientWidth, kClientHeight);
  CloseAction = vcl::TCloseAction::caFree;

  bevel1_ = new QFrame(this);
  bevel1_->setObjectName(QStringLiteral("Bevel1"));
  bevel1_->setFrameShape(QFrame::HLine);
  bevel1_->setFrameShadow(QFrame::Sunken);
  bevel1_->setGeometry(0, 0, kClientWidth, 2);

  memo_message_ = new QTextEdit(this);
  memo_message_->setObjectName(QStringLiteral("MemoMessage"));
  memo_message_->setGeometry(15, 16, 305, 126);
  memo_message_->setReadOnly(true);
  memo_message_->setAcceptRichText(false);
  memo_message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The alignment belongs to the document, not to a paragraph, so the text that ReadScriptError
  // puts in later is centred too.
  memo_message_->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  // A copy of the form's font, so the form's setFont must have run before this.
  QFont bold = font();
  bold.setBold(true);
  memo_message_->setFont(bold);
  // The memo takes the button colour as background, so the read-only text looks like part of the
  // dialog's face.
  QPalette face = memo_message_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  memo_message_->setPalette(face);

  bit_btn_go_ = Button(this, "BitBtnGo", QStringLiteral("Продолжить"), 158);
  bit_btn1_ = Button(this, "BitBtn1", QStringLiteral("Подробности"), 191);
  bit_btn_halt_ = Button(this, "BitBtnHalt", QStringLiteral("Выход из программы"), 224);
  bit_btn_halt_->setToolTip(bit_btn_halt_->text());
  bit_btn_go_->setDefault(true);

  action_close_ = vcl::NewCloseAction(this, QStringLiteral("ActionClose"), {QKeySequence(Qt::Key_Escape)});
  action_close_->setText(QStringLiteral("Close"));
  // Return is the main key and Enter the keypad one; Qt tells them apart, so both are listed.
  action_close1_ = vcl::NewCloseAction(this, QStringLiteral("ActionClose1"),
                                       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  connect(bit_btn_go_, &QPushButton::clicked, action_close1_, &QAction::trigger);
  connect(bit_btn1_, &QPushButton::clicked, this, [this] { ShowDetails(); });

  OnShow = vcl::TNotifyEvent{[this](vcl::TComponent*) { FormShow(); }, this};
  bit_btn_go_->setFocus();
}

TExceptForm::~TExceptForm() { DoDestroy(); }

// Replaces any object held so far. With null there is nothing to read and the dialog keeps the
// constructor's caption and empty memo.
void TExceptForm::SetScriptError(IActiveScriptError* error) { FScriptError = ComPtr<IActiveScriptError>(error); }

// A second show finds the pointer already empty and leaves the texts of the first reading in
// place.
void TExceptForm::FormShow() {
  if (FScriptError) ReadScriptError();
}

void TExceptForm::ReadScriptError() {
  bit_btn_halt_->setEnabled(false);

  const com::TScriptErrorData read = com::ReadScriptError(*FScriptError);
  FbstrDescription = read.description;
  FbstrSource = read.source;
  comment = FormatPosition(qint64{read.line} + 1, qint64{read.character} + 1, read.line_text);

  setWindowTitle(QStringLiteral("Ошибка в скрипте!"));
  // Set as plain text, so markup characters in the description show as written.
  memo_message_->setPlainText(QStringLiteral("При выполнении скрипта произошла следующая ошибка:") +
                              QStringLiteral("\n\n") + FbstrDescription);

  // Released last, when everything the dialogs need has been copied out.
  FScriptError.Reset();
}

void TExceptForm::ShowDetails() {
  auto* details = new TGlobalExceptionDetailsForm(this);
  // No exception object is tracked here: the error is the script's, raised
  // by the engine that the source names.
  details->LabTypExcept()->setText(QStringLiteral("Ошибка в скрипте"));
  details->LabClass()->setText(FbstrSource);

  // The time, where in the script the error is, then the trace data (none
  // is tracked) and an empty line.
  QStringList lines{vcl::FormatDateTime(QString(), vcl::Now())};
  // Works on a copy, so the member keeps its "\r\n" breaks while the memo gets one list entry per
  // line.
  lines += QString(comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
  lines << FCallStack << QString();
  QPlainTextEdit* memo = details->MemoComment();
  memo->clear();
  memo->document()->setDefaultTextOption(QTextOption(Qt::AlignLeft));
  memo->setPlainText(lines.join(u'\n'));
  details->Label7()->setText(QStringLiteral("Стек вызовов"));

  // The modal loop runs other events, which may destroy the details form. The guard then turns
  // null and the delete does nothing.
  QPointer<TGlobalExceptionDetailsForm> guard(details);
  ShowModalForm(*details);
  delete guard.data();
}

}  // namespace tabulon::services
