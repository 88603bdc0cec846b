// The editor's print dialog: several open dialogs placed one small caption
// apart, the copies box's limits, the composite report repeating the
// report once per copy, modal results of buttons, menu and double click,
// the preview-style dialog and deleting a variant's file.
#include "reports/editor/forms/var_confirm_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "platform/report/qr_composite.h"
#include "platform/report/quick_rep.h"
#include "reports/editor/forms/var_form_style_form.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/preview/repo_edit_preview.h"
#include "services/gui/confirm_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/editor/forms_test_support.h"
#include "tests/support/qt/alert_log.h"
#include "tests/support/qt/respond.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using ::testing::ElementsAre;
using viewer::testing::Respond;

const QString kDefaultVariant = QString::fromUtf8(kDefaultVariantName);

// Reads column 0 of the top-level rows in display order; child nodes are not visited.
QStringList NodeTexts(const QTreeWidget& tree) {
  QStringList texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) texts.append(tree.topLevelItem(i)->text(0));
  return texts;
}

TEST(PrintDialogTest, OpenDialogsStepDownOneSmallCaptionEach) {
  {
    // The inner block destroys these three dialogs at its end, which the last check depends on.
    // The first must be shown before the second is built. The third is built before the second is
    // shown and is still expected one caption below it, with the left edge unchanged.
    TVarConfirmForm first(nullptr, nullptr);
    EXPECT_EQ(first.Position(), vcl::TPosition::poScreenCenter);
    first.show();
    TVarConfirmForm second(nullptr, nullptr);
    TVarConfirmForm third(nullptr, nullptr);
    EXPECT_EQ(second.Position(), vcl::TPosition::poDesigned);
    second.show();
    third.show();
    EXPECT_EQ(second.BoundsRect().top() - first.BoundsRect().top(), SmallCaptionHeight());
    EXPECT_EQ(third.BoundsRect().top() - second.BoundsRect().top(), SmallCaptionHeight());
    EXPECT_EQ(third.BoundsRect().left(), first.BoundsRect().left());
  }
  // Once they are gone a new dialog opens centred again.
  TVarConfirmForm alone(nullptr, nullptr);
  EXPECT_EQ(alone.Position(), vcl::TPosition::poScreenCenter);
}

TEST(PrintDialogTest, FreshDialogLayout) {
  TVarConfirmForm dialog(nullptr, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("  Диспетчер печати"));
  EXPECT_EQ(dialog.EditCurrentVariant->topLevelItemCount(), 0);
  EXPECT_EQ(dialog.GetCount(), 1);
  EXPECT_TRUE(dialog.CheckInOnePaper->isEnabled());
  EXPECT_FALSE(dialog.N5->isEnabled());
  EXPECT_EQ(dialog.zkPopupMenu1->defaultAction(), dialog.N1);
  EXPECT_EQ(dialog.ListPrinters->objectName(), QStringLiteral("ListPrinters"));
}

TEST(PrintDialogTest, CopiesBoxKeepsItsLimits) {
  struct Case {
    int typed;
    int expected;
  };
  // The range is 1 to 1000, tested at both ends and just beyond: 0 and -5 become 1, 1001 becomes
  // 1000.
  const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {1000, 1000}, {1001, 1000}};
  TVarConfirmForm dialog(nullptr, nullptr);
  for (const Case& c : cases) {
    // QSpinBox::setValue clamps silently to the box's range, so one dialog can serve all cases,
    // each value replacing the one before.
    dialog.SpinEditCount->setValue(c.typed);
    EXPECT_EQ(dialog.GetCount(), c.expected) << c.typed;
  }
}

TEST(PrintDialogTest, EditorButtonFollowsTheEditSwitch) {
  for (const bool on : {false, true}) {
    // The switch is set before the dialog is built, and it outlives the dialog.
    SetEditSwitch(on);
    TVarConfirmForm dialog(nullptr, nullptr);
    EXPECT_EQ(dialog.BitBtnEdit->isEnabled(), on);
  }
  // Leaves the switch on for the tests that run afterwards.
  SetEditSwitch(true);
}

TEST(PrintDialogTest, CompositeHoldsTheReportOncePerCopy) {
  // Declared before the dialog that points to it, so it is destroyed after the dialog.
  report::TQuickRep report(nullptr);
  TVarConfirmForm dialog(nullptr, nullptr);
  dialog.thRep = &report;
  dialog.SpinEditCount->setValue(3);
  dialog.CheckInOnePaper->setChecked(true);
  ASSERT_TRUE(dialog.QRCompositeReport->OnAddReports);
  // The list is emptied first so that it holds just what this one call adds: three copies give the
  // same pointer three times, not three reports.
  dialog.QRCompositeReport->Reports().clear();
  dialog.QRCompositeReport->OnAddReports(*dialog.QRCompositeReport);
  EXPECT_THAT(dialog.QRCompositeReport->Reports(), ElementsAre(&report, &report, &report));

  // Without a report there is nothing to repeat.
  dialog.thRep = nullptr;
  dialog.QRCompositeReport->Reports().clear();
  dialog.QRCompositeReport->OnAddReports(*dialog.QRCompositeReport);
  EXPECT_TRUE(dialog.QRCompositeReport->Reports().empty());
}

TEST(PrintDialogTest, ButtonsMenuAndDoubleClickCloseWithTheirResults) {
  struct Case {
    const char* what;
    std::function<void(TVarConfirmForm&)> act;
    // The number ShowModal returns. Different ways to the same action must agree: print gives 1
    // from button and menu, preview gives 6 from button, menu and double click, the editor gives 4
    // from button and menu, and cancel gives 2.
    vcl::TModalResult expected;
  };
  const Case cases[] = {
      {"print", [](TVarConfirmForm& d) { d.BitBtnPrint->click(); }, 1},
      {"preview", [](TVarConfirmForm& d) { d.BitBtnPreview->click(); }, 6},
      {"editor", [](TVarConfirmForm& d) { d.BitBtnEdit->click(); }, 4},
      {"cancel", [](TVarConfirmForm& d) { d.BitBtnNo->click(); }, 2},
      {"menu preview", [](TVarConfirmForm& d) { d.N1->trigger(); }, 6},
      {"menu print", [](TVarConfirmForm& d) { d.N2->trigger(); }, 1},
      {"menu editor", [](TVarConfirmForm& d) { d.N4->trigger(); }, 4},
      {"double click",
       [](TVarConfirmForm& d) {
         testing::DoubleClickRow(*d.EditCurrentVariant, d.EditCurrentVariant->model()->index(1, 0));
       },
       6},
  };
  // With the switch off the editor button is disabled, and click() on a disabled button does
  // nothing, so the dialog would not close in that case.
  SetEditSwitch(true);
  for (const Case& c : cases) {
    TVarConfirmForm dialog(nullptr, nullptr);
    // Two rows are needed because the double click case aims at row 1.
    for (const QString& text : {kDefaultVariant, QStringLiteral("A")}) {
      dialog.EditCurrentVariant->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    }
    // The responder has to be in place before ShowModal, which does not return until something
    // closes the dialog.
    auto responder = Respond([&](vcl::TForm&) { c.act(dialog); });
    EXPECT_EQ(dialog.ShowModal(), c.expected) << c.what;
  }
}

TEST(PrintDialogTest, StyleButtonSwitchesThePreviewStyle) {
  SetPreviewFormStyle(vcl::TFormStyle::fsNormal);
  TVarConfirmForm dialog(nullptr, nullptr);
  struct Case {
    const char* what;
    bool choose_inside;
    bool accept;
    int shown_item;
    vcl::TFormStyle expected;
  };
  // The rows build on one another and their order matters. The style starts as fsNormal, so the
  // first shows item 0 and accepts fsMDIChild. The second therefore shows item 1, and cancelling
  // keeps fsMDIChild. The third shows item 1 again and accepts fsNormal.
  const Case cases[] = {
      {"inside, accepted", true, true, 0, vcl::TFormStyle::fsMDIChild},
      {"normal, cancelled", false, false, 1, vcl::TFormStyle::fsMDIChild},
      {"normal, accepted", false, true, 1, vcl::TFormStyle::fsNormal},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a style dialog that does not open fails the check.
    int shown = -1;
    auto responder = Respond([&](vcl::TForm& form) {
      // The cast to a reference throws if another kind of form opens. The item is read before the
      // choice below changes it.
      auto& style_form = dynamic_cast<TVarFormStyleForm&>(form);
      EXPECT_EQ(style_form.windowTitle(), QStringLiteral("Стиль окна просмотра"));
      shown = style_form.ItemIndex();
      (c.choose_inside ? style_form.ItemInMain : style_form.ItemNormal)->setChecked(true);
      (c.accept ? style_form.BitBtnOk : style_form.BitBtnCancel)->click();
    });
    dialog.BtnStyle->click();
    EXPECT_EQ(shown, c.shown_item) << c.what;
    EXPECT_EQ(PreviewFormStyle(), c.expected) << c.what;
  }
  // Puts the style back even when a row above failed its expectation.
  SetPreviewFormStyle(vcl::TFormStyle::fsNormal);
}

// A dialog of the editor of report "Invoice" offering the default variant
// and the disk variants A and B.
class PrintDialogDeleteTest : public ::testing::Test {
 protected:
  // The base folder is set before file names are derived from it. Opening each file for writing
  // creates it empty, and the QFile closes it at the end of the pass. The tree rows are then 0 for
  // the default variant, 1 for A and 2 for B, the numbers Select() takes.
  void SetUp() override {
    ASSERT_TRUE(base_.isValid());
    SetReportsBaseFolder(base_.path());
    editor_.FReportName = QStringLiteral("Invoice");
    for (const QString& variant : {QStringLiteral("A"), QStringLiteral("B")}) {
      const QString name = GetVariantFileName(editor_.FReportName, variant, {.in_store = false});
      ASSERT_FALSE(name.isEmpty());
      ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
      QFile file(name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString& text : {kDefaultVariant, QStringLiteral("A"), QStringLiteral("B")}) {
      dialog_.EditCurrentVariant->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    }
  }
  void Select(int row) { dialog_.EditCurrentVariant->setCurrentItem(dialog_.EditCurrentVariant->topLevelItem(row)); }
  [[nodiscard]] bool VariantExists(const char* variant) const {
    return QFile::exists(GetVariantFileName(editor_.FReportName, QString::fromLatin1(variant), {.in_store = false}));
  }

  // The order of these members matters: the dialog holds a pointer to the editor and is destroyed
  // first, then the editor, and the temporary folder last.
  QTemporaryDir base_;
  TRepoEdit editor_{nullptr};
  TVarConfirmForm dialog_{nullptr, &editor_};
};

TEST_F(PrintDialogDeleteTest, RefusesWithoutSelectionAndForTheDefaultVariant) {
  struct Case {
    int row;  // -1: nothing selected
    const char* message;
  };
  // The row without selection comes first on purpose of order: clearSelection() keeps Qt's current
  // item, so after a Select() there would still be one.
  const Case cases[] = {{-1, "Не выбран вариант, который нужно удалить"},
                        {0, "Нельзя удалить вариант QuickReport по умолчанию"}};
  for (const Case& c : cases) {
    dialog_.EditCurrentVariant->clearSelection();
    if (c.row >= 0) Select(c.row);
    tabulon::testing::AlertLog alerts;
    int asked = 0;
    // Answers with 1, the result that confirms a deletion, so a question asked by mistake would
    // show in the counter and could also cost a row.
    services::ScopedModalResponder confirm([&](QDialog& d) {
      ++asked;
      d.done(1);
    });
    dialog_.N6->trigger();
    EXPECT_THAT(alerts.Messages(), ElementsAre(QString::fromUtf8(c.message)));
    ASSERT_EQ(alerts.requests.size(), 1u);
    EXPECT_EQ(alerts.requests[0].header, QStringLiteral(" "));
    EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtWarning);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(NodeTexts(*dialog_.EditCurrentVariant).size(), 3);
  }
}

TEST_F(PrintDialogDeleteTest, DeletesTheDiskFileOnlyWhenConfirmed) {
  struct Case {
    int answer;
    bool deleted;
  };
  // The refusal must run first, since both passes share the dialog and the files: 2 leaves A in
  // place, so row 1 is still A when 1 deletes it.
  const Case cases[] = {{2, false}, {1, true}};
  for (const Case& c : cases) {
    Select(1);
    QString question;
    services::ScopedModalResponder confirm([&](QDialog& d) {
      // The cast throws if the dialog that opens is not the confirmation form. The text is copied
      // out before done() closes it.
      question = dynamic_cast<services::TConfirmForm1&>(d).LabelText()->text();
      d.done(c.answer);
    });
    tabulon::testing::AlertLog alerts;
    dialog_.N6->trigger();
    EXPECT_EQ(question, QStringLiteral("Удалить данный вариант?"));
    EXPECT_TRUE(alerts.requests.empty());
    EXPECT_EQ(VariantExists("A"), !c.deleted);
    EXPECT_TRUE(VariantExists("B"));
  }
  // Checked after both passes: the row of A is gone along with its file, and the other rows keep
  // their order.
  EXPECT_THAT(NodeTexts(*dialog_.EditCurrentVariant), ElementsAre(kDefaultVariant, QStringLiteral("B")));
}

}  // namespace
}  // namespace tabulon::reports
