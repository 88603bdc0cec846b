// The title-click sort cycle on a client dataset: three clicks give
// ascending, descending and the default order; a click on another field in
// between starts it at ascending; the state survives another file; nothing
// happens while the dataset is closed; an index of the file that carries
// the wanted name but orders otherwise is never selected for it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/db/client_data_set.h"
#include "tests/support/packets/dataset_corpus.h"
#include "viewer/app/title_sort.h"

namespace tabulon::viewer {
namespace {

using tabulon::testing::Bytes;
using tabulon::testing::Text;

class TitleSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
    // ID and NAME; NAME orders the rows otherwise than ID.
    tabulon::testing::DatasetColumns c;
    c.script.Column("ID", 0x10004);
    c.String("NAME", 10);
    c.script.CloseLevel();
    const struct {
      int32_t id;
      const char* name;
    } rows[] = {{2, "b"}, {3, "a"}, {1, "c"}};
    for (const auto& r : rows) c.script.Row().Value(Bytes(r.id)).Value(Text(r.name));
    const auto written = tabulon::testing::WriteScript(c.script);
    ASSERT_EQ(written.code, 0u);
    file_ = dir_.filePath("t.cds");
    QFile out(file_);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(written.packet.data()), static_cast<qsizetype>(written.packet.size()));
    out.close();
    cds_.LoadFromFile(file_);
  }

  std::vector<int> Ids() {
    std::vector<int> ids;
    for (cds_.First(); !cds_.Eof(); cds_.Next()) ids.push_back(cds_.FieldByName("ID").AsInteger());
    return ids;
  }

  QTemporaryDir dir_;
  QString file_;
  db::TClientDataSet cds_;
  TitleSort sort_;
};

TEST_F(TitleSortTest, ClicksCycleAndAnotherFieldStartsAscending) {
  struct Step {
    const char* field;
    const char* sorted_field;
    bool sorted_dir;
    std::vector<int> ids;
  };
  const Step steps[] = {
      {"NAME", "NAME", true, {3, 2, 1}},  {"NAME", "NAME", false, {1, 2, 3}}, {"NAME", "", true, {2, 3, 1}},
      {"NAME", "NAME", true, {3, 2, 1}},  {"ID", "ID", true, {1, 2, 3}},      {"NAME", "NAME", true, {3, 2, 1}},
      {"NAME", "NAME", false, {1, 2, 3}}, {"ID", "ID", true, {1, 2, 3}},      {"ID", "ID", false, {3, 2, 1}},
  };
  for (const Step& s : steps) {
    sort_.Click(cds_, QString::fromLatin1(s.field));
    EXPECT_EQ(sort_.SortedField(), QString::fromLatin1(s.sorted_field)) << s.field;
    EXPECT_EQ(sort_.SortedDir(), s.sorted_dir) << s.field;
    EXPECT_EQ(Ids(), s.ids) << s.field;
  }
}

TEST_F(TitleSortTest, ClosedDatasetChangesNothingAndStateSurvivesAnotherFile) {
  sort_.Click(cds_, QStringLiteral("NAME"));
  cds_.Close();
  sort_.Click(cds_, QStringLiteral("NAME"));
  EXPECT_EQ(sort_.SortedField(), QStringLiteral("NAME"));
  EXPECT_TRUE(sort_.SortedDir());
  cds_.LoadFromFile(file_);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 1}));  // a new file opens in its default order
  sort_.Click(cds_, QStringLiteral("NAME"));      // the cycle goes on
  EXPECT_FALSE(sort_.SortedDir());
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
}

TEST_F(TitleSortTest, AnIndexOfTheSameNameOnOtherKeysIsNotSelected) {
  cds_.AddIndex("NAME", "ID");
  cds_.SetIndexName("NAME");
  ASSERT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
  cds_.SetIndexName(QString());
  sort_.Click(cds_, QStringLiteral("NAME"));
  EXPECT_EQ(Ids(), (std::vector<int>{3, 2, 1}));  // by NAME: a, b, c
  cds_.First();
  EXPECT_EQ(cds_.FieldByName("NAME").AsString(), QStringLiteral("a"));
}

}  // namespace
}  // namespace tabulon::viewer
