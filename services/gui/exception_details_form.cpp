// The details dialog: its fixed labels, value labels and trace memo, the
// Escape action, and centring on the owner form when shown.
#include "services/gui/exception_details_form.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>

#include "platform/vcl/tahoma_font.h"

namespace tabulon::services {
namespace {

// Lays out a column of captions, a column of values and a trace memo at fixed pixel positions,
// which holds because the client size is fixed too. Nothing here fills in an error: the code that
// creates the form writes to the value labels and the memo through the getters before showing it,
// and whatever it leaves out keeps its placeholder.
constexpr int kClientWidth = 621;
constexpr int kClientHeight = 405;
constexpr int kLeft = 18;
constexpr int kValueLeft = 220;
// Leaves the same 18 pixel margin as the left side: 621 - 603 = 18.
constexpr int kValueRight = 603;
constexpr int kLabelHeight = 14;

// The caption reaches up to the value column, 220 - 18 = 202 pixels; longer text would be cut off
// there. The parent owns the label, so most callers drop the result.
QLabel* FixedLabel(QWidget* parent, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(kLeft, top, kValueLeft - kLeft, kLabelHeight);
  return label;
}

// A value label: right-aligned, question marks until it is filled.
QLabel* ValueLabel(QWidget* parent, const char* name, int top) {
  auto* label = new QLabel(QStringLiteral("???"), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(kValueLeft, top, kValueRight - kValueLeft, kLabelHeight);
  return label;
}

}  // namespace

TGlobalExceptionDetailsForm::TGlobalExceptionDetailsForm(vcl::TComponent* owner)
    : vcl::TForm(owner, QStringLiteral("TGlobalExceptionDetailsForm")) {
  SetName(QStringLiteral("GlobalExceptionDetailsForm"));
  SetBorderStyle(vcl::TFormBorderStyle::bsToolWindow);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  SetPosition(vcl::TPosition::poOwnerFormCenter);
  setWindowTitle(QStringLiteral("Подробно об ошибке:"));
  setFont(vcl::TahomaFont(11));
  setFixedSize(kClientWidth, kClientHeight);

  FixedLabel(this, QStringLiteral("Класс,"), 12);
  FixedLabel(this, QStringLiteral("выдавший ошибку:"), 26);
  FixedLabel(this, QStringLiteral("Тип ошибки:"), 48);
  FixedLabel(this, QStringLiteral("Имя формы,"), 70);
  FixedLabel(this, QStringLiteral("в которой произошла ошибка:"), 84);
  // The one caption whose pointer is kept, since TExceptForm replaces its text.
  label7_ = FixedLabel(this, QStringLiteral("Данные трассировки:"), 106);
  label7_->setObjectName(QStringLiteral("Label7"));

  // Set at 19, midway between the caption lines at 12 and 26, because those two lines together
  // name this single value.
  lab_class_ = ValueLabel(this, "LabClass", 19);
  lab_typ_except_ = ValueLabel(this, "LabTypExcept", 48);
  lab_parent_ = ValueLabel(this, "LabParent", 70);
  lab_name_form_ = ValueLabel(this, "LabNameForm", 84);

  memo_comment_ = new QPlainTextEdit(this);
  memo_comment_->setObjectName(QStringLiteral("MemoComment"));
  // Ends flush with the value labels: 18 + 585 = 603.
  memo_comment_->setGeometry(kLeft, 124, 585, 269);
  memo_comment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keeps each trace line on one row; long ones are reached by scrolling sideways.
  memo_comment_->setLineWrapMode(QPlainTextEdit::NoWrap);

  // The form sees keys before its controls: Escape closes it from any of
  // them.
  action_close_ = vcl::NewCloseAction(this, QStringLiteral("ActionClose"), {QKeySequence(Qt::Key_Escape)});
}

}  // namespace tabulon::services
