// Appending 100,000 rows through a cursor, each from a cleared record
// buffer, to a fresh dataset without change logging: plain, and with a
// record constraint and a default value, whose cost per row is the
// difference of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/type_words.h"
#include "bench/support/packet_workload.h"
#include "platform/expr/expression_text.h"

namespace tabulon::engine {
namespace {

constexpr int32_t kRows = 100000;
constexpr uint32_t kBlockParam = 0x4B0002;

DSFLDDesc Field(const char* name, int32_t type, int32_t units1 = 0) {
  DSFLDDesc f{};
  std::snprintf(f.szName, sizeof f.szName, "%s", name);
  f.iFldType = type;
  f.iUnits1 = units1;
  return f;
}

void AddBlock(DSBASE* ds, const char* param, const char* text, expr_block::Kind kind, uint32_t field,
              const char* message) {
  std::vector<DSFLDDesc> fields(ds->field_count());
  Must(ds->ReadFieldDescs(fields.data()));
  expr::ExpressionTextOptions options;
  options.kind = kind;
  options.field_number = field;
  options.message = message;
  const expr::ParseResult parsed = expr::ParseExpression(text, options, fields);
  if (!parsed.ok()) std::abort();
  Must(ds->WriteOptParam(0, param, kBlockParam, static_cast<uint32_t>(parsed.block.size()), parsed.block.data()));
}

// range(0): 1 with the record constraint "A > 0" and a default for NAME.
void BM_Insert(benchmark::State& state) {
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<DSBASE> ds = MakeObject<DSBASE>();
    DSFLDDesc fields[] = {Field("A", kFldInt32), Field("NAME", kFldZString, 20), Field("F", kFldFloat)};
    Must(ds->DefineDataset(3, fields, "T"));
    // Logging off: the change-view index's upkeep would dwarf the
    // difference measured.
    Must(ds->AssignProperty(kPropLogChanges, 0));
    if (state.range(0) != 0) {
      AddBlock(ds.Get(), "BDERECORD_X", "A > 0", expr_block::kKindConstraint, 0, "A must be positive");
      AddBlock(ds.Get(), "BDEDEFAULT_X", "'nobody'", expr_block::kKindDefault, 2, "");
    }
    ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
    Must(cursor->AttachToDataset(ds.Get()));
    std::vector<uint8_t> record(ds->record_size());
    state.ResumeTiming();
    for (int32_t a = 1; a <= kRows; ++a) {
      Must(cursor->ClearRecordBuffer(record.data()));
      Must(cursor->WriteField(record.data(), 1, &a));
      const double f = a * 0.5;
      Must(cursor->WriteField(record.data(), 3, &f));
      // Appended: a cursor on a record would insert before it.
      Must(cursor->GoAfterLast());
      Must(cursor->InsertNew(record.data()));
    }
    rows += kRows;
    state.PauseTiming();
    cursor.Reset();
    ds.Reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_Insert)->ArgName("constraints")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::engine
