// Hot-light labels and the colour dialog run on a framework colour.
#include "viewer/dialogs/dialog_widgets.h"

#include <QColorDialog>
#include <QLabel>

#include "services/gui/modal_responder.h"

namespace tabulon::viewer {

QLabel* NewHotLightLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, vcl::ColorToQColor(vcl::clHotLight));
  label->setPalette(palette);
  label->move(at);
  label->adjustSize();
  return label;
}

QColorDialog* NewColorDialog(QWidget* parent, const char* name) {
  auto* dialog = new QColorDialog(parent);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setOption(QColorDialog::DontUseNativeDialog);
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  return dialog;
}

bool RunColorDialog(QColorDialog& dialog, vcl::TColor& color) {
  dialog.setCurrentColor(vcl::ColorToQColor(color));
  if (services::ExecModal(dialog) != QDialog::Accepted) return false;
  color = vcl::QColorToColor(dialog.selectedColor());
  return true;
}

}  // namespace tabulon::viewer
