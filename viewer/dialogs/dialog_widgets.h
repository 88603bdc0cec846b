// Widgets the viewer's small dialogs share: labels in the hot-light
// colour, and the platform's colour dialog run on a framework colour.
// Widgets are owned by the parent given. GUI thread only.
#pragma once

#include <QPoint>
#include <QString>

#include "platform/vcl/colors.h"

class QColorDialog;
class QLabel;
class QWidget;

namespace tabulon::viewer {

// A label at `at` in its natural size, its text in the hot-light colour.
QLabel* NewHotLightLabel(QWidget* parent, const char* name, const QString& text, QPoint at);

// The platform's colour dialog for solid colours (no transparency), Qt's
// own so it behaves the same on every desktop.
QColorDialog* NewColorDialog(QWidget* parent, const char* name);

// Opens the dialog at `color` (modally, through services::ExecModal); on
// OK sets `color` to the chosen colour and returns true.
[[nodiscard]] bool RunColorDialog(QColorDialog& dialog, vcl::TColor& color);

}  // namespace tabulon::viewer
