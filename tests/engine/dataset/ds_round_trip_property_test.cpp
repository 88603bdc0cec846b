// Random datasets (every column type with an XML name, nested datasets two
// levels deep with columns after the nested ones, blobs of every sub-type
// and of none, blank and unchanged fields, a change log) saved as binary
// and as XML and loaded back through IDSBase: each holds the values a
// reference model says, and saving it again gives the same bytes.
//
// Seeded: a failure names its seed, and TABULON_ROUND_TRIP_SEED=<seed>
// runs that seed alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/random_dataset.h"

namespace tabulon::engine {
namespace {

using testing::DatasetModel;
using testing::Load;
using testing::NewDataset;
using testing::Packet;
using testing::PacketOptions;
using testing::Save;

constexpr uint32_t kFirstSeed = 1;
constexpr uint32_t kDatasets = 500;
// The code page of the texts the model makes.
constexpr uint32_t kCodePage = 1251;

struct Form {
  const char* name;
  uint32_t format;
};
constexpr Form kForms[] = {
    {"binary", kPacketFormatBinary}, {"XML", kPacketFormatXml}, {"UTF-8 XML", kPacketFormatXmlUtf8}};

ComPtr<IDSBase> NewTextDataset() {
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_EQ(ds->AssignProperty(kPropCodePage, kCodePage), 0u);
  return ds;
}

Packet SaveAs(IDSBase* ds, uint32_t format) {
  EXPECT_EQ(ds->AssignProperty(kPropPacketFormat, format), 0u);
  uint32_t rc = 0;
  Packet packet = Save(ds, &rc);
  EXPECT_EQ(rc, 0u) << "save as format " << format;
  return packet;
}

Packet BinaryPacket(const DatasetModel& model) {
  const auto written = testing::WriteScript(testing::BinaryScript(model));
  EXPECT_EQ(written.code, 0u) << "call " << written.failed_call;
  return written.packet;
}

// Where two binary packets part, as the calls that write them.
std::string Difference(const Packet& got, const Packet& expected) {
  const PacketOptions options{0, false, kCodePage};
  const auto a = testing::ReadPacket(got, options);
  const auto b = testing::ReadPacket(expected, options);
  std::string difference;
  if (a.code != 0 || b.code != 0) return "unreadable packet";
  if (!testing::SameCalls(b.script, a.script, &difference)) return difference;
  return "the same calls in other bytes";
}

void CheckRoundTrips(uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed) + " (TABULON_ROUND_TRIP_SEED=" + std::to_string(seed) + " repeats it)");
  testing::SeededChoices choices(seed);
  const DatasetModel model = testing::RandomDataset(choices);
  const Packet packet = BinaryPacket(model);
  ComPtr<IDSBase> ds = NewTextDataset();
  ASSERT_EQ(Load(ds.Get(), packet), 0u);
  // The model is in the form a dataset writes.
  const Packet same = SaveAs(ds.Get(), kPacketFormatBinary);
  ASSERT_EQ(same, packet) << Difference(same, packet);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const Packet saved = SaveAs(ds.Get(), form.format);
    ComPtr<IDSBase> back = NewTextDataset();
    ASSERT_EQ(Load(back.Get(), saved), 0u);
    // The values it holds, as its binary packet.
    const Packet values = SaveAs(back.Get(), kPacketFormatBinary);
    const Packet expected = form.format == kPacketFormatBinary ? packet : BinaryPacket(testing::AfterXml(model));
    EXPECT_EQ(values, expected) << Difference(values, expected);
    // Saved again in the same form.
    const Packet again = SaveAs(back.Get(), form.format);
    if (form.format == kPacketFormatBinary || testing::XmlSavesAlike(model)) {
      EXPECT_EQ(again, saved);
    }
    ComPtr<IDSBase> third = NewTextDataset();
    ASSERT_EQ(Load(third.Get(), again), 0u);
    EXPECT_EQ(SaveAs(third.Get(), form.format), again);
  }
}

TEST(DatasetRoundTrip, RandomDatasetsKeepTheirValuesInEveryForm) {
  if (const char* seed = std::getenv("TABULON_ROUND_TRIP_SEED")) {
    CheckRoundTrips(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    return;
  }
  for (uint32_t seed = kFirstSeed; seed < kFirstSeed + kDatasets && !HasFailure(); ++seed) CheckRoundTrips(seed);
}

}  // namespace
}  // namespace tabulon::engine
