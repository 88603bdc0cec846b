// The writers' progress over a wait window.
#include "viewer/tablesaver/wait_write_progress.h"

#include "services/gui/my_wait.h"

namespace tabulon::viewer {

// owned_ stays null here, so destroying the adapter leaves the borrowed window open.
TWaitWriteProgress::TWaitWriteProgress(services::TMyWait& wait) : wait_(&wait) {}

// wait_ takes its pointer from owned_, which works because owned_ is declared first in the class
// and so is initialised first.
TWaitWriteProgress::TWaitWriteProgress(const QString& text)
    : owned_(std::make_unique<services::TMyWait>(text, nullptr, nullptr, services::TMyWaitOptions{.can_stop = true})),
      wait_(owned_.get()) {}

// Defined here because deleting through owned_ needs the complete TMyWait, which the header only
// forward-declares.
TWaitWriteProgress::~TWaitWriteProgress() = default;

void TWaitWriteProgress::SetText(const QString& text) { wait_->SetText(text); }

void TWaitWriteProgress::ShowProgress() {
  // The bounds match the percent values that SetProgress passes on unscaled.
  wait_->SetProgressBounds(0, 100);
  wait_->SetProgressBarPos(0);
  wait_->ShowProgress();
}

void TWaitWriteProgress::SetProgress(int percent) { wait_->SetProgressBarPos(percent); }

bool TWaitWriteProgress::StopRequested() { return wait_->CheckStop(); }

void InstallWaitWriteProgress() {
  SetDefaultWriteProgressFactory([](const QString& text) -> std::unique_ptr<TWriteProgress> {
    return std::make_unique<TWaitWriteProgress>(text);
  });
}

}  // namespace tabulon::viewer
