// TWriteProgress: what the table writers report while they walk a dataset,
// so the widget-free writers can drive a wait window (or nothing) and be
// stopped. The GUI installs the factory of the default progress (a wait
// window) at start-up; without one, writers asked for progress without a
// given progress show none.
//
// Threads: the writer's thread (the GUI thread for every caller here).
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tabulon::viewer {

class TWriteProgress {
 public:
  virtual ~TWriteProgress() = default;
  // Replaces the text the progress shows (a wait window's caption line).
  virtual void SetText(const QString& text) { (void)text; }
  // Shows the progress bar at 0.
  virtual void ShowProgress() = 0;
  // Sets the bar to `percent` (0..100).
  virtual void SetProgress(int percent) = 0;
  // True when the user asked to stop; may let pending events run.
  [[nodiscard]] virtual bool StopRequested() = 0;
};

// Makes the progress a writer shows when it was asked for progress and
// given none (a wait window with `text`).
using TWriteProgressFactory = std::function<std::unique_ptr<TWriteProgress>(const QString& text)>;
// Installs the factory; returns the previous one.
TWriteProgressFactory SetDefaultWriteProgressFactory(TWriteProgressFactory factory);
// A default progress with `text`, or null without an installed factory.
[[nodiscard]] std::unique_ptr<TWriteProgress> NewDefaultWriteProgress(const QString& text);

}  // namespace tabulon::viewer
