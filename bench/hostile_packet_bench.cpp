// Hostile packets against a dataset: the load of each (rows claiming huge
// records, a header claiming 2^32-1 rows, floods of parameters, empty
// blobs, logged inserts and logged modifications) and the save of the
// modifications and of a 62-deep nested one, each beside the same
// operation on a plain packet of integer rows of the same size. A hostile
// case should stay within a few times its plain one. "peak_MB" is the
// process's peak resident memory at the end of a case: run one case per
// process (--benchmark_filter) to read a case's own peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"
#include "tests/support/packets/hostile_packets.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using Packet = std::vector<uint8_t>;

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

uint32_t LoadInto(DSBASE* ds, const Packet& packet) {
  SAFEARRAY* array = testing::ToArray(packet);
  const uint32_t rc = ds->LoadDataPacket(array, 1);
  SafeArrayDestroy(array);
  return rc;
}

// Whether a dataset refuses (9473) a packet whose rows would take far more
// memory than the packet's size justifies. Without that refusal, loading
// the full-size amplification packets takes gigabytes, so they run at a
// small size. The probe (300 blank rows of 1 MB in 1.7 KB) runs in a child
// process: without the refusal it takes a few hundred megabytes, which
// must not count in this process's peak.
bool RefusesAmplification() {
  const pid_t child = fork();
  if (child == 0) {
    ComPtr<DSBASE> ds = MakeObject<DSBASE>();
    _exit(LoadInto(ds.Get(), testing::AmplifyingPacket(300, 300)) == kOutOfMemory ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Loads the packet into a new dataset once an iteration. A hostile packet
// may be refused (then its refusal is what is timed, and "refused" is 1);
// a plain one must load.
void BM_Load(benchmark::State& state, const Packet* packet, bool must_load) {
  uint32_t rc = kOk;
  for (auto _ : state) {
    state.PauseTiming();
    SAFEARRAY* array = testing::ToArray(*packet);
    ComPtr<DSBASE> ds = MakeObject<DSBASE>();
    state.ResumeTiming();
    rc = ds->LoadDataPacket(array, 1);
    state.PauseTiming();
    ds.Reset();
    SafeArrayDestroy(array);
    state.ResumeTiming();
    if (must_load) Must(rc);
  }
  state.counters["packet_KB"] = static_cast<double>(packet->size()) / 1e3;
  state.counters["refused"] = rc != kOk ? 1 : 0;
  state.counters["peak_MB"] = PeakMegabytes();
}

// Saves the packet's dataset, loaded once, once an iteration.
void BM_Save(benchmark::State& state, const Packet* packet) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  Must(LoadInto(ds.Get(), *packet));
  size_t bytes = 0;
  for (auto _ : state) bytes = SaveOnce(ds.Get());
  if (bytes != packet->size()) state.SkipWithError("the saved packet differs in size from the loaded one");
  state.counters["packet_KB"] = static_cast<double>(packet->size()) / 1e3;
  state.counters["peak_MB"] = PeakMegabytes();
}

// A hostile packet and the plain one of its size, made on first use.
struct Pair {
  std::string name;
  std::function<Packet()> make;
  Packet hostile;
  Packet plain;

  const Packet* Hostile() {
    if (hostile.empty()) hostile = make();
    return &hostile;
  }
  const Packet* Plain() {
    if (plain.empty()) plain = testing::PlainPacketOfSize(Hostile()->size());
    return &plain;
  }
};

void RegisterLoad(Pair* pair, bool hostile_must_load) {
  auto hostile = [pair, hostile_must_load](benchmark::State& state) {
    BM_Load(state, pair->Hostile(), hostile_must_load);
  };
  auto plain = [pair](benchmark::State& state) { BM_Load(state, pair->Plain(), true); };
  const std::string name = "hostile/load/" + pair->name;
  benchmark::RegisterBenchmark(name.c_str(), hostile)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "/plain_same_size").c_str(), plain)->Unit(benchmark::kMillisecond);
}

void RegisterSave(Pair* pair) {
  auto hostile = [pair](benchmark::State& state) { BM_Save(state, pair->Hostile()); };
  auto plain = [pair](benchmark::State& state) { BM_Save(state, pair->Plain()); };
  const std::string name = "hostile/save/" + pair->name;
  benchmark::RegisterBenchmark(name.c_str(), hostile)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "/plain_same_size").c_str(), plain)->Unit(benchmark::kMillisecond);
}

// The cases live as long as the process.
std::vector<Pair>* Cases() {
  static auto* cases = new std::vector<Pair>();
  return cases;
}

void RegisterCases() {
  std::vector<Pair>& cases = *Cases();
  cases.reserve(7);
  // 3,000 blank rows of 1 MB each in 15 KB; 360 of them in 2 KB with a
  // header claiming 2^32-1. Small: 16 rows, and 4 rows claiming 64.
  if (RefusesAmplification()) {
    cases.push_back({"amplification_15KB", [] { return testing::AmplifyingPacket(3000, 3000); }, {}, {}});
    cases.push_back({"claims_4G_rows_2KB", [] { return testing::AmplifyingPacket(360, 0xFFFFFFFFu); }, {}, {}});
  } else {
    cases.push_back({"amplification_small", [] { return testing::AmplifyingPacket(16, 16); }, {}, {}});
    cases.push_back({"claims_64_rows_small", [] { return testing::AmplifyingPacket(4, 64); }, {}, {}});
  }
  cases.push_back({"params_30x65535", [] { return testing::ParameterFloodPacket(30, 65535); }, {}, {}});
  cases.push_back({"empty_blobs_4M", [] { return testing::BlobFloodPacket(4000000); }, {}, {}});
  cases.push_back({"change_log_400K", [] { return testing::ChangeLogFloodPacket(400000); }, {}, {}});
  cases.push_back({"modified_200K", [] { return testing::ModifiedRowsFloodPacket(200000); }, {}, {}});
  cases.push_back({"nested_62_deep", [] { return testing::DeepNestedPacket(62); }, {}, {}});
  // Amplification packets may be refused; the floods must load; the
  // modified rows and the nested packet are saved too.
  for (size_t i = 0; i < 6; ++i) RegisterLoad(&cases[i], i >= 2);
  RegisterSave(&cases[5]);
  RegisterSave(&cases[6]);
}

}  // namespace
}  // namespace tabulon::engine

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tabulon::engine::RegisterCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
