// Screenshots of widgets in tests: where they are saved (the build's
// screenshot folder, made on demand) and a count of inked pixels that
// tells painted text from an empty area. Needs TABULON_SCREENSHOT_DIR,
// which every test program defines.
#pragma once

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

namespace tabulon::testing {

// The path a screenshot named `name` is saved under.
inline QString ScreenshotPath(const char* name) {
  QDir().mkpath(QStringLiteral(TABULON_SCREENSHOT_DIR));
  return QStringLiteral(TABULON_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
}

// Number of pixels clearly darker than the background inside `area`.
inline int InkPixels(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 100;
  }
  return n;
}

}  // namespace tabulon::testing
