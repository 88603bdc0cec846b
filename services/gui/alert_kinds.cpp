// Kind defaults and geometry of desktop alerts.
#include "services/gui/alert_kinds.h"

#include <algorithm>
#include <limits>

namespace tabulon::services {

// Turns an alert's kind, requested header and time, and measured text into what is shown: colours,
// icon, header, display time and height. The functions are plain calculations that keep no state.
// AlertLabelHeight comes before AlertHeight, which takes its result.
AlertLook AlertLookOf(TMsgDlgType kind) {
  // Defaults of the alert component: a light blue gradient, grey frame.
  AlertLook look{QColor(238, 244, 252), QColor(190, 208, 232), QColor(238, 244, 252),
                 QColor(190, 208, 232), QColor(128, 128, 128), std::nullopt};
  const QColor white(255, 255, 255), grey(220, 220, 220);
  switch (kind) {
    case TMsgDlgType::mtWarning:
      look.caption_from = look.window_from = QColor(244, 241, 199);
      look.caption_to = look.window_to = QColor(210, 202, 61);
      look.icon = QStyle::SP_MessageBoxWarning;
      break;
    case TMsgDlgType::mtError:
      look.caption_from = look.window_from = QColor(253, 213, 213);
      look.caption_to = look.window_to = QColor(226, 137, 137);
      look.frame = QColor(255, 0, 0);
      look.icon = QStyle::SP_MessageBoxCritical;
      break;
    // Keeps the blue gradient set above and adds only the icon.
    case TMsgDlgType::mtInformation: look.icon = QStyle::SP_MessageBoxInformation; break;
    case TMsgDlgType::mtConfirmation:
      look.caption_from = look.window_from = white;
      look.caption_to = look.window_to = grey;
      look.icon = QStyle::SP_MessageBoxQuestion;
      break;
    // Custom alerts, and values outside the enum, get no icon.
    default:
      look.caption_from = look.window_from = white;
      look.caption_to = look.window_to = grey;
      break;
  }
  return look;
}

QString AlertHeaderText(const QString& header, TMsgDlgType kind) {
  if (header != u" ") return header;
  switch (kind) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Внимание");
    case TMsgDlgType::mtError: return QStringLiteral("Ошибка");
    default: return QString();
  }
}

int AlertSeconds(int seconds, TMsgDlgType kind) {
  if (seconds >= 0) return seconds;
  // Kinds without a time of their own fall through to the 10 below.
  if (seconds == -1) {
    if (kind == TMsgDlgType::mtWarning) return 60;
    if (kind == TMsgDlgType::mtError) return 600;
  }
  return 10;
}

int AlertDisplayMs(int seconds) {
  // Widened before multiplying: 3,000,000 seconds give 3,000,000,000 ms, which an int cannot hold,
  // so the cap of 2,147,483,647 applies. Negative seconds count as 0.
  const int64_t ms = static_cast<int64_t>(std::max(seconds, 0)) * 1000;
  return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

int AlertLabelHeight(int text_height, int header_height) {
  // The floor centres a short text in an alert of minimum height: a header of 20 gives 76 - 2 * 30
  // = 16, leaving 30 pixels above the label and 30 below.
  return std::max(text_height, kAlertMinHeight - 2 * (header_height + kAlertIconTop));
}

int AlertHeight(int header_height, int label_height) {
  // A header of 20 with a label of 100 gives 140; a label of 600 would give 640 and is held at
  // 500.
  return std::clamp(header_height + kAlertIconTop + label_height + 10, kAlertMinHeight, kAlertMaxHeight);
}

}  // namespace tabulon::services
