// The print manager over a reports folder of 10,000 files (200 of them
// variants of the run's group, of the three kinds, the rest other groups'):
// Execute(1) from its call until the second engine's front end is asked to
// print, with a fake front end that records the moment.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "reports/editor/repo_edit_module.h"
#include "reports/manager/fr3_front_end.h"
#include "reports/manager/repo_manager.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10000;
constexpr int kGroupFiles = 200;

// Records when it is asked to print.
class TimingFrontEnd : public TFR3FrontEnd {
 public:
  TimingFrontEnd(vcl::TComponent* owner, Clock::time_point* reached) : TFR3FrontEnd(owner), reached_(reached) {}
  int AddDataset(db::TDataSet* /*data_set*/) override { return 0; }
  void DesignReport(const QString& /*file*/) override {}
  void PrintReport(const QString& /*file*/, int /*copies*/) override { *reached_ = Clock::now(); }
  void PreviewReport(const QString& /*file*/) override {}
  void ExportReport(const QString& /*file*/, const QString& /*export_file*/) override {}

 private:
  Clock::time_point* reached_;
};

void BM_ExecutePrintReachesFrontEnd(benchmark::State& state) {
  QTemporaryDir dir;
  SetReportsBaseFolder(dir.filePath(QStringLiteral("base")));
  const QString folder = GetReportsFolder();
  const char* const kExts[] = {".FR3", ".XLS", ".qrsa"};
  for (int i = 0; i < kFiles; ++i) {
    const QString name =
        i < kGroupFiles
            ? QStringLiteral("Invoice[V%1]%2").arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(kExts[i % 3]))
            : QStringLiteral("Group%1[V%2]%3").arg(i % 97).arg(i).arg(QLatin1String(kExts[i % 3]));
    QFile file(folder + name);
    if (!file.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot create the files");
      return;
    }
  }
  Clock::time_point reached{};
  const auto previous_factory = SetFR3FrontEndFactory(
      [&reached](vcl::TComponent* owner) -> TFR3FrontEnd* { return new TimingFrontEnd(owner, &reached); });
  int alerts = 0;
  const auto previous_sink = services::SetHintSink([&alerts](const services::HintRequest&) {
    ++alerts;
    return true;
  });
  TRepoManager manager(nullptr);
  manager.GroupName = QStringLiteral("Invoice");
  for (auto _ : state) {
    manager.CurrentReportName = QStringLiteral("V0000");
    manager.CurrentReportType = TReportTypes::rtFR;
    reached = Clock::time_point{};
    const Clock::time_point start = Clock::now();
    manager.Execute(1);
    if (reached == Clock::time_point{} || alerts != 0) {
      state.SkipWithError("the front end was not reached");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(reached - start).count());
  }
  (void)services::SetHintSink(previous_sink);
  (void)SetFR3FrontEndFactory(previous_factory);
  SetReportsBaseFolder(QString());
}
BENCHMARK(BM_ExecutePrintReachesFrontEnd)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::reports
