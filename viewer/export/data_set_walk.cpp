// The dataset guard and the record progress of the export's writers.
#include "viewer/export/data_set_walk.h"

#include "platform/db/data_set.h"
#include "platform/rtl/exceptions.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {

TDataSetWalkGuard::TDataSetWalkGuard(db::TDataSet& dataset) : dataset_(dataset), was_active_(dataset.Active()) {
  if (!was_active_) dataset_.Open();
  dataset_.DisableControls();
}

TDataSetWalkGuard::~TDataSetWalkGuard() {
  // Closed before its controls come back, so they see one change only; a
  // failure here must not replace the error that ended the walk.
  try {
    if (!was_active_) dataset_.Close();
  } catch (const std::exception&) {
  }
  try {
    dataset_.EnableControls();
  } catch (const std::exception&) {
  }
}

void TRecordProgress::Step() {
  ++done_;
  if (progress_ == nullptr) return;
  // The loop runs only over records, so count_ is above 0 here unless
  // records appeared after it was taken; the bar then stays full.
  const int percent = count_ > 0 ? static_cast<int>(done_ * 100 / count_) : 100;
  constexpr int64_t kStopCheckRecords = 256;
  if (percent == shown_ && done_ % kStopCheckRecords != 0) return;
  if (percent != shown_) {
    shown_ = percent;
    progress_->SetProgress(percent);
  }
  if (progress_->StopRequested()) throw vcl::EAbort();
}

}  // namespace tabulon::viewer
