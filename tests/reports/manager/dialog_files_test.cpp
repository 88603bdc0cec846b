// The print manager dialog's file work: deleting a variant (refusals, the
// question, disk and store variants, extensions of any letter case, a
// delete that fails) and copying one under a new name (refused names asked
// again with the typed name kept, existing names, disk and store copies,
// a failing copy).
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <vector>

#include "reports/editor/variant_names.h"
#include "reports/manager/forms/save_dialog_form.h"
#include "services/gui/confirm_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/manager/dialog_test_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports::testing {
namespace {

// The shared name is UTF-8 text; it is converted once here so that node texts and typed names can
// be compared with it as QString.
const QString kDefaultVariant = QString::fromUtf8(kDefaultVariantName);
// Store names are this prefix with the file name appended, so variant S of image 7 is held as
// RepoEdit\Invoice[S].XLS. The separator is a backslash whatever the platform.
const QString kStoreFolder = QStringLiteral("RepoEdit\\");

// Answers the confirmation box with yes or no; records its question.
struct ConfirmAnswer {
  // The responder's lambda captures this, so an instance must stay where it was built for as long
  // as the responder can be called.
  explicit ConfirmAnswer(bool yes)
      : responder([this, yes](QDialog& dialog) {
          // A cast to a reference throws std::bad_cast when some other dialog comes up, so an
          // unexpected box is not silently answered.
          auto& box = dynamic_cast<services::TConfirmForm1&>(dialog);
          // Read before the click, because the click ends the box.
          questions.append(box.LabelText()->text());
          (yes ? box.BtnOk() : box.BtnNo())->click();
        }) {}
  // Declared ahead of the responder: it is built before the lambda can append to it and destroyed
  // after the responder is gone.
  QStringList questions;
  services::ScopedModalResponder responder;
};

// Answers the name dialog with each name in turn (nullopt cancels; once
// the names are used up it cancels too), recording the name the box held
// as it came up and whether the compression switch was enabled.
struct NameAnswers {
  // The names are moved into the lambda, which keeps its own list. A braced list of one name
  // followed by nullopt means to type that name, then cancel when asked again.
  explicit NameAnswers(std::vector<std::optional<QString>> names)
      : responder([this, names = std::move(names)](vcl::TForm& form) {
          auto& name_form = dynamic_cast<TSaveDialogForm&>(form);
          EXPECT_EQ(name_form.windowTitle(), QStringLiteral("Сохранение отчета"));
          EXPECT_EQ(name_form.Label1->text(), QStringLiteral("Укажите имя:"));
          EXPECT_EQ(name_form.CheckUseCompression->text(), QStringLiteral("Использовать сжатие файла"));
          EXPECT_EQ(name_form.BitBtnOk->text(), QStringLiteral("ОК"));
          EXPECT_EQ(name_form.BitBtnCancel->text(), QStringLiteral("Отмена"));
          // Taken before setText below, so it is the text the dialog itself put in the box and not
          // the answer.
          shown.append(name_form.EditName->text());
          // Overwritten at every showing, so after several showings it tells the state of the last
          // one.
          compression_enabled = name_form.CheckUseCompression->isEnabled();
          // The list has just grown, so its size less one is the zero-based number of this
          // showing. With {"B", nullopt} the first showing has index 0 and types B, the second has
          // index 1 and cancels, and a third would have index 2, past the end, and cancel too.
          // That fallback keeps a dialog that asks again from looping forever.
          const size_t index = static_cast<size_t>(shown.size()) - 1;
          if (index >= names.size() || !names[index]) {
            name_form.BitBtnCancel->click();
            return;
          }
          name_form.EditName->setText(*names[index]);
          name_form.BitBtnOk->click();
        }) {}
  QStringList shown;
  bool compression_enabled = false;
  services::ScopedModalFormResponder responder;
};

class ManagerDialogFilesTest : public ManagerDialogTest {
 protected:
  // The base fixture is set up first because NewDialog() comes from it. Every test in this class
  // starts with a fresh dialog and without a store.
  void SetUp() override {
    ManagerDialogTest::SetUp();
    dialog_.reset(NewDialog());
  }
  // The order matters: the dialog goes before the store it may have found, and both go before the
  // base fixture's state is taken down.
  void TearDown() override {
    dialog_.reset();
    store_.reset();
    ManagerDialogTest::TearDown();
  }
  // A store on the application object, found by the dialog.
  tabulon::testing::TMemDBFiles& Store() {
    // Made at the first call, so a test that never calls Store() runs without one and its copies
    // go to disk. The dialog has been built by then, so these tests also need it to look for the
    // store when it acts, not when it is constructed.
    if (!store_) store_ = std::make_unique<tabulon::testing::TMemDBFiles>();
    return *store_;
  }
  // Returns the node so that a test can later check that this very node is still the selected one,
  // which a comparison of texts could not tell.
  QTreeWidgetItem* AddAndSelect(const QString& text, int image, int data) {
    QTreeWidgetItem* node = dialog_->AddVariantNode(text, image, data);
    dialog_->Select(node);
    return node;
  }

  // Left to themselves, members are destroyed in reverse order of declaration, which would end the
  // store before the dialog. TearDown resets them explicitly to get the opposite order.
  std::unique_ptr<TzkRepoManagerForm> dialog_;
  std::unique_ptr<tabulon::testing::TMemDBFiles> store_;
};

TEST_F(ManagerDialogFilesTest, DeleteRefusalsAskNothing) {
  struct Case {
    const char* what;
    QString text;  // empty: nothing selected
    int image;
    QString message;
  };
  const Case cases[] = {
      {"nothing selected", QString(), 0, QStringLiteral("Не выбран вариант, который нужно удалить")},
      {"default report variant", kDefaultVariant, 0, QStringLiteral("Нельзя удалить вариант QuickReport по умолчанию")},
  };
  for (const Case& c : cases) {
    dialog_->ClearNodes();
    // This node is present but not selected, so the first case is refused for want of a selection
    // and not because the list is empty.
    dialog_->AddVariantNode(QStringLiteral("Other"), 6, kVariantOnDisk);
    if (!c.text.isEmpty()) AddAndSelect(c.text, c.image, kVariantOnDisk);
    alerts_.requests.clear();
    // The answer is ready as yes, so if the question did come up it would be recorded and the
    // delete would go on, failing the checks below.
    ConfirmAnswer confirm(true);
    dialog_->NDeleteClick();
    EXPECT_TRUE(confirm.questions.isEmpty()) << c.what;
    ASSERT_EQ(alerts_.requests.size(), 1u) << c.what;
    EXPECT_EQ(alerts_.requests[0].message, c.message) << c.what;
    EXPECT_EQ(alerts_.requests[0].header, QStringLiteral(" ")) << c.what;
    // "Other" alone makes one node; the default variant added beside it makes two. Neither refusal
    // may remove any.
    EXPECT_EQ(dialog_->NodeCount(), c.text.isEmpty() ? 1 : 2) << c.what;
  }
}

TEST_F(ManagerDialogFilesTest, DeleteRemovesDiskVariantsWhateverTheExtensionsCase) {
  struct Case {
    QString file;
    QString text;
    int image;
  };
  // The node carries only a text and an image number, so the file has to be found from these:
  // image 6 goes with FR3, 7 with XLS and 0 with qrsa. B and C have extensions in the other letter
  // case, which matters where file names are case-sensitive.
  const Case cases[] = {
      {QStringLiteral("Invoice[A].FR3"), QStringLiteral("A"), 6},
      {QStringLiteral("Invoice[B].fr3"), QStringLiteral("B"), 6},
      {QStringLiteral("Invoice[C].xls"), QStringLiteral("C"), 7},
      {QStringLiteral("Invoice[D].qrsa"), QStringLiteral("D"), 0},
  };
  // A neighbour of the same kind as the first two cases, never selected. It has to outlive all
  // four deletes, both as a file and as a node.
  Touch(QStringLiteral("Invoice[Keep].FR3"));
  dialog_->AddVariantNode(QStringLiteral("Keep"), 6, kVariantOnDisk);
  for (const Case& c : cases) {
    Touch(c.file);
    AddAndSelect(c.text, c.image, kVariantOnDisk);
    ConfirmAnswer confirm(true);
    dialog_->NDeleteClick();
    // The recorder is new in every pass, so comparing with a list of one also proves that the
    // question was asked exactly once.
    EXPECT_EQ(confirm.questions, QStringList{QStringLiteral("Удалить данный вариант?")}) << qPrintable(c.file);
    EXPECT_FALSE(OnDisk(c.file)) << qPrintable(c.file);
    EXPECT_EQ(Find(*dialog_, c.text), nullptr) << qPrintable(c.file);
  }
  EXPECT_TRUE(alerts_.requests.empty());
  EXPECT_EQ(Texts(*dialog_), QStringList{QStringLiteral("Keep")});
  EXPECT_TRUE(OnDisk(QStringLiteral("Invoice[Keep].FR3")));
}

TEST_F(ManagerDialogFilesTest, DeleteAnsweredNoKeepsEverything) {
  Touch(QStringLiteral("Invoice[A].FR3"));
  AddAndSelect(QStringLiteral("A"), 6, kVariantOnDisk);
  ConfirmAnswer confirm(false);
  dialog_->NDeleteClick();
  // Without this the test would also pass if the delete had stopped before asking.
  EXPECT_EQ(confirm.questions.size(), 1);
  EXPECT_TRUE(OnDisk(QStringLiteral("Invoice[A].FR3")));
  EXPECT_EQ(dialog_->NodeCount(), 1);
}

TEST_F(ManagerDialogFilesTest, DeleteOfAStoreVariantGoesToTheStore) {
  Store().Put(kStoreFolder + QStringLiteral("Invoice[S].XLS"), QByteArrayLiteral("s"));
  Store().Put(kStoreFolder + QStringLiteral("Invoice[T].XLS"), QByteArrayLiteral("t"));
  // A disk file of the same name is not the store variant.
  Touch(QStringLiteral("Invoice[S].XLS"));
  // The data value alone says where this variant lives. The text and image would fit the disk file
  // just as well.
  AddAndSelect(QStringLiteral("S"), 7, kVariantInStore);
  ConfirmAnswer confirm(true);
  dialog_->NDeleteClick();
  // Only T may be left: the selected entry is gone and its neighbour in the store is untouched.
  EXPECT_EQ(Store().Names(), QStringList{kStoreFolder + QStringLiteral("Invoice[T].XLS")});
  EXPECT_TRUE(OnDisk(QStringLiteral("Invoice[S].XLS")));
  EXPECT_EQ(dialog_->NodeCount(), 0);
}

TEST_F(ManagerDialogFilesTest, FailedDeleteShowsTheReasonAndKeepsTheNode) {
  // A folder where the variant's file would be: it cannot be removed as a
  // file (whoever runs the test).
  ASSERT_TRUE(QDir().mkpath(GetReportsFolder() + QStringLiteral("Invoice[D].FR3/inner")));
  QTreeWidgetItem* node = AddAndSelect(QStringLiteral("D"), 6, kVariantOnDisk);
  ConfirmAnswer confirm(true);
  dialog_->NDeleteClick();
  ASSERT_EQ(alerts_.requests.size(), 1u);
  // A delete that was tried and failed is reported as an error, unlike the refused copy names
  // further down, which are warnings.
  EXPECT_EQ(alerts_.requests[0].kind, services::TMsgDlgType::mtError);
  EXPECT_TRUE(alerts_.requests[0].message.contains(QStringLiteral("Invoice[D].FR3")))
      << qPrintable(alerts_.requests[0].message);
  // Compared by pointer: the node was neither removed nor replaced, and it is still selected.
  EXPECT_EQ(dialog_->Selected(), node);
  EXPECT_TRUE(QFileInfo::exists(GetReportsFolder() + QStringLiteral("Invoice[D].FR3")));
}

TEST_F(ManagerDialogFilesTest, CopyWithoutSelectionIsRefused) {
  dialog_->AddVariantNode(QStringLiteral("A"), 6, kVariantOnDisk);
  // A name is at hand in case the dialog opens. The empty record afterwards proves that the
  // refusal comes before any name is asked for.
  NameAnswers answers({QStringLiteral("B")});
  dialog_->NCloneReportClick();
  EXPECT_TRUE(answers.shown.isEmpty());
  EXPECT_EQ(alerts_.Messages(), QStringList{QStringLiteral("Не выбран вариант, который нужно клонировать")});
}

TEST_F(ManagerDialogFilesTest, RefusedCopyNamesAreAskedAgainWithTheTypedName) {
  struct Case {
    const char* what;
    QString source;
    int image;
    QString name;
    QString message;
  };
  // The name of two quotes is not empty as typed, so it gets the message about characters and not
  // the one about a missing name. The path x/../../Escape goes into x and then up twice, which
  // ends one level above its start, so looking only at the beginning of a name would not catch it.
  const Case cases[] = {
      {"empty", QStringLiteral("A"), 6, QString(), QStringLiteral("Не указано имя варианта")},
      {"sanitized to nothing", QStringLiteral("A"), 6, QStringLiteral("\"\""),
       QStringLiteral("Недопустимые символы в имени файла")},
      {"parent folder", QStringLiteral("A"), 6, QStringLiteral("../Escape"),
       QStringLiteral("Недопустимые символы в имени файла")},
      {"parent folder inside", QStringLiteral("A"), 6, QStringLiteral("x/../../Escape"),
       QStringLiteral("Недопустимые символы в имени файла")},
      {"absolute", QStringLiteral("A"), 6, QDir::tempPath() + QStringLiteral("/Escape"),
       QStringLiteral("Недопустимые символы в имени файла")},
      {"default report name", QStringLiteral("Q"), 0, kDefaultVariant,
       QStringLiteral("Недопустимое имя отчета QR (по умолчанию)")},
      {"existing", QStringLiteral("A"), 6, QStringLiteral("B"), QStringLiteral("Вариант с таким именем существует")},
      {"existing with a lower-case extension", QStringLiteral("A"), 6, QStringLiteral("Low"),
       QStringLiteral("Вариант с таким именем существует")},
  };
  // The files for B and Low exist but never get nodes, so the two "existing" cases can only be
  // refused by looking at the folder. Low has a lower-case extension, so that look must ignore
  // letter case.
  Touch(QStringLiteral("Invoice[A].FR3"));
  Touch(QStringLiteral("Invoice[B].FR3"));
  Touch(QStringLiteral("Invoice[Low].fr3"));
  Touch(QStringLiteral("Invoice[Q].qrsa"));
  // Sorted by name so that the listing taken after the loop can be compared as a whole; one extra
  // or missing file makes the lists differ.
  const QStringList files_before = QDir(GetReportsFolder()).entryList(QDir::Files, QDir::Name);
  for (const Case& c : cases) {
    dialog_->ClearNodes();
    AddAndSelect(c.source, c.image, kVariantOnDisk);
    alerts_.requests.clear();
    NameAnswers answers({c.name, std::nullopt});
    dialog_->NCloneReportClick();
    // The box starts empty and comes back with the refused name. In the "empty" case both entries
    // are empty, and the length of two is what shows that it was asked again.
    EXPECT_EQ(answers.shown, (QStringList{QString(), c.name})) << c.what;
    EXPECT_EQ(alerts_.Messages(), QStringList{c.message}) << c.what;
    ASSERT_EQ(alerts_.requests.size(), 1u) << c.what;
    EXPECT_EQ(alerts_.requests[0].kind, services::TMsgDlgType::mtWarning) << c.what;
    EXPECT_EQ(dialog_->NodeCount(), 1) << c.what;
  }
  EXPECT_EQ(QDir(GetReportsFolder()).entryList(QDir::Files, QDir::Name), files_before);
  EXPECT_FALSE(QFile::exists(QDir::tempPath() + QStringLiteral("/Escape")));
  EXPECT_FALSE(QFile::exists(GetReportsFolder() + QStringLiteral("../Escape")));
}

TEST_F(ManagerDialogFilesTest, CopyOnDiskAddsAFileAndANode) {
  struct Case {
    QString file;
    QString source;
    int image;
    QString name;
    QString copy;
    bool compression;
  };
  // The copy's extension follows the kind and not the source file: Invoice[A].fr3 is copied to
  // Invoice[A2].FR3. The compression switch is expected to be enabled for image 6 only.
  const Case cases[] = {
      {QStringLiteral("Invoice[A].fr3"), QStringLiteral("A"), 6, QStringLiteral("A2"),
       QStringLiteral("Invoice[A2].FR3"), true},
      {QStringLiteral("Invoice[Q].qrsa"), QStringLiteral("Q"), 0, QStringLiteral("Q copy"),
       QStringLiteral("Invoice[Q copy].qrsa"), false},
      {QStringLiteral("Invoice[X].XLS"), QStringLiteral("X"), 7, QStringLiteral("Y"), QStringLiteral("Invoice[Y].XLS"),
       false},
  };
  for (const Case& c : cases) {
    // The file holds its own name as content, so the bytes of the copy tell which source they came
    // from.
    Touch(c.file, c.file.toUtf8());
    dialog_->ClearNodes();
    AddAndSelect(c.source, c.image, kVariantOnDisk);
    NameAnswers answers({c.name});
    dialog_->NCloneReportClick();
    // Done at the first answer: the name dialog is not shown again.
    EXPECT_EQ(answers.shown.size(), 1) << qPrintable(c.file);
    EXPECT_EQ(answers.compression_enabled, c.compression) << qPrintable(c.file);
    EXPECT_EQ(DiskBytes(c.copy), c.file.toUtf8()) << qPrintable(c.copy);
    const QTreeWidgetItem* node = Find(*dialog_, c.name);
    ASSERT_NE(node, nullptr) << qPrintable(c.copy);
    EXPECT_EQ(TzkRepoManagerForm::NodeImage(*node), c.image);
    EXPECT_EQ(TzkRepoManagerForm::NodeData(*node), kVariantOnDisk);
    // Underlining marks store variants, so a copy on disk must not have it.
    EXPECT_FALSE(node->font(0).underline());
  }
  EXPECT_TRUE(alerts_.requests.empty());
}

TEST_F(ManagerDialogFilesTest, FailingCopyIsAnErrorAndAsksAgain) {
  // The node's file is gone.
  AddAndSelect(QStringLiteral("Gone"), 6, kVariantOnDisk);
  // The name itself is acceptable, so the failure comes from the copying. The dialog still returns
  // with the name kept, and nullopt then ends it.
  NameAnswers answers({QStringLiteral("New"), std::nullopt});
  dialog_->NCloneReportClick();
  EXPECT_EQ(answers.shown, (QStringList{QString(), QStringLiteral("New")}));
  ASSERT_EQ(alerts_.requests.size(), 1u);
  EXPECT_EQ(alerts_.requests[0].kind, services::TMsgDlgType::mtError);
  // A failed copy must leave neither a file nor a node behind; the one node counted below is the
  // source.
  EXPECT_FALSE(OnDisk(QStringLiteral("Invoice[New].FR3")));
  EXPECT_EQ(dialog_->NodeCount(), 1);
}

TEST_F(ManagerDialogFilesTest, CopyWithAStoreLandsInTheStoreUnderlined) {
  struct Case {
    const char* what;
    QString source;
    int image;
    int data;
    QString name;
    QString stored;
    QByteArray bytes;
  };
  Touch(QStringLiteral("Invoice[Disk].fr3"), QByteArrayLiteral("disk"));
  // Calling Store() is what gives the application a store. From here on copies go there, even when
  // the source is on disk.
  Store().Put(kStoreFolder + QStringLiteral("Invoice[S].XLS"), QByteArrayLiteral("store"));
  const Case cases[] = {
      {"disk variant imported", QStringLiteral("Disk"), 6, kVariantOnDisk, QStringLiteral("Imported"),
       kStoreFolder + QStringLiteral("Invoice[Imported].FR3"), QByteArrayLiteral("disk")},
      {"store variant copied", QStringLiteral("S"), 7, kVariantInStore, QStringLiteral("T"),
       kStoreFolder + QStringLiteral("Invoice[T].XLS"), QByteArrayLiteral("store")},
  };
  for (const Case& c : cases) {
    dialog_->ClearNodes();
    AddAndSelect(c.source, c.image, c.data);
    NameAnswers answers({c.name});
    dialog_->NCloneReportClick();
    EXPECT_EQ(answers.shown.size(), 1) << c.what;
    // For the disk source this shows that the file's content was carried over into the store,
    // under an upper-case FR3 extension though the source has fr3.
    EXPECT_EQ(Store().Bytes(c.stored), c.bytes) << c.what;
    const QTreeWidgetItem* node = Find(*dialog_, c.name);
    ASSERT_NE(node, nullptr) << c.what;
    EXPECT_EQ(TzkRepoManagerForm::NodeData(*node), kVariantInStore) << c.what;
    EXPECT_TRUE(node->font(0).underline()) << c.what;
  }
  EXPECT_TRUE(alerts_.requests.empty());
  // The imported variant exists in the store alone; no second copy was written beside the source.
  EXPECT_FALSE(OnDisk(QStringLiteral("Invoice[Imported].FR3")));
}

TEST_F(ManagerDialogFilesTest, CopyOntoAStoredNameIsRefused) {
  Store().Put(kStoreFolder + QStringLiteral("Invoice[S].FR3"), QByteArrayLiteral("s"));
  Store().Put(kStoreFolder + QStringLiteral("Invoice[T].FR3"), QByteArrayLiteral("t"));
  // T has no node, so the clash has to be found in the store itself and not in the tree.
  AddAndSelect(QStringLiteral("S"), 6, kVariantInStore);
  NameAnswers answers({QStringLiteral("T"), std::nullopt});
  dialog_->NCloneReportClick();
  EXPECT_EQ(answers.shown, (QStringList{QString(), QStringLiteral("T")}));
  EXPECT_EQ(alerts_.Messages(),
            QStringList{QStringLiteral("Вариант с таким именем уже существует во внутренней файловой системе базы")});
  // Still "t" and not "s": the refusal came before anything was written over the stored variant.
  EXPECT_EQ(Store().Bytes(kStoreFolder + QStringLiteral("Invoice[T].FR3")), QByteArrayLiteral("t"));
  EXPECT_EQ(dialog_->NodeCount(), 1);
}

}  // namespace
}  // namespace tabulon::reports::testing
