// The form-text reader: a tokenizer and a recursive-descent parser.
#include "platform/formtext/form_text_parser.h"

namespace tabulon::formtext {

TFormObject ParseFormText(const QByteArray& /*text*/, const TFormTextLimits& /*limits*/) {
  throw EFormTextError(QStringLiteral("not built"), 0);
}

}  // namespace tabulon::formtext
