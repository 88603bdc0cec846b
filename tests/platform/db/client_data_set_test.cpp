// The client dataset over the engine: packet files made by our writer
// (binary and XML) load with their fields and values, orders by index,
// edits without a change log survive a save and reload, saves pick their
// form by the file name and never destroy the previous file, bad files
// leave the dataset closed with the engine's text, and index names that
// would select the wrong order are kept under other engine names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/blob_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_link.h"
#include "platform/db/data_source.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/packets/dataset_corpus.h"

namespace tabulon::db {
namespace {

using testing::DatasetColumns;
using testing::PacketOptions;
using testing::Text;

class ClientDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Writes a packet file from a script; `format` 0 binary, 5 XML in the
  // code page, 13 XML in UTF-8.
  QString WriteFile(const QString& name, const testing::PacketScript& script, uint32_t format = 0) const {
    const auto written = testing::WriteScript(script, PacketOptions{format, false, 1251});
    EXPECT_EQ(written.code, 0u) << "call " << written.failed_call;
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(written.packet.data()), static_cast<qsizetype>(written.packet.size()));
    return file.fileName();
  }

  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

const std::string kLongText(5000, 'm');

// ID, NAME (20 characters), AMOUNT (float), NOTE (text memo); three rows.
testing::PacketScript People() {
  DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.String("NAME", 20);
  c.script.Column("AMOUNT", 0x40008);
  c.script.Column("NOTE", 0x4B0004).ColumnParam("SUBTYPE", 0x490002, testing::Prefixed(std::string("Text\0", 5), 2));
  c.script.CloseLevel();
  const struct {
    int32_t id;
    const char* name;
    double amount;
    std::string note;
  } rows[] = {{3, "Борис", 2.5, "short"}, {1, "анна", 10.0, kLongText}, {2, "Вера", -1.25, ""}};
  for (const auto& r : rows) {
    c.script.Row().Value(testing::Bytes(r.id)).Value(Text(r.name)).Value(testing::Bytes(r.amount));
    c.script.Value(Text(r.note));
  }
  return c.script;
}

std::vector<int> Ids(TClientDataSet& cds) {
  std::vector<int> ids;
  cds.First();
  while (!cds.Eof()) {
    ids.push_back(cds.FieldByName("ID").AsInteger());
    cds.Next();
  }
  return ids;
}

TEST_F(ClientDataSetTest, LoadsBinaryAndXmlFilesWithFieldsAndValues) {
  struct Form {
    const char* file;
    uint32_t format;
  };
  for (const Form form : {Form{"people.cds", 0}, Form{"people.xml", 5}, Form{"people_utf8.xml", 13}}) {
    SCOPED_TRACE(form.file);
    TClientDataSet cds;
    int opened = 0;
    cds.AfterOpen = [&opened](TDataSet&) { ++opened; };
    cds.LoadFromFile(WriteFile(form.file, People(), form.format));
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(cds.Active());
    ASSERT_EQ(cds.Fields().Count(), 4);
    const struct {
      const char* name;
      TFieldType type;
    } fields[] = {{"ID", TFieldType::ftInteger},
                  {"NAME", TFieldType::ftString},
                  {"AMOUNT", TFieldType::ftFloat},
                  {"NOTE", TFieldType::ftMemo}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(cds.Fields()[i]->FieldName(), QString::fromLatin1(fields[i].name));
      EXPECT_EQ(cds.Fields()[i]->DataType(), fields[i].type) << fields[i].name;
    }
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(Ids(cds), (std::vector<int>{3, 1, 2}));
    cds.SetRecNo(2);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), QStringLiteral("анна"));
    EXPECT_DOUBLE_EQ(cds.FieldByName("AMOUNT").AsFloat(), 10.0);
    // A memo gives its whole text.
    EXPECT_EQ(cds.FieldByName("NOTE").AsString(), QString::fromStdString(kLongText));
    EXPECT_NE(dynamic_cast<TMemoField*>(cds.FindField("NOTE")), nullptr);
    cds.SetRecNo(3);
    EXPECT_DOUBLE_EQ(cds.FieldByName("AMOUNT").AsFloat(), -1.25);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), QStringLiteral("Вера"));
  }
}

TEST_F(ClientDataSetTest, CodePageTextsReadAsTheSameCharacters) {
  // Files from the program's own past hold strings in the code page.
  DatasetColumns c;
  c.String("NAME", 10);
  c.script.CloseLevel();
  c.script.Row().Value(Text("\xC1\xEE\xF0\xE8\xF1"));  // "Борис" in windows-1251
  c.script.Row().Value(Text("Борис"));                 // the same in UTF-8
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("cp.cds", c.script));
  for (int row = 1; row <= 2; ++row) {
    cds.SetRecNo(row);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), QStringLiteral("Борис")) << row;
  }
}

TEST_F(ClientDataSetTest, EditedTextsAreSavedInTheCodePage) {
  // String and memo values typed by the user are kept in the dataset's code
  // page (windows-1251): the binary file holds code-page bytes, the XML
  // file the same characters in UTF-8, and a character the code page lacks
  // becomes "?".
  const QByteArray cp1251("\xD2\xE5\xF1\xF2");  // "Тест"
  const QByteArray utf8 = QStringLiteral("Тест").toUtf8();
  struct Case {
    const char* file;
    QByteArray text;  // "Тест" as the saved file must hold it
    QByteArray must_not_hold;
  };
  const Case cases[] = {
      {"cp.cds", cp1251, utf8},
      {"cp.xml", utf8, QStringLiteral("РўРµСЃС‚").toUtf8()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TClientDataSet cds;
    cds.LoadFromFile(WriteFile("people.cds", People()));
    cds.SetRecNo(1);
    cds.Edit();
    cds.FieldByName("NAME").SetAsString(QStringLiteral("Тест"));
    cds.FieldByName("NOTE").SetAsString(QStringLiteral("Тест 日本"));
    cds.Post();
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), QStringLiteral("Тест"));
    cds.SaveToFile(Path(c.file));
    const QByteArray bytes = ReadAll(Path(c.file));
    EXPECT_EQ(bytes.count(c.text), 2);            // the name and the memo
    EXPECT_TRUE(bytes.contains(c.text + " ??"));  // the memo
    EXPECT_FALSE(bytes.contains(c.must_not_hold));

    TClientDataSet again;
    again.LoadFromFile(Path(c.file));
    again.First();
    while (!again.Eof() && again.FieldByName("ID").AsInteger() != 3) again.Next();
    EXPECT_EQ(again.FieldByName("NAME").AsString(), QStringLiteral("Тест"));
    EXPECT_EQ(again.FieldByName("NOTE").AsString(), QStringLiteral("Тест ??"));
  }
}

TEST_F(ClientDataSetTest, OrdersByIndexNameAndBackToTheDefault) {
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("people.cds", People()));
  cds.AddIndex("NAME", "NAME");
  cds.AddIndex("NAME_desc", "NAME", ixDescending, "NAME");
  cds.AddIndex("ID_desc", "ID", ixDescending, "ID");
  struct Case {
    const char* index;
    std::vector<int> ids;
  };
  const Case cases[] = {{"NAME", {1, 3, 2}}, {"NAME_desc", {2, 3, 1}}, {"ID_desc", {3, 2, 1}}, {"", {3, 1, 2}}};
  for (const Case& c : cases) {
    cds.SetIndexName(QString::fromLatin1(c.index));
    EXPECT_EQ(Ids(cds), c.ids) << c.index;
  }
  cds.IndexDefs().Update();
  EXPECT_GE(cds.IndexDefs().IndexOf("NAME_desc"), 0);
  EXPECT_EQ(cds.IndexDefs().IndexOf("NOSUCH"), -1);
  // The current record stays current across an index switch.
  cds.SetIndexName("NAME");
  cds.SetRecNo(3);
  ASSERT_EQ(cds.FieldByName("ID").AsInteger(), 2);
  cds.SetIndexName("ID_desc");
  EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(cds.RecNo(), 2);
}

TEST_F(ClientDataSetTest, EditsWithoutChangeLogSurviveSaveAndReload) {
  for (const char* name : {"edited.cds", "edited.xml"}) {
    SCOPED_TRACE(name);
    TClientDataSet cds;
    cds.LoadFromFile(WriteFile("people.cds", People()));
    cds.SetLogChanges(false);
    EXPECT_FALSE(cds.LogChanges());
    cds.SetRecNo(1);
    cds.Edit();
    cds.FieldByName("NAME").SetAsString(QStringLiteral("Глеб"));
    cds.FieldByName("NOTE").SetAsString(QStringLiteral("новая заметка"));
    cds.Post();
    cds.SaveToFile(Path(name));

    TClientDataSet again;
    again.LoadFromFile(Path(name));
    EXPECT_EQ(again.FieldByName("NAME").AsString(), QStringLiteral("Глеб"));
    EXPECT_EQ(again.FieldByName("NOTE").AsString(), QStringLiteral("новая заметка"));
    uint32_t pending = 7;
    ASSERT_EQ(again.EngineDataset()->QueryProperty(2, &pending, sizeof pending), 0u);
    EXPECT_EQ(pending, 0u);  // no change log came with the file
  }
}

TEST_F(ClientDataSetTest, SaveFormByExtensionAndNothingWithoutData) {
  TClientDataSet cds;
  cds.SaveToFile(Path("never.cds"));  // nothing opened: no file, no error
  EXPECT_FALSE(QFile::exists(Path("never.cds")));
  cds.LoadFromFile(WriteFile("people.cds", People()));
  struct Case {
    const char* name;
    bool xml;
  };
  for (const Case c : {Case{"x.XML", true}, Case{"y.xml", true}, Case{"x.dat", false}, Case{"plain", false}}) {
    cds.SaveToFile(Path(c.name));
    const QByteArray bytes = ReadAll(Path(c.name));
    EXPECT_EQ(bytes.startsWith("<?xml"), c.xml) << c.name;
    EXPECT_EQ(bytes.startsWith("\x96\x19\xE0\xBD"), !c.xml) << c.name;
  }
  // The file written as XML reloads to the same rows.
  TClientDataSet again;
  again.LoadFromFile(Path("x.XML"));
  EXPECT_EQ(Ids(again), (std::vector<int>{3, 1, 2}));
}

TEST_F(ClientDataSetTest, FailedSaveLeavesThePreviousFile) {
  // An extended float has no XML form: saving as XML fails in the engine.
  testing::PacketScript script;
  script.Column("F10", 0x4000A).CloseLevel();
  script.Row().Value(testing::Extended(1.5L));
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("f10.cds", script));
  QFile previous(Path("keep.xml"));
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("previous contents");
  previous.close();
  try {
    cds.SaveToFile(Path("keep.xml"));
    ADD_FAILURE() << "saved";
  } catch (const EDBClient& e) {
    EXPECT_EQ(e.ErrorCode(), 16400u);
  }
  EXPECT_EQ(ReadAll(Path("keep.xml")), QByteArray("previous contents"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);  // no temporary left behind
}

TEST_F(ClientDataSetTest, BadFilesRaiseAndLeaveTheDatasetClosed) {
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("people.cds", People()));
  QFile junk(Path("junk.cds"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is no data packet");
  junk.close();
  try {
    cds.LoadFromFile(Path("junk.cds"));
    ADD_FAILURE() << "loaded";
  } catch (const EDBClient& e) {
    EXPECT_EQ(e.ErrorCode(), 16389u);
    EXPECT_EQ(e.Message(), QStringLiteral("Mismatch in datapacket."));
  }
  EXPECT_FALSE(cds.Active());
  EXPECT_THROW(cds.LoadFromFile(Path("missing.cds")), vcl::EFileError);
  EXPECT_FALSE(cds.Active());
  EXPECT_THROW(cds.LoadFromFile(Path("")), vcl::EFileError);
}

TEST_F(ClientDataSetTest, BookmarksOfAPreviousFileAreRejected) {
  TClientDataSet cds;
  const QString file = WriteFile("people.cds", People());
  cds.LoadFromFile(file);
  cds.SetRecNo(2);
  const TBookmark mark = cds.Bookmark();
  cds.Last();
  EXPECT_TRUE(cds.BookmarkValid(mark));
  cds.GotoBookmark(mark);
  EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 1);
  cds.LoadFromFile(file);
  EXPECT_FALSE(cds.BookmarkValid(mark));
  EXPECT_THROW(cds.GotoBookmark(mark), EDatabaseError);
}

class CountingLink : public TDataLink {
 public:
  int changes = 0;

 protected:
  void DataSetChanged() override { ++changes; }
  void DataSetScrolled(int) override { ++changes; }
};

TEST_F(ClientDataSetTest, DisabledControlsGetOneChangeNotice) {
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("people.cds", People()));
  TDataSource source;
  source.SetDataSet(&cds);
  CountingLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(2);
  cds.DisableControls();
  cds.Next();
  cds.Next();
  cds.First();
  EXPECT_EQ(link.changes, 0);
  cds.EnableControls();
  EXPECT_EQ(link.changes, 1);
  // Rows of the window are read without moving the user's record.
  cds.SetRecNo(1);
  EXPECT_EQ(link.DisplayText(1, cds.FieldByName("ID")), QStringLiteral("1"));
  EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(cds.RecNo(), 1);
}

TEST_F(ClientDataSetTest, SortIndexNamesThatWouldCollideGetOtherNames) {
  DatasetColumns c;
  c.script.Column("DEFAULT_ORDER", 0x10004).Column("CHANGEINDEX", 0x10004);
  c.String("A_FIELD_NAME_OF_THIRTY_ONE_CHAR", 5);
  c.script.CloseLevel();
  for (int32_t v : {2, 3, 1}) {
    c.script.Row().Value(testing::Bytes(v)).Value(testing::Bytes(-v)).Value(Text(std::to_string(v)));
  }
  TClientDataSet cds;
  cds.LoadFromFile(WriteFile("odd.cds", c.script));
  auto first_column = [&cds](const QString& field) {
    std::vector<int> values;
    for (cds.First(); !cds.Eof(); cds.Next()) values.push_back(cds.FieldByName(field).AsInteger());
    return values;
  };
  cds.AddIndex("DEFAULT_ORDER", "DEFAULT_ORDER");
  cds.SetIndexName("DEFAULT_ORDER");
  EXPECT_EQ(first_column("DEFAULT_ORDER"), (std::vector<int>{1, 2, 3}));
  cds.AddIndex("CHANGEINDEX", "CHANGEINDEX");
  cds.SetIndexName("CHANGEINDEX");
  EXPECT_EQ(first_column("DEFAULT_ORDER"), (std::vector<int>{3, 2, 1}));  // by CHANGEINDEX = -v, not the change view
  EXPECT_EQ(cds.RecordCount(), 3);
  const QString long_name = QStringLiteral("A_FIELD_NAME_OF_THIRTY_ONE_CHAR_desc");
  cds.AddIndex(long_name, "A_FIELD_NAME_OF_THIRTY_ONE_CHAR", ixDescending, "A_FIELD_NAME_OF_THIRTY_ONE_CHAR");
  cds.SetIndexName(long_name);
  EXPECT_EQ(first_column("DEFAULT_ORDER"), (std::vector<int>{3, 2, 1}));
  // A name already held by an index of other keys.
  cds.AddIndex("X", "DEFAULT_ORDER");
  cds.AddIndex("X", "DEFAULT_ORDER", ixDescending, "DEFAULT_ORDER");
  cds.SetIndexName("X");
  EXPECT_EQ(first_column("DEFAULT_ORDER"), (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace tabulon::db
