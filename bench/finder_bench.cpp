// The grid's find dialog on the main window over the 1,000,000-row
// benchmark file, offscreen: a text in no field, searched from the first
// cell down to the end, round from the first record and back, until
// "Ничего не нашел"; and a search stopped by closing the dialog, timed from
// the close to the end of the search. Aims: not found under 5 s, the stop
// within 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>

#include "bench/support/bench_table_file.h"
#include "platform/db/client_data_set.h"
#include "services/gui/confirm_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "viewer/app/main_form.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/zk_find_dialog_form.h"
#include "viewer/grid/zk_finder.h"

namespace tabulon::viewer {
namespace {

using Clock = std::chrono::steady_clock;

// One window with the file open and its find dialog showing an absent text.
struct FinderWindow {
  TMainForm form;
  TzkFindDialogForm* dialog = nullptr;

  FinderWindow() {
    form.resize(1024, 600);
    form.OpenFile(BenchTableFile());
    form.show();
    QApplication::processEvents();
    form.zkDBGrid1->Finder()->Execute();
    dialog = form.zkDBGrid1->Finder()->Dialog();
    if (dialog == nullptr) std::abort();
    dialog->EditText()->setText(QStringLiteral("нет такого текста"));
  }
  void ToFirstCell() {
    form.CDS.First();
    form.zkDBGrid1->SetSelectedIndex(0);
  }
};

FinderWindow& Window() {
  static auto* window = new FinderWindow;
  return *window;
}

void BM_FinderNothingFound(benchmark::State& state) {
  FinderWindow& w = Window();
  int questions = 0;
  int not_found = 0;
  services::ScopedModalResponder responder([&](QDialog& d) {
    if (auto* confirm = qobject_cast<services::TConfirmForm1*>(&d)) {
      ++questions;
      confirm->BtnOk()->click();
    } else if (auto* message = qobject_cast<services::TMessageForm*>(&d)) {
      ++not_found;
      message->BtnOk()->click();
    }
  });
  for (auto _ : state) {
    state.PauseTiming();
    w.ToFirstCell();
    state.ResumeTiming();
    w.dialog->BitBtnFindClick();
  }
  if (questions != static_cast<int>(state.iterations()) || not_found != questions) {
    state.SkipWithError("expected one wrap question and one \"Ничего не нашел\" per search");
  }
  state.counters["records"] = w.form.CDS.RecordCount();
}
BENCHMARK(BM_FinderNothingFound)->Iterations(3)->Unit(benchmark::kMillisecond);

// The dialog is closed 300 ms into the search (as Esc would, through the
// message loop the search lets run); the time from the close to the end of
// the search.
void BM_FinderStopOnClose(benchmark::State& state) {
  FinderWindow& w = Window();
  services::ScopedModalResponder responder([](QDialog& d) { d.reject(); });
  for (auto _ : state) {
    w.ToFirstCell();
    Clock::time_point closed{};
    QTimer::singleShot(300, w.dialog, [&] {
      closed = Clock::now();
      w.dialog->close();
    });
    w.dialog->BitBtnFindClick();
    const Clock::time_point ended = Clock::now();
    if (closed == Clock::time_point{} || !w.dialog->NeedStop) {
      state.SkipWithError("the search ended before the close");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(ended - closed).count());
  }
  state.counters["rec_no_at_stop"] = w.form.CDS.RecNo();
}
BENCHMARK(BM_FinderStopOnClose)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::viewer
