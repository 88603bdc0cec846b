// 1,000,000 progress writes to a shown wait box, from the GUI thread and
// from a worker. A write only stores the position and posts one refresh
// while none is pending, so each run stays far below a second (aim: under
// 1 s) and leaves at most one refresh pending for the box.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <memory>
#include <thread>

#include "services/gui/my_wait.h"
#include "services/gui/wait_form.h"

namespace {

using tabulon::services::TMyWait;

constexpr int kWrites = 1000000;

std::unique_ptr<TMyWait> ShownWait() {
  auto wait = std::make_unique<TMyWait>(QStringLiteral("Идет работа"), nullptr, nullptr,
                                        tabulon::services::TMyWaitOptions{.can_stop = true});
  QApplication::processEvents();
  return wait;
}

// Refreshes that ran during the writes, and whether one is still pending.
void Report(benchmark::State& state, TMyWait& wait, int refreshes_before) {
  auto* box = dynamic_cast<tabulon::services::TWaitFormCommon*>(wait.Form());
  state.counters["pending"] = wait.RefreshPending() ? 1 : 0;
  state.counters["refreshes_during"] = box->RefreshCount() - refreshes_before;
  QApplication::processEvents();
}

void BM_ProgressWritesFromGuiThread(benchmark::State& state) {
  auto wait = ShownWait();
  auto* box = dynamic_cast<tabulon::services::TWaitFormCommon*>(wait->Form());
  for (auto _ : state) {
    const int before = box->RefreshCount();
    for (int i = 0; i < kWrites; ++i) wait->SetProgressBarPos(i % 100);
    state.PauseTiming();
    Report(state, *wait, before);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_ProgressWritesFromGuiThread)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgressWritesFromWorker(benchmark::State& state) {
  auto wait = ShownWait();
  auto* box = dynamic_cast<tabulon::services::TWaitFormCommon*>(wait->Form());
  for (auto _ : state) {
    const int before = box->RefreshCount();
    std::thread worker([&] {
      for (int i = 0; i < kWrites; ++i) wait->SetProgressBarPos(i % 100);
    });
    worker.join();
    state.PauseTiming();
    Report(state, *wait, before);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_ProgressWritesFromWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The worker writes while the GUI thread keeps running its events, so
// every refresh that runs lets the next write post another: the most
// refreshes the writes can cause.
void BM_ProgressWritesFromWorkerWhileGuiRuns(benchmark::State& state) {
  auto wait = ShownWait();
  auto* box = dynamic_cast<tabulon::services::TWaitFormCommon*>(wait->Form());
  for (auto _ : state) {
    const int before = box->RefreshCount();
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < kWrites; ++i) wait->SetProgressBarPos(i % 100);
      done = true;
    });
    while (!done) QApplication::processEvents();
    worker.join();
    state.PauseTiming();
    Report(state, *wait, before);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_ProgressWritesFromWorkerWhileGuiRuns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
