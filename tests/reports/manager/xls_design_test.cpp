// Opening workbook templates for editing (a missing one created first, a
// store template refused) and the question for a new variant's name.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/form.h"
#include "reports/manager/forms/get_xls_repo_name_dialog_form.h"
#include "reports/manager/xls_dm.h"
#include "services/gui/modal_form.h"
#include "tests/reports/manager/xls_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

using tabulon::testing::FileBytes;
using tabulon::testing::ReadWorkbook;

// Adds nothing to the shared fixture but a suite name of its own. Each test gets a fresh scratch
// folder and empty records, so the counts of opened files below start from zero.
class XlsDesignTest : public tabulon::testing::XlsFixture {};

TEST_F(XlsDesignTest, AMissingTemplateIsCreatedThenOpened) {
  TXLSDM dm(nullptr);
  const QString name = Path(QStringLiteral("Новый[Вариант].XLS"));
  dm.DesignReport(name);
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].file_name, name);
  EXPECT_EQ(opened_[0].show_mode, services::ShellShowMode::kNormal);
  // Reading the file back with an independent library proves that it is a real workbook with one
  // sheet and not just an empty file with the right name.
  EXPECT_EQ(ReadWorkbook(name).value(QStringLiteral("sheets")).toArray().size(), 1);
}

TEST_F(XlsDesignTest, AnExistingTemplateIsOpenedAsItIs) {
  TXLSDM dm(nullptr);
  const QString name = Path(QStringLiteral("Есть.XLS"));
  tabulon::testing::WriteTemplate(name);
  // The bytes are taken before the call, so a rewrite of the template would show even if its
  // contents still looked alike.
  const QByteArray before = FileBytes(name);
  dm.DesignReport(name);
  EXPECT_EQ(FileBytes(name), before);
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].file_name, name);
}

// The caller builds an upper-case extension; a template saved with another
// letter case is the one opened, and no empty one is made beside it.
TEST_F(XlsDesignTest, ATemplateIsFoundWhateverItsExtensionsCase) {
  TXLSDM dm(nullptr);
  const QString saved = Path(QStringLiteral("Есть[Низ].xls"));
  tabulon::testing::WriteTemplate(saved);
  const QByteArray before = FileBytes(saved);
  dm.DesignReport(Path(QStringLiteral("Есть[Низ].XLS")));
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].file_name, saved);
  EXPECT_EQ(FileBytes(saved), before);
  // Listing by the name's beginning would also catch a second file differing only in its
  // extension's case, which the check of the opened name alone would miss.
  EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("Есть*")}, QDir::Files),
            QStringList{QStringLiteral("Есть[Низ].xls")});
}

TEST_F(XlsDesignTest, AStoreTemplateCannotBeEdited) {
  tabulon::testing::TMemDBFiles store;
  // The template does exist in the store, so the exception below comes from the refusal and not
  // from a missing file.
  store.Put(QStringLiteral("RepoEdit\\A[B].XLS"), QByteArray("bytes"));
  TXLSDM dm(nullptr);
  // Caught by hand because the message text is checked as well; the failure line is reached only
  // if nothing was thrown.
  try {
    dm.DesignReport(QStringLiteral("RepoEdit\\A[B].XLS"));
    ADD_FAILURE() << "no exception";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(),
              QString::fromUtf8("Предполагается редактирование XLS-файла в базе данных, это невозможно, так как "
                                "редактирование производится внешними редакторами, ассоциированными с XLS-файлами "
                                "(Excel,OpenOffice,LibreOffice и др.). Необходимо извлечь файл из базы, "
                                "отредактировать и поместить обратно"));
  }
  EXPECT_TRUE(opened_.empty());
}

// One answer of the name dialog: OK with a text, or cancel.
struct Answer {
  // False presses cancel, but the text is still typed in first. The "cancelled" case relies on
  // this: "Счета" is in the field and the result must be empty all the same.
  bool ok;
  const char* text;
};

// An empty name accepted with OK brings the question up again, while cancel ends it with an empty
// result. For {"", "Итоги"} the dialog appears twice and the second text is returned.
TEST_F(XlsDesignTest, TheNameIsAskedUntilGivenOrCancelled) {
  struct Case {
    const char* label;
    std::vector<Answer> answers;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"a name", {{true, "Счета"}}, "Счета"},
      {"cancelled", {{false, "Счета"}}, ""},
      {"an empty name asks again", {{true, ""}, {true, "Итоги"}}, "Итоги"},
      {"an empty name, then cancelled", {{true, ""}, {false, ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    size_t shown = 0;
    // Called once per showing; `shown` lives outside the lambda, so each call takes the next
    // answer of the case.
    services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
      auto* dialog = dynamic_cast<TGetXLSRepoNameDialogForm*>(&form);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Выбор имени отчета"));
      auto* label = dialog->findChild<QLabel*>();
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), QString::fromUtf8("Укажите имя отчета:"));
      EXPECT_EQ(dialog->BitBtn1->text(), QString::fromUtf8("Принять"));
      EXPECT_EQ(dialog->BitBtn2->text(), QString::fromUtf8("Отмена"));
      // Stops before reading past the answers if the dialog comes up more often than the case
      // expects.
      ASSERT_LT(shown, c.answers.size());
      const Answer& answer = c.answers[shown++];
      // The text is set before a button is really clicked, so the buttons' own wiring is tested,
      // not just a modal result set from outside.
      dialog->EditName->setText(QString::fromUtf8(answer.text));
      (answer.ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
    });
    EXPECT_EQ(AskXLSReportName(), QString::fromUtf8(c.result));
    // Equal counts show that the question was not given up early, for instance after the first
    // empty name.
    EXPECT_EQ(shown, c.answers.size());
  }
}

}  // namespace
}  // namespace tabulon::reports
