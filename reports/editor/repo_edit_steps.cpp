// The report editor's data step (the caller's data handler and variables
// handed to the report's expressions as named constants, behind a wait
// window) and after-report step, and the variant name hook.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include "platform/report/qr_expr.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/date_format.h"
#include "platform/rtl/date_time.h"
#include "platform/vcl/exception_handler.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/my_wait.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {

namespace {

// True when the trimmed text is at least two characters long and starts
// and ends with a quote (' or "): the caller quoted it already.
[[nodiscard]] bool IsQuoted(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() < 2) return false;
  const auto is_quote = [](QChar c) { return c == u'\'' || c == u'"'; };
  return is_quote(trimmed.front()) && is_quote(trimmed.back());
}

// The expression text of a typed variable value: a date as 'dd/mm/yyyy'
// (the user's date separator), a string in single quotes unless quoted
// already, anything else its text.
[[nodiscard]] QString ExpressionOfValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
      const QDate date = value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
      const vcl::TDateTime day = vcl::EncodeDateTime(date.year(), date.month(), date.day());
      return u'\'' + vcl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), day) + u'\'';
    }
    case QMetaType::QString: {
      const QString text = value.toString();
      if (IsQuoted(text)) return text;
      QString quoted = text;
      quoted.replace(u'\'', QStringLiteral("''"));
      return u'\'' + quoted + u'\'';
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.isNull() ? QString() : value.toString();
  }
}

// The message of the exception being handled; a thrown value that is no
// exception class has none of its own.
[[nodiscard]] QString CurrentExceptionMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return vcl::ExceptionMessage(e);
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}

}  // namespace

void TRepoEdit::CheckData() {
  if (!OnNeedData) return;
  CheckAttached();
  try {
    const services::TMyWait wait(QStringLiteral("Загрузка данных!"), nullptr, nullptr,
                                 services::TMyWaitOptions{.can_stop = false,
                                                          .disable_controls_on_parent = false,
                                                          .wait_pos = services::tWaitPosition::wpDefault,
                                                          .wait_cursor = true,
                                                          .timer_active = true,
                                                          .activate_form = false,
                                                          .form_type = 0});
    OnNeedData(this);
    if (FVarList == nullptr) return;
    report::TQREvEnvironment& functions = FThReport->Functions();
    for (int i = 0; i < FVarList->Count(); ++i) {
      const QString& line = FVarList->Strings(i);
      const qsizetype eq = line.indexOf(u'=');
      const QString name = eq < 0 ? line : line.left(eq);
      if (name.isEmpty()) continue;
      QString value = eq < 0 ? QString() : line.mid(eq + 1);
      if (const TVarListObject* object = FVarList->Objects(i)) value = ExpressionOfValue(object->Value);
      functions.AddFunction(name, value);
    }
  } catch (...) {
    services::ShowErrorHint(QStringLiteral("Ошибка: ") + CurrentExceptionMessage(),
                            QStringLiteral("Ошибка в ") + ClassName(), -1);
  }
}

void TRepoEdit::AFterREportProc() {
  QCoreApplication::processEvents();
  if (!AfterReport) return;
  try {
    AfterReport(this);
  } catch (...) {
    services::ShowErrorHint(CurrentExceptionMessage(), QStringLiteral("Ошибка при завершении процедуры печати"), -1);
  }
}

QString TRepoEdit::GetVariantProc(const QString& default_var) {
  if (!OnGetVariant) return default_var;
  try {
    return OnGetVariant(this, default_var);
  } catch (...) {
    // Whatever the handler threw, the remembered name stands.
    return default_var;
  }
}

}  // namespace tabulon::reports
