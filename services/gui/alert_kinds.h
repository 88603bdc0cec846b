// What an alert's kind decides: the default header, the colours, the
// frame, the icon and the display time; and the alert's size from its
// measured parts. Pure; thread-safe.
#pragma once

#include <QColor>
#include <QString>
#include <QStyle>

#include <cstdint>
#include <optional>

namespace tabulon::services {

// The framework's message-dialog type, as stored.
enum class TMsgDlgType : uint8_t {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4,
};

struct AlertLook {
  QColor caption_from, caption_to;  // header gradient, top to bottom
  QColor window_from, window_to;    // window gradient, top to bottom
  QColor frame;
  std::optional<QStyle::StandardPixmap> icon;
};
AlertLook AlertLookOf(TMsgDlgType kind);

// The header shown: a header of one blank asks for the kind's default
// ("Внимание" for warnings, "Ошибка" for errors, none otherwise); any other
// header as given ("" for none).
QString AlertHeaderText(const QString& header, TMsgDlgType kind);

// The display time in seconds: -1 asks for the kind's default (warnings 60,
// errors 600, others 10); any other negative value gives 10; 0 keeps the
// alert until it is closed.
int AlertSeconds(int seconds, TMsgDlgType kind);

// The display time in milliseconds, computed without overflow and capped
// at the largest timer interval (about 24.8 days).
int AlertDisplayMs(int seconds);

// Geometry of an alert (pixels).
constexpr int kAlertWidth = 400;
constexpr int kAlertMinHeight = 76;
constexpr int kAlertMaxHeight = 500;
constexpr int kAlertIconLeft = 8;
constexpr int kAlertIconTop = 10;  // below the header
constexpr int kAlertIconSize = 32;
constexpr int kAlertButtonSize = 16;

// The message label's height for a measured text height, and the alert's
// height from the header height and the label height.
int AlertLabelHeight(int text_height, int header_height);
int AlertHeight(int header_height, int label_height);

}  // namespace tabulon::services
