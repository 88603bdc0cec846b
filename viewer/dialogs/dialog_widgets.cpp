// Placed widgets, hot-light labels and the colour dialog run on a framework
// colour.
#include "viewer/dialogs/dialog_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "services/gui/modal_responder.h"

namespace tabulon::viewer {
namespace {

// Names `widget` (when a name is given) and places it.
template <class W>
W* Placed(W* widget, const char* name, const QRect& bounds) {
  if (name != nullptr) widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(bounds);
  // Returned as W rather than QWidget, so NewSpin and NewList can go on with calls of the widget's
  // own type.
  return widget;
}

}  // namespace

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
  return Placed(new QLabel(text, parent), name, bounds);
}

QSpinBox* NewSpin(QWidget* parent, const char* name, const QRect& bounds, int minimum, int maximum) {
  auto* spin = Placed(new QSpinBox(parent), name, bounds);
  // A new spin box holds 0 and setRange pulls the value into the range, so with a minimum of 3 the
  // box starts at 3.
  spin->setRange(minimum, maximum);
  return spin;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QRect& bounds) {
  return Placed(new QLineEdit(parent), name, bounds);
}

QComboBox* NewList(QWidget* parent, const char* name, const QRect& bounds, const QStringList& items) {
  auto* list = Placed(new QComboBox(parent), name, bounds);
  // The first item added to an empty combo box becomes the current one, so a list with items
  // starts on its first entry.
  list->addItems(items);
  return list;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, const QRect& bounds) {
  return Placed(new QCheckBox(text, parent), name, bounds);
}

QLabel* NewHotLightLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QPalette palette = label->palette();
  // The colour is changed in a copy of the label's palette, which takes effect once it is set
  // back.
  palette.setColor(QPalette::WindowText, vcl::ColorToQColor(vcl::clHotLight));
  label->setPalette(palette);
  label->move(at);
  // The size comes from the text and the font, so the text has to be set by now; a later change of
  // either needs another adjustSize.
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
  // Set on each run, so a dialog used several times starts from the caller's colour and not from
  // its last one.
  dialog.setCurrentColor(vcl::ColorToQColor(color));
  if (services::ExecModal(dialog) != QDialog::Accepted) return false;
  // Written after the accept test, so a cancelled dialog leaves the caller's colour untouched.
  color = vcl::QColorToColor(dialog.selectedColor());
  return true;
}

}  // namespace tabulon::viewer
