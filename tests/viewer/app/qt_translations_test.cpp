// Qt's own texts in Russian: the standard buttons of Qt's dialogs, with the
// translations the program loads.
#include "viewer/app/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <memory>

#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

TEST(QtTranslations, StandardDialogButtonsSpeakRussian) {
  // The translator outlives the box and is installed before it: the buttons look their texts up
  // through the installed translators, and installTranslator takes no ownership, so the unique_ptr
  // has to keep the object alive.
  const std::unique_ptr<QTranslator> translator = LoadQtTranslations();
  ASSERT_NE(translator, nullptr) << "Qt's translations are not installed (scripts/install_deps.sh installs them)";
  ASSERT_TRUE(QCoreApplication::installTranslator(translator.get()));
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
  // Button texts may carry an "&" that marks the shortcut letter; it is taken out, so "&Да"
  // compares as "Да".
  const auto text = [&](QDialogButtonBox::StandardButton button) { return box.button(button)->text().remove(u'&'); };
  EXPECT_EQ(text(QDialogButtonBox::Cancel), QStringLiteral("Отмена"));
  EXPECT_EQ(text(QDialogButtonBox::Yes), QStringLiteral("Да"));
  EXPECT_EQ(text(QDialogButtonBox::No), QStringLiteral("Нет"));
  // Taken out again so that later tests in the same process don't get Russian texts.
  QCoreApplication::removeTranslator(translator.get());
}

}  // namespace
}  // namespace tabulon::viewer
