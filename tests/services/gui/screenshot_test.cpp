// Screenshots of a desktop alert and of a confirmation box with the shared
// Russian texts, saved as PNG under the build folder for inspection; the
// test checks that text was painted where the labels are.
#include "services/core/user_texts.h"
#include "services/gui/confirm_form.h"
#include "services/gui/desktop_alert.h"
#include "services/gui/modal_responder.h"
#include "services/gui/services_startup.h"
#include "services/gui/show_hint.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt/screenshots.h"

namespace tabulon::services {
namespace {

TEST(Screenshot, AlertWithSharedTexts) {
  StartSharedServices();
  QPointer<TDesktopAlert> alert = ShowWarningHint(LoadUserText(kTextWorkInProgress), " ", 30);
  QTest::qWait(400);
  ASSERT_FALSE(alert.isNull());
  const QPixmap shot = alert->grab();
  const QString path = testing::ScreenshotPath("desktop_alert.png");
  ASSERT_TRUE(shot.save(path, "PNG"));
  const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(400, 76) * shot.devicePixelRatio());
  EXPECT_GT(testing::InkPixels(image, alert->MessageLabel()->geometry()), 50) << "message text painted";
  EXPECT_GT(testing::InkPixels(image, alert->HeaderLabel()->geometry()), 20) << "header \"Внимание\" painted";
  StopSharedServices();
  std::cout << "screenshot: " << path.toStdString() << "\n";
}

TEST(Screenshot, ConfirmationBoxWithSharedTexts) {
  QImage image;
  QRect text_area, ok_area;
  ScopedModalResponder responder([&](QDialog& d) {
    auto& f = dynamic_cast<TConfirmForm1&>(d);
    QTest::qWait(100);  // let the shown box settle, as a person would see it
    EXPECT_FALSE(f.ScrollBox()->verticalScrollBar()->isVisible());
    image = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    text_area = QRect(f.LabelText()->mapTo(&f, QPoint(0, 0)), f.LabelText()->size());
    ok_area = QRect(f.BtnOk()->mapTo(&f, QPoint(0, 0)), f.BtnOk()->size());
    d.reject();
  });
  EXPECT_EQ(ConfirmDialog("", LoadUserText(kTextCancel)), 2);
  ASSERT_FALSE(image.isNull());
  const QString path = testing::ScreenshotPath("confirm_dialog.png");
  ASSERT_TRUE(image.save(path, "PNG"));
  EXPECT_GT(testing::InkPixels(image, text_area), 50) << "\"Подтвердите операцию\" painted";
  EXPECT_GT(testing::InkPixels(image, ok_area.adjusted(4, 4, -4, -4)), 10) << "\"Да\" painted";
  std::cout << "screenshot: " << path.toStdString() << "\n";
}

}  // namespace
}  // namespace tabulon::services
