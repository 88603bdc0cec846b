// TWaitWriteProgress: the writers' progress shown in a wait window
// (services::TMyWait): its text, the bar, and a stop request through the window's
// stop button or key. InstallWaitWriteProgress makes it the default
// progress of the writers, in a wait window of its own.
//
// Ownership: the adapter either borrows a wait (which must outlive it) or
// owns the one it made. GUI thread only.
#pragma once

#include <QString>

#include <memory>

#include "viewer/export/write_progress.h"

namespace tabulon::services {
class TMyWait;
}

namespace tabulon::viewer {

class TWaitWriteProgress : public TWriteProgress {
 public:
  // Reports into `wait` (not owned).
  explicit TWaitWriteProgress(services::TMyWait& wait);
  // Reports into a wait window it owns, made with `text`, with a stop
  // button.
  explicit TWaitWriteProgress(const QString& text);
  ~TWaitWriteProgress() override;

  void SetText(const QString& text) override;
  void ShowProgress() override;
  void SetProgress(int percent) override;
  [[nodiscard]] bool StopRequested() override;

 private:
  std::unique_ptr<services::TMyWait> owned_;
  services::TMyWait* wait_;
};

// Installs TWaitWriteProgress (a wait window with the text asked) as the
// writers' default progress; the program calls it at start-up.
void InstallWaitWriteProgress();

}  // namespace tabulon::viewer
