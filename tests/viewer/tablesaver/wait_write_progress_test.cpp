// The writers' progress in a wait window: the bar from 0, the percentage,
// a stop request from the window; installed as the writers' default.
#include "viewer/tablesaver/wait_write_progress.h"

#include <gtest/gtest.h>

#include "services/gui/my_wait.h"

namespace tabulon::viewer {
namespace {

TEST(WaitWriteProgress, DrivesTheWaitWindow) {
  services::TMyWait wait(QStringLiteral("Идет сохранение таблицы"), nullptr, nullptr, {.can_stop = true});
  wait.SetProgressBarPos(55);
  TWaitWriteProgress progress(wait);
  progress.ShowProgress();
  EXPECT_TRUE(wait.VisibleProgress());
  EXPECT_EQ(wait.ProgressBarPos(), 0);
  progress.SetProgress(40);
  EXPECT_EQ(wait.ProgressBarPos(), 40);
  EXPECT_FALSE(progress.StopRequested());
  wait.SetStopped(true);
  EXPECT_TRUE(progress.StopRequested());
}

TEST(WaitWriteProgress, InstalledAsTheDefault) {
  const TWriteProgressFactory previous = SetDefaultWriteProgressFactory(nullptr);
  EXPECT_EQ(NewDefaultWriteProgress(QStringLiteral("Идет копирование")), nullptr);
  InstallWaitWriteProgress();
  const std::unique_ptr<TWriteProgress> progress = NewDefaultWriteProgress(QStringLiteral("Идет копирование"));
  EXPECT_NE(dynamic_cast<TWaitWriteProgress*>(progress.get()), nullptr);
  SetDefaultWriteProgressFactory(previous);
}

}  // namespace
}  // namespace tabulon::viewer
