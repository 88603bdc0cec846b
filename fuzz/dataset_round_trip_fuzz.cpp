// Fuzzes saving and loading datasets: the input's bytes choose a dataset
// (column types, nested datasets, values, blanks, a change log), which is
// loaded from its binary packet and then saved as binary and as XML. Each
// save must load again, hold the values that form carries, and save again
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/properties.h"
#include "tests/support/packets/random_dataset.h"

namespace {

using namespace tabulon::engine;
using tabulon::testing::DatasetModel;
using Bytes = std::vector<uint8_t>;

// The code page of the texts the model makes.
constexpr uint32_t kCodePage = 1251;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

ComPtr<DSBASE> Loaded(const Bytes& packet) {
  SAFEARRAY* array = tabulon::testing::ToArray(packet);
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  Check(ds->AssignProperty(kPropCodePage, kCodePage) == 0);
  Check(ds->LoadDataPacket(array, 1) == 0);
  Check(SafeArrayDestroy(array) == S_OK);  // the dataset let go of it
  return ds;
}

Bytes Saved(DSBASE* ds, uint32_t format) {
  Check(ds->AssignProperty(kPropPacketFormat, format) == 0);
  SAFEARRAY* array = nullptr;
  Check(ds->SaveToPacket(&array) == 0);
  return tabulon::testing::TakeArray(array);
}

Bytes BinaryPacket(const DatasetModel& model) {
  auto written = tabulon::testing::WriteScript(tabulon::testing::BinaryScript(model));
  Check(written.code == 0);
  return written.packet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tabulon::testing::ByteChoices choices(data, size);
  // Small datasets, so that many inputs run in the time given.
  const DatasetModel model = tabulon::testing::RandomDataset(choices, {5, 4, 2, 2});
  const Bytes packet = BinaryPacket(model);
  ComPtr<DSBASE> ds = Loaded(packet);
  Check(Saved(ds.Get(), kPacketFormatBinary) == packet);
  for (const uint32_t format : {kPacketFormatBinary, kPacketFormatXml, kPacketFormatXmlUtf8}) {
    const Bytes first = Saved(ds.Get(), format);
    ComPtr<DSBASE> back = Loaded(first);
    const bool xml = format != kPacketFormatBinary;
    Check(Saved(back.Get(), kPacketFormatBinary) == (xml ? BinaryPacket(tabulon::testing::AfterXml(model)) : packet));
    const Bytes second = Saved(back.Get(), format);
    if (!xml || tabulon::testing::XmlSavesAlike(model)) Check(second == first);
    Check(Saved(Loaded(second).Get(), format) == second);
  }
  return 0;
}
