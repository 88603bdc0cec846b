// The provider: the packet of any open dataset (the in-memory double of
// eight types, a client dataset with a memo), binary and XML, loads into a
// client dataset with the same fields and values; the source keeps its
// position; a nested-dataset field is refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/db/client_data_set.h"
#include "platform/db/data_set_provider.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/packets/dataset_corpus.h"

namespace tabulon::db {
namespace {

// Gives each test a registered engine entry and a temporary directory of its own, which is removed
// together with the fixture.
class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before the test body, so the entry is in place before a test makes its first
    // client dataset.
    RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
  }

  // Loads a packet into a client dataset through a file, as a user would.
  void LoadPacket(TClientDataSet& cds, const QByteArray& packet, const char* name) {
    // A name used again overwrites the earlier file, since WriteOnly truncates; the format loop
    // relies on this for copy.cds.
    QFile file(dir_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(packet);
    // Closing flushes the written bytes, so it must come before the dataset reads the file by
    // name.
    file.close();
    cds.LoadFromFile(file.fileName());
  }

  QTemporaryDir dir_;
};

TEST_F(ProviderTest, PacketOfAnyDatasetCarriesItsFieldsAndValues) {
  auto source = db::testing::MakeSampleDataSet(25);
  source->Open();
  // Record 7 of 25 is neither first nor last, so a provider that left the source at either end
  // would be noticed.
  source->SetRecNo(7);
  for (const TDataPacketFormat format :
       {TDataPacketFormat::dfBinary, TDataPacketFormat::dfXML, TDataPacketFormat::dfXMLUTF8}) {
    SCOPED_TRACE(static_cast<int>(format));
    TDataSetProvider provider(*source);
    const QByteArray packet = provider.GetPacket(format);
    // Both XML forms must start with the XML declaration and the binary form must not; one
    // comparison covers all three formats.
    EXPECT_EQ(packet.startsWith("<?xml"), format != TDataPacketFormat::dfBinary);
    EXPECT_EQ(source->RecNo(), 7);  // the source stays where it stood
    TClientDataSet copy;
    LoadPacket(copy, packet, "copy.cds");
    // Fatal checks, because the loops below use the source's field index on the copy and go to
    // rows up to 25.
    ASSERT_EQ(copy.Fields().Count(), source->Fields().Count());
    ASSERT_EQ(copy.RecordCount(), 25);
    // First, middle and last record. Both datasets are moved to the same row, then fields are
    // compared by position, so their order must match too.
    for (int row : {1, 13, 25}) {
      source->SetRecNo(row);
      copy.SetRecNo(row);
      for (int i = 0; i < source->Fields().Count(); ++i) {
        const TField& a = *source->Fields()[i];
        const TField& b = *copy.Fields()[i];
        EXPECT_EQ(b.FieldName(), a.FieldName());
        EXPECT_EQ(b.DataType(), a.DataType()) << a.FieldName().toStdString();
        EXPECT_EQ(b.AsString(), a.AsString()) << a.FieldName().toStdString() << " row " << row;
      }
    }
    // The comparison moved the source to record 25. It goes back to 7 because the next format's
    // pass checks that position again.
    source->SetRecNo(7);
  }
}

TEST_F(ProviderTest, ClientDatasetWithMemoCopiesWhole) {
  tabulon::testing::DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.script.Column("NOTE", 0x4B0004)
      .ColumnParam("SUBTYPE", 0x490002, tabulon::testing::Prefixed(std::string("Text\0", 5), 2));
  c.script.CloseLevel();
  // 3000 characters, to show that a long memo arrives whole and is not cut.
  const std::string long_text(3000, 'q');
  c.script.Row().Value(tabulon::testing::Bytes(int32_t{1})).Value(tabulon::testing::Text(long_text));
  // The second record's memo is left blank, which must arrive as null.
  c.script.Row().Value(tabulon::testing::Bytes(int32_t{2})).Blank();
  const auto written = tabulon::testing::WriteScript(c.script);
  // Stops here if the script could not be written, as the load below needs a complete packet.
  ASSERT_EQ(written.code, 0u);
  TClientDataSet source;
  LoadPacket(
      source,
      QByteArray(reinterpret_cast<const char*>(written.packet.data()), static_cast<qsizetype>(written.packet.size())),
      "memo.cds");
  // No Open is needed first: loading the file leaves the client dataset open, which GetPacket
  // requires.
  TDataSetProvider provider(source);
  TClientDataSet copy;
  LoadPacket(copy, provider.GetPacket(), "memo_copy.cds");
  copy.First();
  EXPECT_EQ(copy.FieldByName("NOTE").AsString(), QString::fromStdString(long_text));
  copy.Next();
  EXPECT_TRUE(copy.FieldByName("NOTE").IsNull());
}

TEST_F(ProviderTest, ClosedDatasetsAndNestedFieldsAreRefused) {
  auto source = db::testing::MakeSampleDataSet(3);
  // A provider may be made over a closed dataset; only asking it for a packet raises.
  TDataSetProvider closed(*source);
  EXPECT_THROW(closed.GetPacket(), EDatabaseError);

  tabulon::testing::PacketScript s;
  // Columns after DETAILS belong to its nested level until the first CloseLevel; the second one
  // ends the outer level. ID and X are therefore on different levels.
  s.Column("ID", 0x10004).Column("DETAILS", 0x50E0001).Column("X", 0x10004).CloseLevel().CloseLevel();
  // The outer record has ID 1 and holds one nested record with X = 5.
  s.Row().Value(tabulon::testing::Bytes(int32_t{1})).NestedCount(1, 1).Row().Value(tabulon::testing::Bytes(int32_t{5}));
  const auto written = tabulon::testing::WriteScript(s);
  ASSERT_EQ(written.code, 0u) << written.failed_call;
  TClientDataSet master;
  // Loading the nested packet itself must succeed, so the exception expected below can come only
  // from the provider.
  LoadPacket(
      master,
      QByteArray(reinterpret_cast<const char*>(written.packet.data()), static_cast<qsizetype>(written.packet.size())),
      "nested.cds");
  TDataSetProvider provider(master);
  EXPECT_THROW(provider.GetPacket(), EDatabaseError);
}

}  // namespace
}  // namespace tabulon::db
