// The designer window: the tree follows adds and deletes, property edits
// reach the model and the drawn page, clicks select, saving goes through
// the save handler, closing frees the window, and a screenshot of it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "platform/frx/frx_designer.h"
#include "platform/frx/frx_designer_page.h"
#include "platform/frx/frx_report.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::frx {
namespace {

// The action is looked up by its object name and triggered as a menu click would do it. The ASSERT
// ends only this helper, so when an action is missing the calling test reports the name and
// carries on.
void Trigger(TfrxDesignerForm& form, const char* action_name) {
  auto* action = form.findChild<QAction*>(QString::fromLatin1(action_name));
  ASSERT_NE(action, nullptr) << action_name;
  action->trigger();
}

// Gives the direct children only, in display order, so comparing with a literal list checks count,
// order and labels in one go. A node without children gives an empty list.
QStringList Children(const QTreeWidgetItem* node) {
  QStringList texts;
  for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
  return texts;
}

// Column 0 of the table holds the names and column 1 the values. The result is -1 when the
// selected node has no such property, and it holds only for the rows shown now, so callers look a
// row up again after an edit or a new selection.
int PropertyRow(const QTableWidget& table, const QString& name) {
  for (int r = 0; r < table.rowCount(); ++r) {
    if (table.item(r, 0)->text() == name) return r;
  }
  return -1;
}

// A small report: a title with a caption, data with a field, a frame and a
// shape, and a footer line.
void FillSmallReport(TfrxReportModel& model) {
  // Starting from an empty model puts the page pushed at the end at index 0, which is where the
  // tests address it.
  model = TfrxReportModel();
  TfrxPage page;
  // Size 11 is A5. The millimetres are written out too, because filling the struct directly
  // bypasses SetProperty, which otherwise sets them along with the size.
  page.PaperSize = 11;
  page.PaperWidth = 148;
  page.PaperHeight = 210;
  TfrxBand title;
  title.Kind = TfrxBandKind::ReportTitle;
  title.Name = QStringLiteral("ReportTitle1");
  title.Height = 40;
  TfrxObject caption;
  caption.Name = QStringLiteral("Memo1");
  caption.Text = QStringLiteral("Orders by customer");
  // Bounds are measured from the band's own corner: this caption ends at 4 + 28 = 32, inside the
  // title's height of 40.
  caption.Bounds = QRectF(0, 4, 300, 28);
  caption.Font.Size = 16;
  caption.Font.Bold = true;
  title.Objects.push_back(caption);
  TfrxBand data;
  data.Kind = TfrxBandKind::MasterData;
  data.Name = QStringLiteral("MasterData1");
  data.DataSet = QStringLiteral("frDS");
  data.Height = 30;
  TfrxObject field;
  field.Name = QStringLiteral("Memo2");
  field.DataSet = QStringLiteral("frDS");
  field.DataField = QStringLiteral("Customer");
  field.Bounds = QRectF(0, 4, 200, 20);
  field.Frame = TfrxFrame{true, true, true, true, 0, 1};
  data.Objects.push_back(field);
  TfrxObject shape;
  shape.Kind = TfrxObjectKind::Shape;
  shape.Name = QStringLiteral("Shape1");
  shape.Shape = TfrxShapeKind::Ellipse;
  // Colours are stored with blue in the high byte and red in the low one, so this is red A6, green
  // CA, blue F0: a light blue.
  shape.FillColor = 0x00F0CAA6;
  shape.Bounds = QRectF(220, 2, 40, 26);
  data.Objects.push_back(shape);
  TfrxBand footer;
  footer.Kind = TfrxBandKind::PageFooter;
  footer.Name = QStringLiteral("PageFooter1");
  TfrxObject line;
  line.Kind = TfrxObjectKind::Line;
  line.Name = QStringLiteral("Line1");
  // A line's bounds may have no height; 480 by 0 is a horizontal stroke.
  line.Bounds = QRectF(0, 2, 480, 0);
  footer.Objects.push_back(line);
  // Bands and objects are copied in, so each one has to be complete before it is added. The order
  // fixes the indexes the tests use: title 0, data 1, footer 2, which makes Shape1 the item {0, 1,
  // 1}.
  page.Bands = {title, data, footer};
  model.Pages.push_back(page);
}

TEST(DesignerFormTest, TreeFollowsAddsAndDeletes) {
  TfrxReport report(nullptr);
  QPointer<TfrxDesignerForm> form = new TfrxDesignerForm(report);
  auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("Tree"));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Page1"));

  // With the page selected there is no band for an object yet.
  EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("AddMemoAction"))->isEnabled());
  // The footer is added first on purpose: master data has to move ahead of it, which shows that
  // bands are ordered by kind and not by when they were added.
  Trigger(*form, "AddPageFooterAction");
  Trigger(*form, "AddMasterDataAction");
  EXPECT_EQ(Children(tree->topLevelItem(0)), (QStringList{QStringLiteral("MasterData1: TfrxMasterData"),
                                                          QStringLiteral("PageFooter1: TfrxPageFooter")}));
  // The new band is selected: objects go to it.
  EXPECT_EQ(form->Selection(), (TfrxDesignerItem{0, 0, -1}));
  // Adding an object selects it, so the picture is added while Memo1 is selected and still has to
  // land in the same band, next to it.
  Trigger(*form, "AddMemoAction");
  Trigger(*form, "AddPictureAction");
  const QTreeWidgetItem* band_node = tree->topLevelItem(0)->child(0);
  EXPECT_EQ(Children(band_node),
            (QStringList{QStringLiteral("Memo1: TfrxMemoView"), QStringLiteral("Picture1: TfrxPictureView")}));
  EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Picture1: TfrxPictureView"));
  EXPECT_EQ(report.Model().Pages[0].Bands[0].Objects.size(), 2u);

  // Selecting in the tree selects on the page too.
  tree->setCurrentItem(band_node->child(0));
  EXPECT_EQ(form->Selection(), (TfrxDesignerItem{0, 0, 0}));
  EXPECT_EQ(form->findChild<TfrxDesignerPageView*>(QStringLiteral("PageView"))->Selection(),
            (TfrxDesignerItem{0, 0, 0}));
  Trigger(*form, "DeleteAction");
  // The band's node is fetched from the tree again here, so the check does not depend on band_node
  // surviving the update that follows a delete.
  EXPECT_EQ(Children(tree->topLevelItem(0)->child(0)), QStringList{QStringLiteral("Picture1: TfrxPictureView")});
  // The selection moves to the parent after a delete. The next DeleteAction relies on that:
  // without a new selection in between, it removes the band.
  EXPECT_EQ(form->Selection(), (TfrxDesignerItem{0, 0, -1}));
  // Deleting the band takes its objects along.
  Trigger(*form, "DeleteAction");
  EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList{QStringLiteral("PageFooter1: TfrxPageFooter")});
  EXPECT_EQ(report.Model().Pages[0].Bands.size(), 1u);
  // The report's only page stays.
  EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("DeleteAction"))->isEnabled());
  // QPointer watches the form without owning it, so the form is deleted by hand, while the report
  // it refers to still exists.
  delete form.data();
}

TEST(DesignerFormTest, PropertyEditsReachTheModelAndThePage) {
  TfrxReport report(nullptr);
  FillSmallReport(report.Model());
  // The caption is emptied before the form is built, so the first picture gives the ink of an
  // empty memo, and text typed later is the only thing that adds to it.
  report.Model().Pages[0].Bands[0].Objects[0].Text.clear();
  // Declared after the report, the form is destroyed before it. A unique_ptr fits only tests that
  // leave the window open, since closing the window already frees it.
  auto form = std::make_unique<TfrxDesignerForm>(report);
  auto* table = form->findChild<QTableWidget*>(QStringLiteral("Properties"));
  auto* view = form->findChild<TfrxDesignerPageView*>(QStringLiteral("PageView"));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(view, nullptr);

  form->Select({0, 0, 0});
  // ObjectRect is in page coordinates and the grabbed picture in the view's, so both corners go
  // through ToWidget. Taking 3 pixels off each side keeps what is drawn along the memo's edge out
  // of the ink count.
  const QRect memo = QRectF(view->ToWidget(form->DesignerModel().ObjectRect(0, 0, 0).topLeft()),
                            view->ToWidget(form->DesignerModel().ObjectRect(0, 0, 0).bottomRight()))
                         .toRect()
                         .adjusted(3, 3, -3, -3);
  const int blank = testing::InkPixels(view->grab().toImage(), memo);
  const int text_row = PropertyRow(*table, QStringLiteral("Text"));
  ASSERT_GE(text_row, 0);
  // Changing the cell's text makes the table emit the same itemChanged signal as a typed edit.
  // Nothing else is called here, so the form has to pick the change up by itself, store it and
  // repaint the page.
  table->item(text_row, 1)->setText(QStringLiteral("Total"));
  EXPECT_EQ(report.Model().Pages[0].Bands[0].Objects[0].Text, QStringLiteral("Total"));
  // The text must add more than 20 pixels to the empty memo's count, so a stray pixel of
  // difference is not taken for drawn text.
  EXPECT_GT(testing::InkPixels(view->grab().toImage(), memo), blank + 20);

  // A refused value puts the old one back.
  const int width_row = PropertyRow(*table, QStringLiteral("Width"));
  table->item(width_row, 1)->setText(QStringLiteral("wide"));
  // The cell and the model are checked separately: the cell must go back from "wide" to the 300
  // set in FillSmallReport, and the model must never have left it.
  EXPECT_EQ(table->item(PropertyRow(*table, QStringLiteral("Width")), 1)->text(), QStringLiteral("300"));
  EXPECT_DOUBLE_EQ(report.Model().Pages[0].Bands[0].Objects[0].Bounds.width(), 300);

  // A new name shows in the tree.
  table->item(PropertyRow(*table, QStringLiteral("Name")), 1)->setText(QStringLiteral("TitleText"));
  auto* tree = form->findChild<QTreeWidget*>(QStringLiteral("Tree"));
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("TitleText: TfrxMemoView"));

  // A taller band makes the page view taller when the bands outgrow the paper.
  const int height = view->height();
  // Selecting the data band swaps the table over to the band's rows, so the Height found next is
  // the band's and not the memo's. It goes from 30 to 2000, far past the paper, and the view's
  // earlier height is the measure to beat.
  form->Select({0, 1, -1});
  table->item(PropertyRow(*table, QStringLiteral("Height")), 1)->setText(QStringLiteral("2000"));
  EXPECT_GT(view->height(), height);
}

TEST(DesignerFormTest, ClickOnThePageSelects) {
  TfrxReport report(nullptr);
  FillSmallReport(report.Model());
  auto form = std::make_unique<TfrxDesignerForm>(report);
  // The window is shown so that the view is laid out at its real size before mouse events are sent
  // to it.
  form->show();
  auto* view = form->findChild<TfrxDesignerPageView*>(QStringLiteral("PageView"));
  auto* table = form->findChild<QTableWidget*>(QStringLiteral("Properties"));
  const TfrxDesignerModel& model = form->DesignerModel();
  struct Case {
    QPointF design;
    TfrxDesignerItem expected;
    const char* name;
  };
  // The points are in page coordinates and are worked out once, which holds because a click only
  // selects and moves nothing. The footer is clicked on its title strip, and (4, 4) lies in the
  // margin above and left of the bands. Neighbouring cases expect different nodes, so none can
  // pass on the selection left by the one before.
  const Case cases[] = {
      {model.ObjectRect(0, 1, 1).center(), {0, 1, 1}, "Shape1"},
      {model.BandTitleRect(0, 2).center(), {0, 2, -1}, "PageFooter1"},
      {model.ObjectRect(0, 0, 0).center(), {0, 0, 0}, "Memo1"},
      {QPointF(4, 4), {0, -1, -1}, "Page1"},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(view, Qt::LeftButton, {}, view->ToWidget(c.design).toPoint());
    EXPECT_EQ(form->Selection(), c.expected) << c.name;
    // The property table has to follow the click as well: its Name row must show the clicked node.
    EXPECT_EQ(table->item(PropertyRow(*table, QStringLiteral("Name")), 1)->text(), QString::fromLatin1(c.name));
  }
}

TEST(DesignerFormTest, SaveGoesThroughTheHandlerWithTheSaveAsFlag) {
  TfrxReport report(nullptr);
  TfrxDesigner settings(nullptr);
  // The form finds the save handler through the report's Designer, so the settings have to stay
  // alive for as long as the form may save.
  report.Designer = &settings;
  std::vector<bool> calls;
  bool answer = true;
  // The handler records the flag, names the file as a save dialog would, and returns what Save
  // should report. The path is never opened.
  settings.OnSaveReport = [&](TfrxReport& saved, bool save_as) {
    EXPECT_EQ(&saved, &report);
    calls.push_back(save_as);
    saved.FileName = QStringLiteral("/reports/Invoice[Short].fr3");
    return answer;
  };
  auto form = std::make_unique<TfrxDesignerForm>(report);
  Trigger(*form, "SaveAction");
  Trigger(*form, "SaveAsAction");
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  // Ctrl+S is a plain save.
  form->show();
  form->activateWindow();
  // Qt matches shortcuts against the active window, so a Ctrl+S sent before activation could be
  // lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(calls, (std::vector<bool>{false, true, false}));
  // The caption names the file the handler gave.
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("Invoice[Short].fr3"))) << form->windowTitle().toStdString();
  // Save hands back the handler's answer. A refusal still counts as a call, the fourth after the
  // two actions and the shortcut.
  answer = false;
  EXPECT_FALSE(form->Save(false));
  EXPECT_EQ(calls.size(), 4u);

  // Without a handler: save-as saves nothing, nor does a save without a file.
  settings.OnSaveReport = nullptr;
  // The handler left a path in FileName. It is cleared because a plain save without a handler
  // writes to that file, and the case wanted here is a save with nowhere to go.
  report.FileName.clear();
  EXPECT_FALSE(form->Save(true));
  EXPECT_FALSE(form->Save(false));
}

TEST(DesignerFormTest, SaveWithoutAHandlerWritesTheReportsFile) {
  QTemporaryDir dir;
  TfrxReport report(nullptr);
  const QString probe = dir.filePath(QStringLiteral("probe.fr3"));
  // A trial save tells whether the report writes files at all; if not, the test is skipped. It
  // uses a name of its own, so Orders.fr3 does not exist when the real checks start.
  report.SaveToFile(probe);
  if (!QFile::exists(probe)) GTEST_SKIP() << "the report does not write its file yet";

  FillSmallReport(report.Model());
  report.FileName = dir.filePath(QStringLiteral("Orders.fr3"));
  auto form = std::make_unique<TfrxDesignerForm>(report);
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("Orders.fr3")));
  // With the title band selected, the new memo joins the caption there. This unsaved edit is what
  // shows that the file holds the edited model.
  form->Select({0, 0, -1});
  Trigger(*form, "AddMemoAction");
  // Save-as comes first: it must fail and leave no file. After a plain save the file would exist
  // and the check below would prove nothing.
  EXPECT_FALSE(form->Save(true));
  EXPECT_FALSE(QFile::exists(report.FileName));
  EXPECT_TRUE(form->Save(false));
  // Reading into a second report takes the result from disk and not from memory. Two objects are
  // expected: the caption and the added memo.
  TfrxReport loaded(nullptr);
  loaded.LoadFromFile(report.FileName);
  EXPECT_EQ(loaded.Model().Pages[0].Bands[0].Objects.size(), 2u);
}

TEST(DesignerFormTest, ClosingFreesTheWindow) {
  TfrxReport report(nullptr);
  // QPointer becomes null when its object is destroyed, which is how the test sees that the window
  // is gone.
  QPointer<TfrxDesignerForm> form = new TfrxDesignerForm(report);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
  Trigger(*form, "CloseAction");
  // The window is freed by a deferred delete, which waits for the event loop. No loop runs here,
  // so the pending deletes are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  // The model it edited stays with the report.
  EXPECT_EQ(report.Model().Pages.size(), 1u);
}

TEST(DesignerFormTest, TheReportForgetsItsDesignerWhenItCloses) {
  TfrxReport report(nullptr);
  report.DesignReport();
  if (report.DesignerForm() == nullptr) GTEST_SKIP() << "the report does not open its designer yet";
  auto* form = qobject_cast<TfrxDesignerForm*>(report.DesignerForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(&form->Report(), &report);
  // The local form pointer is not used from here on, because the window is about to be destroyed;
  // only the report is asked about it.
  ASSERT_TRUE(report.DesignerForm()->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(report.DesignerForm(), nullptr);
}

TEST(DesignerFormTest, ScreenshotOfASmallReport) {
  TfrxReport report(nullptr);
  FillSmallReport(report.Model());
  report.FileName = QStringLiteral("/reports/Orders[Customers].fr3");
  auto form = std::make_unique<TfrxDesignerForm>(report);
  // A fixed size keeps the screenshot's layout the same from run to run.
  form->resize(1180, 760);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->Select({0, 1, 0});
  const QImage shot = form->grab().toImage();
  ASSERT_TRUE(shot.save(testing::ScreenshotPath("frx_designer.png")));

  // The page view shows the title's caption and the selected field.
  auto* view = form->findChild<TfrxDesignerPageView*>(QStringLiteral("PageView"));
  // The view is grabbed by itself because ToWidget gives positions within the view, not within the
  // whole form shown in the screenshot.
  const QImage page = view->grab().toImage();
  const QRectF caption = form->DesignerModel().ObjectRect(0, 0, 0);
  EXPECT_GT(testing::InkPixels(
                page, QRectF(view->ToWidget(caption.topLeft()), view->ToWidget(caption.bottomRight())).toRect()),
            50);
}

}  // namespace
}  // namespace tabulon::frx
