// The designer's variant commands through the modal seam: saving here or
// as a new variant with each refused name (on disk and in the store),
// renaming without ever replacing a file, clearing that keeps the variant
// but restores nothing, deleting, and the question on closing.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/exception_handler.h"
#include "reports/designer/forms/get_name_form.h"
#include "reports/designer/forms/new_variant_form.h"
#include "reports/designer/forms/save_var_confirm_form.h"
#include "reports/editor/variant_names.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/designer/variant_test_support.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

using testing::BoxScript;
using testing::BoxShown;
using testing::CaughtHints;
using testing::Click;
using testing::DesignerHost;
using testing::FileBytes;
using testing::FormScript;
using testing::WriteBytes;

// The names under which FormScript records the forms it was shown; the tests compare them, in
// order, with forms.shown.
const QString kSaveForm = QStringLiteral("TSaveVarConfirmForm");
const QString kNewForm = QStringLiteral("TNewVariantForm");
const QString kNameForm = QStringLiteral("TGetNameForm");
const QString kDefault = QString::fromUtf8(kDefaultVariantName);

// The path is built by the production naming function, so the tests do not depend on how a variant
// name is turned into a file name.
QString DiskFile(const QString& variant) {
  return GetVariantFileName(QStringLiteral("Invoice"), variant, VariantFileOptions{.in_store = false});
}

// Same report and variant, but named as the store names it. The two functions are not
// interchangeable: one result is used with the file system, the other with the store.
QString StoreFile(const QString& variant) {
  return GetVariantFileName(QStringLiteral("Invoice"), variant, VariantFileOptions{.in_store = true});
}

// Types `name` into the form's name box and accepts it.
FormScript::Step Type(const QString& name) {
  // The name is captured by value because the step runs later, when the form opens, and the
  // caller's string may be gone by then.
  return [name](vcl::TForm& form) {
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("EditName"));
    // Stops only this step, not the whole test, since the assertion returns from the lambda.
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    form.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  };
}

// The sections of a packed variant text.
int SectionCount(const QByteArray& packed) {
  // Unpacks the bytes through the same routine the services offer and counts what is left. Zero
  // means a readable variant that holds no settings, which is how the tests tell a cleared variant
  // from a saved one.
  QBuffer buffer;
  buffer.setData(packed);
  buffer.open(QIODevice::ReadOnly);
  vcl::TMemIniFile ini;
  services::DecompressStreamToIni(buffer, ini);
  vcl::TStringList sections;
  ini.ReadSections(sections);
  return sections.Count();
}

// The default variant must not be overwritten, so saving here is offered only once a named variant
// is being edited.
TEST(DesignerSaveVariant, SaveHereOnlyOutsideTheDefaultVariant) {
  struct Case {
    QString variant;
    bool save_here_enabled;
  };
  for (const Case& c : {Case{kDefault, false}, Case{QStringLiteral("A4"), true}}) {
    SCOPED_TRACE(c.variant.toStdString());
    DesignerHost d;
    d.host.editor->FVariantName = c.variant;
    // Stays without a value if the form never opens. The comparison then fails, where a plain
    // false would let the first row pass by accident.
    std::optional<bool> enabled;
    FormScript forms({[&enabled](vcl::TForm& form) {
      enabled = dynamic_cast<TSaveVarConfirmForm&>(form).BitBtnOk->isEnabled();
      form.findChild<QPushButton*>(QStringLiteral("BitBtnCancel"))->click();
    }});
    d.designer.SaveVariant();
    EXPECT_EQ(enabled, c.save_here_enabled);
    EXPECT_TRUE(QDir(d.folder.VariantFolder()).isEmpty()) << "cancelled: nothing saved";
  }
}

TEST(DesignerSaveVariant, SaveHereWritesTheCurrentVariant) {
  DesignerHost d;
  d.host.label->SetCaption(QStringLiteral("Изменено"));
  FormScript forms({Click("BitBtnOk")});
  d.designer.SaveVariant();
  EXPECT_EQ(forms.shown, std::vector<QString>{kSaveForm});
  EXPECT_EQ(d.host.editor->FVariantName, QStringLiteral("A4"));

  // A second host reads the variant back, so the check sees what was written to disk and not the
  // caption still held by the first label.
  testing::VariantHost reopened;
  reopened.editor->RestoreReport();
  EXPECT_EQ(reopened.label->Caption(), QStringLiteral("Изменено"));
}

// A new variant's name: refused names give their warning and the name
// dialog again (answered "Отмена" here), keeping every file; an accepted
// one becomes the edited variant, saved where new variants go.
TEST(DesignerSaveVariant, NewVariantNamesCheckedWhereTheyAreWritten) {
  const QString exists = QStringLiteral("Файл с указанным именем уже существует!\rПоменяйте наименование");
  struct Case {
    QString typed;
    QString on_disk;   // a variant with a file on disk beforehand
    QString in_store;  // a variant in the store beforehand
    bool with_store;
    QString warning;  // empty: the name is accepted
  };
  const Case cases[] = {
      {QString(), QString(), QString(), false, QStringLiteral("Не указано наименование отчета")},
      {kDefault, QString(), QString(), false, QStringLiteral("Недопустимое имя файла.\r Смените имя файла.")},
      {QStringLiteral("Short"), QStringLiteral("Short"), QString(), false, exists},
      // Names that clean to the same file collide.
      {QStringLiteral("a/b"), QStringLiteral("a_b"), QString(), false, exists},
      {QStringLiteral("Short"), QString(), QStringLiteral("Short"), true, exists},
      // With a store the new variant goes there: a disk file is no clash.
      {QStringLiteral("Disk"), QStringLiteral("Disk"), QString(), true, QString()},
      {QStringLiteral("New"), QString(), QString(), false, QString()},
      {QStringLiteral("New"), QString(), QString(), true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + (c.with_store ? " store" : " disk"));
    DesignerHost d;
    std::unique_ptr<testing::TMemDBFiles> store;
    // The store is handed to nobody; creating the object is enough for the designer to find it,
    // and rows without a store simply do not create one.
    if (c.with_store) store = std::make_unique<testing::TMemDBFiles>();
    // Writes plain bytes, not a packed variant, so any overwriting shows in the comparison below.
    if (!c.on_disk.isEmpty()) WriteBytes(DiskFile(c.on_disk), "disk");
    // Works only in rows that also ask for a store, because the pointer is null otherwise.
    if (!c.in_store.isEmpty()) store->Put(StoreFile(c.in_store), "store");
    d.host.label->SetCaption(QStringLiteral("Новый"));
    CaughtHints hints;
    QString shown_again;
    // The third step is for refused names only: it reads what the reopened dialog shows and
    // cancels it. With an accepted name the dialog does not come back and the step stays unused.
    FormScript forms({Click("BitBtnNew"), Type(c.typed), [&shown_again](vcl::TForm& form) {
                        shown_again = form.findChild<QLineEdit*>(QStringLiteral("EditName"))->text();
                        form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
                      }});
    d.designer.SaveVariant();

    if (!c.on_disk.isEmpty()) {
      // Holds for accepted names as well: the variant "Disk" goes to the store and leaves the disk
      // file of the same name untouched.
      EXPECT_EQ(FileBytes(DiskFile(c.on_disk)), "disk");
    }
    if (!c.in_store.isEmpty()) {
      EXPECT_EQ(store->Bytes(StoreFile(c.in_store)), "store");
    }
    if (!c.warning.isEmpty()) {
      // Has to stop the test on failure, because the next checks read the first element.
      ASSERT_EQ(hints.requests.size(), 1u);
      EXPECT_EQ(hints.requests[0].message, c.warning);
      EXPECT_EQ(hints.requests[0].header, QStringLiteral(" "));
      EXPECT_EQ(hints.requests[0].kind, services::TMsgDlgType::mtWarning);
      EXPECT_EQ(forms.shown, (std::vector<QString>{kSaveForm, kNewForm, kNewForm}));
      EXPECT_EQ(shown_again, c.typed) << "the name stays in the dialog";
      // After a refusal and a cancel the editor is still on its starting variant, and no file has
      // been written for that one either.
      EXPECT_EQ(d.host.editor->FVariantName, QStringLiteral("A4"));
      EXPECT_FALSE(QFileInfo::exists(DiskFile(QStringLiteral("A4"))));
      continue;
    }
    EXPECT_TRUE(hints.requests.empty());
    EXPECT_EQ(forms.shown, (std::vector<QString>{kSaveForm, kNewForm}));
    EXPECT_EQ(d.host.editor->FVariantName, c.typed);
    // The flag follows the place where the new variant was written, so later saves and renames go
    // to the same place.
    EXPECT_EQ(d.host.editor->FISDBFile, c.with_store);
    if (c.with_store) {
      // Some sections must be there: the variant was really written, not just created under its
      // name.
      EXPECT_GT(SectionCount(store->Bytes(StoreFile(c.typed))), 0);
    } else {
      EXPECT_GT(SectionCount(FileBytes(DiskFile(c.typed))), 0);
    }
  }
}

TEST(DesignerSaveVariant, OtherAnswersSaveNothing) {
  struct Case {
    const char* button;
    std::vector<QString> shown;
  };
  // The null row gives the script no step at all. The form is still recorded as shown, and leaving
  // it unanswered must save nothing, just like a cancel.
  const Case cases[] = {{"BitBtnCancel", {kSaveForm}}, {nullptr, {kSaveForm}}};
  for (const Case& c : cases) {
    DesignerHost d;
    FormScript forms(c.button != nullptr ? std::vector<FormScript::Step>{Click(c.button)}
                                         : std::vector<FormScript::Step>{});
    d.designer.SaveVariant();
    EXPECT_EQ(forms.shown, c.shown);
    EXPECT_TRUE(QDir(d.folder.VariantFolder()).isEmpty());
  }
}

// Renaming moves the old name's file to the new name's, never over an
// existing file: then the editor is on the new name and both files stay.
TEST(DesignerRenameVariant, MovesTheFileButNeverReplacesOne) {
  struct Case {
    const char* what;
    // Lists the complete folder, so the comparison with the state afterwards also catches a
    // leftover old file or an unexpected extra one.
    std::map<QString, QByteArray> before;  // variant -> file bytes
    std::optional<QString> typed;          // none: "Отменить"
    QString variant_after;
    std::map<QString, QByteArray> after;
  };
  const QString a4 = QStringLiteral("A4");
  const QString b = QStringLiteral("B");
  const QString c_name = QStringLiteral("C");
  const Case cases[] = {
      {"onto an existing variant", {{a4, "a4"}, {b, "b"}}, b, b, {{a4, "a4"}, {b, "b"}}},
      {"to a free name", {{a4, "a4"}, {b, "b"}}, c_name, c_name, {{b, "b"}, {c_name, "a4"}}},
      {"the same name", {{a4, "a4"}}, a4, a4, {{a4, "a4"}}},
      {"cancelled", {{a4, "a4"}}, std::nullopt, a4, {{a4, "a4"}}},
      {"without a file", {{b, "b"}}, c_name, c_name, {{b, "b"}}},
  };
  // Going from A4 to the free name C, the bytes "a4" end up under C and A4 is gone. Going to B,
  // which exists, both files keep their bytes and only the editor changes its name. With no file
  // for A4, again only the name changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignerHost d;
    for (const auto& [variant, bytes] : c.before) WriteBytes(DiskFile(variant), bytes);
    QString offered;
    FormScript forms({[&](vcl::TForm& form) {
      offered = form.findChild<QLineEdit*>(QStringLiteral("EditName"))->text();
      if (c.typed.has_value()) {
        // The typing step is called directly, which lets this one step read the offered name first
        // and then answer the form.
        const FormScript::Step type = Type(*c.typed);
        type(form);
      } else {
        form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
      }
    }});
    d.designer.RenameVariant();
    EXPECT_EQ(forms.shown, std::vector<QString>{kNameForm});
    // The dialog starts with the current name, so accepting it unchanged is possible and must be
    // harmless, as the row with the same name shows.
    EXPECT_EQ(offered, a4);
    EXPECT_EQ(d.host.editor->FVariantName, c.variant_after);
    std::map<QString, QByteArray> after;
    for (const QString& file : QDir(d.folder.VariantFolder()).entryList(QDir::Files)) {
      // File names are turned back into variant names so that the maps can be compared. Folder and
      // file are joined without a separator, so the folder path has to end in one.
      after[ParseRepoFileName(file)] = FileBytes(d.folder.VariantFolder() + file);
    }
    EXPECT_EQ(after, c.after);
  }
}

// The same rule in the store: typing B leaves both entries in place and only moves the editor,
// while typing C turns A4 into C.
TEST(DesignerRenameVariant, StoreVariantRenamedInTheStoreNeverOverAnother) {
  struct Case {
    QString typed;
    QStringList after;  // the store's variants
  };
  const Case cases[] = {
      {QStringLiteral("B"), {QStringLiteral("A4"), QStringLiteral("B")}},
      {QStringLiteral("C"), {QStringLiteral("B"), QStringLiteral("C")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    testing::TMemDBFiles store;
    DesignerHost d;
    // Marks the current variant as living in the store; this is what sends the rename there and
    // not to the folder.
    d.host.editor->FISDBFile = true;
    store.Put(StoreFile(QStringLiteral("A4")), "a4");
    store.Put(StoreFile(QStringLiteral("B")), "b");
    FormScript forms({Type(c.typed)});
    d.designer.RenameVariant();
    EXPECT_EQ(d.host.editor->FVariantName, c.typed);
    QStringList after;
    for (const QString& name : store.Names()) after << ParseRepoFileName(name);
    // Sorted so that the test does not depend on the order in which the store lists its names.
    after.sort();
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(store.Bytes(StoreFile(QStringLiteral("B"))), "b");
    // A variant in the store must not leave anything on disk when it is renamed.
    EXPECT_TRUE(QDir(d.folder.VariantFolder()).isEmpty());
  }
}

// Clearing keeps the variant's file (it is still listed) as a text that
// restores nothing; deleting removes it. Both end the designer and make
// the next close ask nothing.
TEST(DesignerClearAndDelete, ClearKeepsAnEmptyVariantDeleteRemovesIt) {
  struct Case {
    const char* what;
    bool with_store;
    bool clear;
    BoxShown question;
    BoxShown info;
  };
  const BoxShown clear_question{QStringLiteral("Подтверждение"),
                                QStringLiteral("Вы хотите очистить данный вариант, не удаляя его?"), QString()};
  const BoxShown clear_info{QStringLiteral("!"),
                            QStringLiteral("Все индивидуальные настройки данного варианта устранены!"), QString()};
  const BoxShown delete_question{QStringLiteral("Подтверждение"), QStringLiteral("Вы хотите удалить данный вариант?"),
                                 QString()};
  const BoxShown delete_info{QStringLiteral("!"), QStringLiteral("Данный вариант удален"), QString()};
  const Case cases[] = {
      {"clear on disk", false, true, clear_question, clear_info},
      {"clear in the store", true, true, clear_question, clear_info},
      {"delete on disk", false, false, delete_question, delete_info},
      {"delete in the store", true, false, delete_question, delete_info},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<testing::TMemDBFiles> store;
    if (c.with_store) store = std::make_unique<testing::TMemDBFiles>();
    DesignerHost d;
    d.host.editor->FISDBFile = c.with_store;
    // Kept before the change, so that the reopened report can be given a caption that differs from
    // the saved one.
    const QString own_caption = d.host.label->Caption();
    d.host.label->SetCaption(QStringLiteral("Изменено"));
    // Gives the command something real to clear or delete; otherwise the checks on the file would
    // prove little.
    d.host.editor->SaveReport();
    // Set by hand, because no designer loop runs in this test. The command must reset it, since
    // that is what ends the loop.
    d.host.editor->IsEditing = true;
    d.panel.show();

    // One answer for the question and one for the closing message, both accepting.
    BoxScript boxes({1, 1});
    if (c.clear) {
      d.panel.SpeedButtonClearClick();
    } else {
      d.panel.BtnDeleteClick();
    }
    EXPECT_EQ(boxes.shown, (std::vector<BoxShown>{c.question, c.info}));
    // Blocks the save question on the next close. Without it, accepting that question could write
    // the old settings back into the variant just cleared or deleted.
    EXPECT_TRUE(d.panel.CannotSave);
    EXPECT_FALSE(d.panel.isVisible());
    EXPECT_FALSE(d.host.editor->IsEditing) << "the designer's loop ends";
    EXPECT_EQ(d.host.label->Caption(), QStringLiteral("Изменено")) << "the report keeps its look";

    const QString file = d.host.editor->FileName();
    const bool listed = c.with_store ? store->DBFileExists(file) : QFileInfo::exists(file);
    // The variant must still exist after clearing and must be gone after deleting, so existence
    // has to equal the clear flag.
    EXPECT_EQ(listed, c.clear);
    if (c.clear) {
      EXPECT_EQ(SectionCount(c.with_store ? store->Bytes(file) : FileBytes(file)), 0);
      testing::VariantHost reopened;
      reopened.editor->FISDBFile = c.with_store;
      // If any old setting had survived the clearing, restoring would replace this caption with
      // "Изменено".
      reopened.label->SetCaption(own_caption);
      reopened.editor->RestoreReport();
      EXPECT_EQ(reopened.label->Caption(), own_caption) << "nothing restored";
    }
  }
}

TEST(DesignerClearAndDelete, RefusedQuestionChangesNothing) {
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "clear" : "delete");
    DesignerHost d;
    d.host.editor->SaveReport();
    const QByteArray saved = FileBytes(d.host.editor->FileName());
    d.host.editor->IsEditing = true;
    // Answer 2 declines. Only one answer is given because no second box may follow.
    BoxScript boxes({2});
    if (clear) {
      d.panel.SpeedButtonClearClick();
    } else {
      d.panel.BtnDeleteClick();
    }
    EXPECT_EQ(boxes.shown.size(), 1u) << "no message";
    // Compares the bytes and not just the existence of the file, so a rewrite with other content
    // would be noticed.
    EXPECT_EQ(FileBytes(d.host.editor->FileName()), saved);
    EXPECT_FALSE(d.panel.CannotSave);
    EXPECT_TRUE(d.host.editor->IsEditing);
  }
}

// Closing the host form while the designer runs (here by "Выход"): the
// question, what each answer saves, and whether the form stays open.
TEST(DesignerClose, SaveQuestionOnClosing) {
  struct Case {
    const char* what;
    int answer;
    bool saved;
    bool stays_open;
  };
  const Case cases[] = {
      {"OK saves", 1, true, false},
      {"No closes without saving", 2, false, false},
      {"Отменить keeps the designer open", 5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignerHost d;
    int previous_calls = 0;
    // Stands for a handler the form already had. Its data pointer is null, which lets the end of
    // the test tell it apart from the panel's hook.
    d.host.form->OnClose = {[&previous_calls](vcl::TComponent*, vcl::TCloseAction&) { ++previous_calls; }, nullptr};
    // Must come after the handler above is assigned: the hook takes its place and has to keep it,
    // both to call it and to give it back.
    d.HookClose();
    d.host.form->show();

    BoxScript boxes({c.answer});
    // Used only when the answer is 1, since only then does the save form open. In the other rows
    // the list of shown forms must stay empty.
    FormScript forms({Click("BitBtnOk")});
    d.panel.BtnCancelClick();

    EXPECT_EQ(boxes.shown,
              (std::vector<BoxShown>{{QStringLiteral("Подтверждение"), QStringLiteral("Сохранить изменения ?"),
                                      QStringLiteral("Отменить")}}));
    EXPECT_EQ(forms.shown, c.saved ? std::vector<QString>{kSaveForm} : std::vector<QString>{});
    EXPECT_EQ(QFileInfo::exists(d.host.editor->FileName()), c.saved);
    EXPECT_EQ(d.host.form->isVisible(), c.stays_open) << "the designer's loop ends with the form";
    // Runs exactly once when the form really closes and not at all when closing is called off.
    EXPECT_EQ(previous_calls, c.stays_open ? 0 : 1);
    // While the designer stays open the hook stays installed, with the panel as its data, so that
    // the next attempt to close asks again.
    EXPECT_EQ(d.host.form->OnClose.Data, c.stays_open ? static_cast<const void*>(&d.panel) : nullptr)
        << "the previous handler is given back on closing";
  }
}

TEST(DesignerClose, AfterDeleteTheCloseAsksNothing) {
  DesignerHost d;
  d.host.editor->SaveReport();
  d.HookClose();
  d.host.form->show();
  {
    // Scoped so that this script ends before the empty one below takes over.
    BoxScript boxes({1, 1});
    d.panel.BtnDeleteClick();
  }
  // Both scripts are empty: the close may open neither the save question nor a form.
  BoxScript boxes({});
  FormScript forms({});
  d.host.form->close();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(forms.shown.empty());
  EXPECT_FALSE(d.host.form->isVisible());
  // The flag is used up by this one close. If it stayed set, later sessions would end without
  // asking.
  EXPECT_FALSE(d.panel.CannotSave) << "only the next close goes unasked";
  // The file must still be absent, which shows that closing did not write the deleted variant
  // again.
  EXPECT_FALSE(QFileInfo::exists(d.host.editor->FileName()));
}

TEST(DesignerClose, SaveErrorStillClosesTheForm) {
  DesignerHost d;
  // A directory under the file's own path makes the write fail. If it could not be created, the
  // save would succeed and the test would check nothing, hence the assertion.
  ASSERT_TRUE(QDir().mkpath(d.host.editor->FileName()));  // a folder where the file goes
  d.HookClose();
  d.host.form->show();
  QStringList errors;
  // Collects the error text instead of showing it. The old sink is put back before the test ends,
  // because this one refers to a local list.
  const auto previous = vcl::SetExceptionSink([&errors](const QString& message) { errors << message; });
  {
    BoxScript boxes({1});
    FormScript forms({Click("BitBtnOk")});
    d.host.form->close();
  }
  vcl::SetExceptionSink(previous);
  // The failure is reported once, and it does not hold the form open: the checks expect both the
  // message and the close.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_FALSE(d.host.form->isVisible());
}

}  // namespace
}  // namespace tabulon::reports
