// Widgets the program's small dialogs share: labels, spin boxes, lists and
// check boxes placed at fixed bounds, labels in the hot-light colour, and
// the platform's colour dialog run on a framework colour.
// Widgets are owned by the parent given. GUI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include "platform/vcl/colors.h"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tabulon::viewer {

// Widgets at `bounds`; `name` (may be null) becomes the object name.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds);
QSpinBox* NewSpin(QWidget* parent, const char* name, const QRect& bounds, int minimum, int maximum);
// A drop-down list holding `items`.
QComboBox* NewList(QWidget* parent, const char* name, const QRect& bounds, const QStringList& items);
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, const QRect& bounds);
QLineEdit* NewEdit(QWidget* parent, const char* name, const QRect& bounds);

// A label at `at` in its natural size, its text in the hot-light colour.
QLabel* NewHotLightLabel(QWidget* parent, const char* name, const QString& text, QPoint at);

// The platform's colour dialog for solid colours (no transparency), Qt's
// own so it behaves the same on every desktop.
QColorDialog* NewColorDialog(QWidget* parent, const char* name);

// Opens the dialog at `color` (modally, through services::ExecModal); on
// OK sets `color` to the chosen colour and returns true.
[[nodiscard]] bool RunColorDialog(QColorDialog& dialog, vcl::TColor& color);

}  // namespace tabulon::viewer
