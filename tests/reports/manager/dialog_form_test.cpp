// The print manager's dialog itself: captions, hints and settings of its
// controls, the popup menu's entries and enabling rules, the variant nodes
// (sorted, store nodes underlined), the results of buttons and entries,
// stacking, the printer list, the style dialog and a screenshot.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "reports/editor/forms/var_confirm_form.h"
#include "reports/editor/variant_names.h"
#include "reports/manager/forms/repo_manager_form_style_form.h"
#include "reports/manager/forms/repo_manager_images.h"
#include "tests/reports/manager/dialog_test_fixture.h"
#include "tests/support/qt/respond.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::reports::testing {
namespace {

using viewer::testing::Respond;

// Converted from UTF-8 once, so the tests can use it both as a node text and in comparisons.
const QString kDefaultVariant = QString::fromUtf8(kDefaultVariantName);

TEST_F(ManagerDialogTest, ControlsCarryTheirCaptionsAndSettings) {
  // NewDialog() hands over a plain pointer that the caller must delete, hence the unique_ptr here
  // and in the tests below.
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("  Диспетчер печати"));
  EXPECT_EQ(dialog->ClassName(), QStringLiteral("TzkRepoManagerForm"));
  struct Case {
    QPushButton* button;
    QString text;
    int result;
  };
  const Case buttons[] = {
      {dialog->BitBtnPrint, QStringLiteral("Печать"), 201},   {dialog->BitBtnPreview, QStringLiteral("На экран"), 202},
      {dialog->BitBtnExport, QStringLiteral("Экспорт"), 203}, {dialog->BitBtnEdit, QStringLiteral("Редактор"), 200},
      {dialog->BitBtnNo, QStringLiteral("Отмена"), 2},
  };
  for (const Case& c : buttons) EXPECT_EQ(c.button->text(), c.text);
  // The default button is the one that Enter presses, so Enter prints.
  EXPECT_TRUE(dialog->BitBtnPrint->isDefault());
  // This button shows a picture only, so its hint is the one place where its purpose is put in
  // words.
  EXPECT_TRUE(dialog->BtnStyle->text().isEmpty());
  EXPECT_FALSE(dialog->BtnStyle->icon().isNull());
  EXPECT_EQ(dialog->BtnStyle->toolTip(),
            QStringLiteral("Настроить внешний вид \nпредварительного просмотра \nи редактора"));

  EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Принтер:"));
  EXPECT_EQ(dialog->LabCopyes->text(), QStringLiteral("Копий :"));
  // The range rules out zero copies, and a new dialog starts at the lower end with one.
  EXPECT_EQ(dialog->SpinEditCount->minimum(), 1);
  EXPECT_EQ(dialog->SpinEditCount->maximum(), 1000);
  EXPECT_EQ(dialog->GetCount(), 1);
  EXPECT_TRUE(dialog->SpinEditCount->font().bold());
  EXPECT_EQ(dialog->CheckInOnePaper->text(), QStringLiteral("на 1 листе"));
  EXPECT_FALSE(dialog->CheckInOnePaper->isEnabled());
  EXPECT_EQ(dialog->CheckInOnePaper->toolTip(), QStringLiteral("Данная опция выдаст распечатку нескольких копий\n"
                                                               "одного отчета без разрыва листа, то есть сплошным\n"
                                                               "потоком, что даст возможность печати нескольких\n"
                                                               "документов на листе, если они размером в 1/2 листа."));
  // The variants form a flat list, so the tree leaves out the column for expanding branches.
  EXPECT_FALSE(dialog->EditCurrentVariant->rootIsDecorated());
  // In-place editing must stay off: a double click on a node closes the dialog with the preview
  // result, and the node's text is what its file is found by.
  EXPECT_EQ(dialog->EditCurrentVariant->editTriggers(), QAbstractItemView::NoEditTriggers);
  // With this policy Qt emits customContextMenuRequested in place of a menu of its own. The
  // right-click test below relies on that signal.
  EXPECT_EQ(dialog->EditCurrentVariant->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(ManagerDialogTest, PopupMenuEntriesInOrderWithImages) {
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  struct Case {
    const char* name;
    QString text;  // empty for a separator
    int image;     // -1: none
  };
  // The order of the rows is the order of the menu. Image numbers index ImageList1, and 6, 7 and 0
  // for the three "create" entries are the same numbers that variant nodes of these kinds carry.
  const Case entries[] = {
      {"N1", QStringLiteral("На экран (предварительный просмотр)"), 1},
      {"N2", QStringLiteral("Печать"), 2},
      {"N3", QString(), -1},
      {"NEdit", QStringLiteral("Редактировать"), 3},
      {"NDelete", QStringLiteral("Удалить"), 5},
      {"N7", QString(), -1},
      {"NCloneReport", QStringLiteral("Создать копию выбранного отчета"), -1},
      {"NConverterQR2FR", QStringLiteral("Конвертировать QuickReport в FastReport"), -1},
      {"N5", QString(), -1},
      {"NCreateFR", QStringLiteral("Создать новый отчет FastReport"), 6},
      {"NCreateXLS", QStringLiteral("Создать новый отчет Excel"), 7},
      {"NCreateQR", QStringLiteral("Создать новый отчет QuickReport"), 0},
  };
  const QList<QAction*> actions = dialog->zkPopupMenu1->actions();
  // This has to stop the test on failure, since the loop below uses the index of the table to
  // reach into the list of actions.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(entries)));
  for (size_t i = 0; i < std::size(entries); ++i) {
    const Case& c = entries[i];
    const QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->objectName(), QString::fromLatin1(c.name)) << i;
    EXPECT_EQ(action->isSeparator(), c.text.isEmpty()) << c.name;
    if (!c.text.isEmpty()) {
      EXPECT_EQ(action->text(), c.text) << c.name;
    }
    EXPECT_EQ(action->icon().isNull(), c.image < 0) << c.name;
    if (c.image >= 0) {
      // QIcon has no equality operator, so both icons are drawn at 16 pixels and the resulting
      // images are compared.
      EXPECT_EQ(action->icon().pixmap(16).toImage(), dialog->ImageList1.value(c.image).pixmap(16).toImage()) << c.name;
    }
  }
  // The default entry is the preview, in line with a double click on a node, which gives the same
  // result.
  EXPECT_EQ(dialog->zkPopupMenu1->defaultAction(), dialog->N1);
  EXPECT_EQ(dialog->NCloneReport->toolTip(), dialog->NCloneReport->text());
  ASSERT_EQ(dialog->ImageList1.size(), kRepoManagerImageCount);
  // The kinds' images differ from each other.
  EXPECT_NE(RepoManagerImage(0).pixmap(16).toImage(), RepoManagerImage(6).pixmap(16).toImage());
  EXPECT_NE(RepoManagerImage(6).pixmap(16).toImage(), RepoManagerImage(7).pixmap(16).toImage());
}

TEST_F(ManagerDialogTest, EditingEntriesFollowTheEditSwitch) {
  for (const bool on : {false, true}) {
    // Set before the dialog is built, and a new dialog is built for each state, so the test does
    // not ask an open dialog to follow a later change.
    SetEditSwitch(on);
    std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
    for (const QAction* action : {dialog->NEdit, dialog->NDelete, dialog->NCloneReport, dialog->NCreateFR,
                                  dialog->NCreateQR, dialog->NCreateXLS}) {
      EXPECT_EQ(action->isEnabled(), on) << qPrintable(action->objectName());
    }
    EXPECT_EQ(dialog->BitBtnEdit->isEnabled(), on);
    // Viewing and printing never depend on it.
    EXPECT_TRUE(dialog->N1->isEnabled());
    EXPECT_TRUE(dialog->BitBtnPrint->isEnabled());
  }
}

TEST_F(ManagerDialogTest, NodesSortByTextAndKeepImageAndData) {
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  // Added out of order, and with "Short" used twice for different kinds: the same text may appear
  // in several nodes, and both are kept.
  dialog->AddVariantNode(QStringLiteral("Short"), 6, kVariantInStore);
  dialog->AddVariantNode(QStringLiteral("Long"), 7, kVariantOnDisk);
  dialog->AddVariantNode(kDefaultVariant, 0, kVariantOnDisk);
  // The pointer is kept because a search by text could not tell the two "Short" nodes apart.
  QTreeWidgetItem* short_qr = dialog->AddVariantNode(QStringLiteral("Short"), 0, kVariantOnDisk);
  EXPECT_EQ(Texts(*dialog),
            (QStringList{kDefaultVariant, QStringLiteral("Long"), QStringLiteral("Short"), QStringLiteral("Short")}));
  struct Case {
    QString text;
    int image;
    int data;
    bool underlined;
  };
  // Only texts that occur once are looked up by text. The two "Short" nodes are covered by the
  // loop over all nodes below.
  const Case cases[] = {
      {QStringLiteral("Long"), 7, kVariantOnDisk, false},
      {kDefaultVariant, 0, kVariantOnDisk, false},
  };
  for (const Case& c : cases) {
    const QTreeWidgetItem* node = Find(*dialog, c.text);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TzkRepoManagerForm::NodeImage(*node), c.image);
    EXPECT_EQ(TzkRepoManagerForm::NodeData(*node), c.data);
    EXPECT_EQ(node->font(0).underline(), c.underlined);
  }
  // Counting guards the loop: if no node were marked as stored, the underline check alone could
  // still pass. The bool adds 0 or 1.
  int store_nodes = 0;
  for (int i = 0; i < dialog->NodeCount(); ++i) {
    const QTreeWidgetItem& node = *dialog->Node(i);
    const bool in_store = TzkRepoManagerForm::NodeData(node) == kVariantInStore;
    store_nodes += in_store;
    EXPECT_EQ(node.font(0).underline(), in_store) << i;
    // Image 6 was given to the store node only, so this shows that image and data stayed together
    // through sorting. It holds for the nodes of this test and is no general rule.
    EXPECT_EQ(in_store, TzkRepoManagerForm::NodeImage(node) == 6) << i;
  }
  EXPECT_EQ(store_nodes, 1);

  EXPECT_EQ(dialog->Selected(), nullptr);
  dialog->Select(short_qr);
  EXPECT_EQ(dialog->Selected(), short_qr);
  dialog->Select(nullptr);
  EXPECT_EQ(dialog->Selected(), nullptr);
  // An index one past the last node gives null and not an invalid access.
  EXPECT_EQ(dialog->Node(dialog->NodeCount()), nullptr);

  // Letter case does not split the order.
  dialog->ClearNodes();
  // Ordering by character code would put capitals first and give Alpha, Gamma, alpha, beta.
  // Ignoring case, both alphas come ahead of beta and Gamma goes last.
  for (const char* text : {"beta", "Alpha", "Gamma", "alpha"}) dialog->AddVariantNode(QString::fromLatin1(text), 6, 0);
  EXPECT_EQ(Texts(*dialog), (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta"),
                                         QStringLiteral("Gamma")}));
  dialog->ClearNodes();
  EXPECT_EQ(dialog->NodeCount(), 0);
}

TEST_F(ManagerDialogTest, PopupEnablesCopyAndConvertBySelection) {
  struct Case {
    const char* what;
    QString text;  // empty: nothing selected
    int image;
    bool edit_switch;
    bool copy;
    bool convert;
  };
  // Copying needs the edit switch and is barred for the default variant of image 0; the same name
  // with image 6 may be copied, so the name alone does not decide. It stays enabled with nothing
  // selected, and the click then refuses with a message. Converting needs a selected image 0
  // variant other than the default and does not depend on the switch.
  const Case cases[] = {
      {"nothing selected", QString(), -1, true, true, false},
      {"default report variant", kDefaultVariant, 0, true, false, false},
      {"report variant", QStringLiteral("A"), 0, true, true, true},
      {"second engine variant", QStringLiteral("A"), 6, true, true, false},
      {"workbook variant", QStringLiteral("A"), 7, true, true, false},
      {"second engine variant named as the default", kDefaultVariant, 6, true, true, false},
      {"report variant, editing off", QStringLiteral("A"), 0, false, false, true},
  };
  for (const Case& c : cases) {
    SetEditSwitch(c.edit_switch);
    std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
    // A node that stays unselected, so the first case has a list with something in it and still no
    // selection.
    dialog->AddVariantNode(QStringLiteral("Other"), 7, kVariantOnDisk);
    if (!c.text.isEmpty()) dialog->Select(dialog->AddVariantNode(c.text, c.image, kVariantOnDisk));
    // The rules run as the menu opens.
    dialog->NCloneReport->setEnabled(!c.copy);
    dialog->NConverterQR2FR->setEnabled(!c.convert);
    // popup() shows the menu and returns at once, where exec() would wait for a choice, so the
    // states can be read while it is open.
    dialog->zkPopupMenu1->popup(QPoint(0, 0));
    EXPECT_EQ(dialog->NCloneReport->isEnabled(), c.copy) << c.what;
    EXPECT_EQ(dialog->NConverterQR2FR->isEnabled(), c.convert) << c.what;
    dialog->zkPopupMenu1->hide();
  }
}

TEST_F(ManagerDialogTest, RightClickSelectsTheNodeUnderTheMouseAndOpensTheMenu) {
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  dialog->AddVariantNode(QStringLiteral("A"), 6, kVariantOnDisk);
  QTreeWidgetItem* report = dialog->AddVariantNode(QStringLiteral("B"), 0, kVariantOnDisk);
  // The tree has to be laid out on screen before the rectangle of an item gives a usable point.
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // Node 0 is A, so the selection has to move to B for the test to pass.
  dialog->Select(dialog->Node(0));
  // B has image 0 and may be converted, while A may not. Starting from disabled, the entry is
  // enabled at the end only if the rules ran after the selection had moved.
  dialog->NConverterQR2FR->setEnabled(false);
  const QPoint at = dialog->EditCurrentVariant->visualItemRect(report).center();
  // The signal is emitted directly in place of a real mouse press. For a scroll area its position
  // is in viewport coordinates, which is also what visualItemRect returns.
  emit dialog->EditCurrentVariant->customContextMenuRequested(at);
  EXPECT_EQ(dialog->Selected(), report);
  EXPECT_TRUE(dialog->zkPopupMenu1->isVisible());
  // The menu's rules ran for the node just selected.
  EXPECT_TRUE(dialog->NConverterQR2FR->isEnabled());
  dialog->zkPopupMenu1->hide();
}

TEST_F(ManagerDialogTest, ButtonsEntriesAndDoubleClickCloseWithTheirResults) {
  struct Case {
    const char* what;
    std::function<void(TzkRepoManagerForm&)> act;
    int expected;
  };
  // Buttons and menu entries for the same action must agree: print gives 201, preview 202 and
  // editor 200 both ways. Escape gives the same 2 as the cancel button, and a double click counts
  // as preview.
  const Case cases[] = {
      {"print", [](TzkRepoManagerForm& d) { d.BitBtnPrint->click(); }, 201},
      {"preview", [](TzkRepoManagerForm& d) { d.BitBtnPreview->click(); }, 202},
      {"export", [](TzkRepoManagerForm& d) { d.BitBtnExport->click(); }, 203},
      {"editor", [](TzkRepoManagerForm& d) { d.BitBtnEdit->click(); }, 200},
      {"cancel", [](TzkRepoManagerForm& d) { d.BitBtnNo->click(); }, 2},
      {"escape", [](TzkRepoManagerForm& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
      {"menu preview", [](TzkRepoManagerForm& d) { d.N1->trigger(); }, 202},
      {"menu print", [](TzkRepoManagerForm& d) { d.N2->trigger(); }, 201},
      {"menu edit", [](TzkRepoManagerForm& d) { d.NEdit->trigger(); }, 200},
      {"convert", [](TzkRepoManagerForm& d) { d.NConverterQR2FR->trigger(); }, 210},
      {"new second engine report", [](TzkRepoManagerForm& d) { d.NCreateFR->trigger(); }, 252},
      {"new workbook", [](TzkRepoManagerForm& d) { d.NCreateXLS->trigger(); }, 251},
      {"new report", [](TzkRepoManagerForm& d) { d.NCreateQR->trigger(); }, 250},
      {"double click",
       [](TzkRepoManagerForm& d) {
         QTreeWidget& tree = *d.EditCurrentVariant;
         // Nodes are sorted by text, so index 1 is B.
         const QPoint at = tree.visualItemRect(d.Node(1)).center();
         // Sent to the viewport, because that is the widget of an item view that receives the
         // mouse. The single click comes first, at the same point, as it does when a user
         // double-clicks.
         QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
       },
       202},
  };
  for (const Case& c : cases) {
    // Set again in every pass, because the export case empties it and the later cases must start
    // with a target to keep.
    manager_->ExportFileName = QStringLiteral("/tmp/out.pdf");
    std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
    dialog->AddVariantNode(QStringLiteral("A"), 0, kVariantOnDisk);
    dialog->AddVariantNode(QStringLiteral("B"), 6, kVariantOnDisk);
    // Installed before ShowModal(), which does not return until the dialog is closed; the action
    // has to run from inside that call.
    auto responder = Respond([&](vcl::TForm&) { c.act(*dialog); });
    EXPECT_EQ(dialog->ShowModal(), c.expected) << c.what;
    // Only the export button drops the export target, so that the front
    // end asks for one.
    EXPECT_EQ(manager_->ExportFileName.isEmpty(), c.expected == 203) << c.what;
  }
}

TEST_F(ManagerDialogTest, PrinterListStartsWithTheDefaultEntry) {
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  QStringList entries;
  for (int i = 0; i < dialog->ListPrinters->count(); ++i) entries.append(dialog->ListPrinters->itemText(i));
  EXPECT_EQ(entries, (QStringList{QStringLiteral("По умолчанию"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
  // The entry for the default printer is also the selected one, so a user who leaves the list
  // alone gets that printer.
  EXPECT_EQ(dialog->ListPrinters->currentIndex(), 0);
}

TEST_F(ManagerDialogTest, OpenDialogsStepDownOneSmallCaptionEach) {
  {
    std::unique_ptr<TzkRepoManagerForm> first(NewDialog());
    EXPECT_EQ(first->Position(), vcl::TPosition::poScreenCenter);
    // The first dialog must be on screen before the second is built, since the second chooses its
    // placement in its constructor: already poDesigned on the next check, before it is shown.
    first->show();
    std::unique_ptr<TzkRepoManagerForm> second(NewDialog());
    EXPECT_EQ(second->Position(), vcl::TPosition::poDesigned);
    second->show();
    std::unique_ptr<TzkRepoManagerForm> third(NewDialog());
    third->show();
    // With a caption height of h, the tops are at t, t + h and t + 2h, so the caption of each
    // dialog underneath stays in view.
    EXPECT_EQ(second->BoundsRect().top() - first->BoundsRect().top(), SmallCaptionHeight());
    EXPECT_EQ(third->BoundsRect().top() - second->BoundsRect().top(), SmallCaptionHeight());
    // The steps go straight down; the left edge does not move.
    EXPECT_EQ(third->BoundsRect().left(), first->BoundsRect().left());
    // Dialogs of another class do not count.
    TVarConfirmForm editor_dialog(nullptr, nullptr);
    EXPECT_EQ(editor_dialog.Position(), vcl::TPosition::poScreenCenter);
  }
  // The three dialogs ended with the block above, so this one is again the first of its class and
  // is centred. Closed dialogs must not go on counting.
  std::unique_ptr<TzkRepoManagerForm> alone(NewDialog());
  EXPECT_EQ(alone->Position(), vcl::TPosition::poScreenCenter);
}

TEST_F(ManagerDialogTest, StyleButtonSetsTheManagersPreviewStyle) {
  struct Case {
    const char* what;
    vcl::TFormStyle before;
    bool choose_inside;
    bool accept;
    bool shown_inside;
    vcl::TFormStyle expected;
  };
  // The form has two choices for three styles: stay-on-top is shown as "inside", though accepting
  // it then stores fsMDIChild. The cancelled case picks the other choice first, to show that the
  // pick alone changes nothing.
  const Case cases[] = {
      {"normal to inside", vcl::TFormStyle::fsNormal, true, true, false, vcl::TFormStyle::fsMDIChild},
      {"inside to normal", vcl::TFormStyle::fsMDIChild, false, true, true, vcl::TFormStyle::fsNormal},
      {"stay on top shows inside", vcl::TFormStyle::fsStayOnTop, true, true, true, vcl::TFormStyle::fsMDIChild},
      {"cancelled", vcl::TFormStyle::fsNormal, true, false, false, vcl::TFormStyle::fsNormal},
  };
  // One dialog serves all cases, so it has to read the manager's style anew at every click.
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  for (const Case& c : cases) {
    manager_->PreviewFormStyle = c.before;
    bool shown_inside = false;
    auto responder = Respond([&](vcl::TForm& form) {
      auto& style_form = dynamic_cast<TRepoManagerFormStyleForm&>(form);
      EXPECT_EQ(style_form.windowTitle(), QStringLiteral("Стиль окна просмотра"));
      EXPECT_EQ(style_form.RBSTD->text(), QStringLiteral("Стандартное окно"));
      EXPECT_EQ(style_form.RBMDI->text(), QStringLiteral("Внутри главного окна приложения"));
      EXPECT_EQ(style_form.BitBtnOk->text(), QStringLiteral("Принять"));
      EXPECT_EQ(style_form.BitBtnCancel->text(), QStringLiteral("Отмена"));
      // The two differ when exactly one of them is checked.
      EXPECT_NE(style_form.RBSTD->isChecked(), style_form.RBMDI->isChecked());
      // Noted before the test makes its own choice below, so it is the state the form opened with.
      shown_inside = style_form.RBMDI->isChecked();
      (c.choose_inside ? style_form.RBMDI : style_form.RBSTD)->setChecked(true);
      (c.accept ? style_form.BitBtnOk : style_form.BitBtnCancel)->click();
    });
    // The style form runs inside this click, so the responder has finished and its notes can be
    // read on the next line.
    dialog->BtnStyle->click();
    EXPECT_EQ(shown_inside, c.shown_inside) << c.what;
    EXPECT_EQ(manager_->PreviewFormStyle, c.expected) << c.what;
  }
}

TEST_F(ManagerDialogTest, ScreenshotWithAStoreNode) {
  std::unique_ptr<TzkRepoManagerForm> dialog(NewDialog());
  dialog->AddVariantNode(kDefaultVariant, 0, kVariantOnDisk);
  QTreeWidgetItem* stored = dialog->AddVariantNode(QStringLiteral("Квартал (база)"), 6, kVariantInStore);
  dialog->AddVariantNode(QStringLiteral("Итоги"), 7, kVariantOnDisk);
  // The store node is selected, so the picture shows underlining and selection on the same row.
  dialog->Select(stored);
  dialog->show();
  // Waiting for exposure gives the window time to be laid out before it is drawn into the image.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  const QImage image = dialog->grab().toImage();
  EXPECT_TRUE(image.save(tabulon::testing::ScreenshotPath("report_manager_dialog.png")));
  // The tree shows its nodes: ink in its rows.
  const QRect tree = dialog->EditCurrentVariant->geometry();
  // The limit is low on purpose: it tells drawn rows from a blank tree and does not depend on the
  // font or exact rendering.
  EXPECT_GT(tabulon::testing::InkPixels(image, tree), 50);
}

}  // namespace
}  // namespace tabulon::reports::testing
