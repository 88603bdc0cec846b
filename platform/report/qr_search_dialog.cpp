// The engine's search dialog: a modal window asking for a text and whether
// letter case must match, with a responder that answers instead of the
// window (tests, scripted runs).
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

#include "platform/report/qr_preview.h"

namespace tabulon::report {
namespace {

TQRSearchResponder& Responder() {
  static TQRSearchResponder responder;
  return responder;
}

}  // namespace

bool RunSearchDialog(QWidget* parent, TQRSearchRequest& request) {
  if (Responder()) return Responder()(request);
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Search"));
  auto* text = new QLineEdit(request.Text, &dialog);
  text->setObjectName(QStringLiteral("SearchText"));
  text->selectAll();
  auto* match_case = new QCheckBox(QStringLiteral("Match case"), &dialog);
  match_case->setObjectName(QStringLiteral("MatchCase"));
  match_case->setChecked(request.MatchCase);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Text:"), text);
  form->addRow(match_case);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  request.Text = text->text();
  request.MatchCase = match_case->isChecked();
  return true;
}

TQRSearchResponder SetSearchResponder(TQRSearchResponder responder) {
  return std::exchange(Responder(), std::move(responder));
}

}  // namespace tabulon::report
