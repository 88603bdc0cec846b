// The tool window's control actions on a host form: each control changes
// exactly the selected elements it applies to; alignment buttons; band
// type refusals; select all; showing disabled elements; zoom; the shape
// editor through the modal seam.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "platform/vcl/color_boxes.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "reports/editor/forms/edit_shape_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/designer/panel_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using ::testing::ElementsAre;
using testing::PanelHost;
using vcl::TCustomControl;

// Drives the report designer's tool panel as a user would and checks what happens to the elements
// of a host form. A typical test builds a PanelHost, selects elements through it, operates a panel
// control or menu item, and then reads the elements or the panel back. The order of selection
// matters to several actions, so the lists passed to Select are not interchangeable. Actions that
// open a modal window need a scoped responder created beforehand, because the click returns only
// once that window is closed. Hosts are built anew for each test or table case, so no change
// carries over.
QString U(const char* text) { return QString::fromUtf8(text); }

// Collects the texts of the message boxes shown while it lives.
class MessageLog {
 public:
  // Ends each modal dialog with result 1, whatever its kind, but records text only from message
  // boxes. The texts keep the order in which the boxes appeared.
  MessageLog()
      : responder_([this](QDialog& d) {
          if (auto* box = dynamic_cast<services::TMessageForm*>(&d)) texts.append(box->Labmess()->text());
          d.done(1);
        }) {}
  // Declared before responder_, so it is constructed before the handler that writes to it and
  // destroyed after it.
  QStringList texts;

 private:
  services::ScopedModalResponder responder_;
};

// Compares the whole host before and after one action, so it catches both a selected element that
// was missed and an unselected one that was touched.
TEST(PanelActionsTest, EachControlChangesExactlyTheElementsItAppliesTo) {
  struct Case {
    const char* name;
    // Plain function pointers are enough because the lambdas in the table capture nothing; the
    // host and the panel come in as arguments.
    std::vector<TCustomControl*> (*pick)(testing::VariantHost&);
    void (*act)(TQREditPanelForm&);
    std::vector<const char*> changed;
  };
  using H = testing::VariantHost;
  using P = TQREditPanelForm;
  // A name that is selected but absent from the changed list must stay untouched: in the first
  // case Label1 and DBText1 are selected and only Label1 may change. The last case goes the other
  // way. Only the barcode is selected, yet the elements listed with it count as changed too, since
  // sending one to the back shifts the places of the others.
  const Case cases[] = {
      {"content box, label first",
       [](H& x) -> std::vector<TCustomControl*> {
         // The same two elements as in the next case, in the other order: the element selected
         // first decides which of them takes the typed text.
         return {x.label, x.db_text};
       },
       [](P& p) { p.EditCaption->setText(QStringLiteral("Новый")); },
       {"Label1"}},
      {"content box, data text first",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.db_text, x.label};
       },
       [](P& p) { p.EditCaption->setText(QStringLiteral("FIELD")); },
       {"DBText1"}},
      {"left of a band and a label",
       [](H& x) -> std::vector<TCustomControl*> {
         // Position applies to bands and to printed elements alike, so a mixed selection moves as
         // one.
         return {x.footer, x.label};
       },
       [](P& p) { p.EditLeft->setValue(77); },
       {"GroupFooter1", "Label1"}},
      {"width",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.shape, x.image};
       },
       [](P& p) { p.EditWidth->setValue(99); },
       {"Shape1", "Image1"}},
      {"enabled",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.detail};
       },
       [](P& p) { p.EditEnabled->setChecked(false); },
       {"Label1", "Detail1"}},
      {"frame left on element, band and report",
       [](H& x) -> std::vector<TCustomControl*> {
         // The report itself can be part of the selection; it shows up in the snapshot under its
         // name, Invoice.
         return {x.shape, x.detail, x.report};
       },
       [](P& p) { p.BtnFrameLeft->click(); },
       {"Shape1", "Detail1", "Invoice"}},
      {"frame width",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.group};
       },
       [](P& p) { p.EditFrameWidth->setValue(5); },
       {"Label1", "Group1"}},
      {"frame style",
       [](H& x) -> std::vector<TCustomControl*> { return {x.barcode}; },
       [](P& p) { p.EditFrameStyle->setCurrentIndex(3); },
       {"Barcode1"}},
      {"bold on text, band and barcode",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.footer, x.barcode};
       },
       [](P& p) { p.BtnFontBold->click(); },
       {"Label1", "GroupFooter1", "Barcode1"}},
      {"font colour",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.rich, x.expr};
       },
       [](P& p) { p.EditFontColor->SetSelected(vcl::clRed); },
       {"Rich1", "Expr1"}},
      {"font size",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.sys_data};
       },
       [](P& p) {
         // setCurrentText does not emit the combo box's activation signal, so the handler is
         // called by hand on the next line.
         p.EditFontSize->setCurrentText(QStringLiteral("24"));
         p.EditFontSizeChange();
       },
       {"Label1", "SysData1"}},
      {"text alignment",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.rich};
       },
       [](P& p) { p.BtnAlignCenter->click(); },
       {"Label1", "Rich1"}},
      {"mask",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.db_text, x.expr};
       },
       [](P& p) { p.EditMask->setCurrentIndex(1); },
       {"DBText1", "Expr1"}},
      {"transparent",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.shape, x.image};
       },
       [](P& p) { p.BtnTransparent->click(); },
       {"Shape1", "Image1"}},
      {"word wrap",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.memo, x.label};
       },
       [](P& p) { p.BtnWordWrap->click(); },
       {"Memo1", "Label1"}},
      {"autosize off on label and image",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.image, x.label};
       },
       [](P& p) { p.BtnAutosize->click(); },
       {"Image1", "Label1"}},
      {"stretch",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.db_image, x.rich, x.memo, x.image};
       },
       [](P& p) { p.BtnAutoStretch->click(); },
       {"DBImage1", "Rich1", "Memo1", "Image1"}},
      {"image centre",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.image, x.db_image};
       },
       [](P& p) { p.BtnImageCenter->click(); },
       {"Image1", "DBImage1"}},
      {"colour",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.label, x.detail, x.barcode};
       },
       [](P& p) { p.EditColor->SetSelected(vcl::clLime); },
       {"Label1", "Detail1", "Barcode1"}},
      {"brush style of shape and label",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.shape, x.label};
       },
       [](P& p) { p.EditBrushStyle->setCurrentIndex(6); },
       {"Shape1", "Label1"}},
      {"brush colour",
       [](H& x) -> std::vector<TCustomControl*> {
         // The report has a brush of its own, so the colour reaches it along with the shape.
         return {x.report, x.shape};
       },
       [](P& p) { p.EditBrushColor->SetSelected(vcl::clNavy); },
       {"Invoice", "Shape1"}},
      {"new page",
       [](H& x) -> std::vector<TCustomControl*> {
         return {x.detail, x.group};
       },
       [](P& p) { p.BtnForceNewPage->click(); },
       {"Detail1", "Group1"}},
      {"system data kind",
       [](H& x) -> std::vector<TCustomControl*> { return {x.sys_data}; },
       [](P& p) { p.EditSysDATA->setCurrentIndex(3); },
       {"SysData1"}},
      {"reset after print",
       [](H& x) -> std::vector<TCustomControl*> { return {x.expr}; },
       [](P& p) { p.BtnResetAfterPrint->click(); },
       {"Expr1"}},
      {"to the back",
       [](H& x) -> std::vector<TCustomControl*> { return {x.barcode}; },
       [](P& p) { p.BtnSendToBack->click(); },
       {"Barcode1", "Label1", "DBText1", "Expr1", "SysData1", "Memo1", "Rich1", "Image1", "DBImage1", "Shape1",
        "ShapeAH1"}},
  };
  for (const Case& c : cases) {
    PanelHost h;
    h.host.label->SetAutoSize(false);
    h.Select(c.pick(h.host));
    // Taken after Select, so anything the selection itself alters is not counted as a change made
    // by the action.
    const auto before = h.Snapshot();
    c.act(*h.panel);
    std::vector<QString> expected;
    for (const char* name : c.changed) expected.push_back(QString::fromLatin1(name));
    std::vector<QString> changed = h.ChangedSince(before);
    // Both lists are sorted because the order in which changes are reported does not matter here,
    // only which elements they name.
    std::sort(expected.begin(), expected.end());
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, expected) << c.name;
  }
}

// Complements the table above, which shows only that an element changed: here the resulting values
// are checked.
TEST(PanelActionsTest, ValuesApplied) {
  PanelHost h;
  testing::VariantHost& x = h.host;
  h.Select({x.label, x.db_text});
  h.panel->EditCaption->setText(QStringLiteral("Итого"));
  EXPECT_EQ(x.label->Caption(), QStringLiteral("Итого"));
  // The data text was selected too, but the label came first, so the typed text must not end up as
  // a field name.
  EXPECT_EQ(x.db_text->DataField(), QString());
  h.Select({x.footer});
  // The position in the list is taken as the ordinal of the band type, so the order of the items
  // must match the enumeration.
  h.panel->EditBandType->setCurrentIndex(4);
  EXPECT_EQ(x.footer->BandType(), report::TQRBandType::rbSummary);
  // The eleventh item sets ordinal 10.
  h.panel->EditBandType->setCurrentIndex(10);
  EXPECT_EQ(x.footer->BandType(), report::TQRBandType::rbWild);
  h.Select({x.sys_data});
  // The same rule holds for the system data kinds: position 6 stands for qrsDetailNo.
  h.panel->EditSysDATA->setCurrentIndex(6);
  EXPECT_EQ(x.sys_data->Data(), report::TQRSysDataType::qrsDetailNo);
  h.Select({x.shape, x.label});
  // One choice is written to two different places: the Brush of the shape and the BrushStyle
  // property of the label.
  h.panel->EditBrushStyle->setCurrentIndex(7);
  EXPECT_EQ(x.shape->Brush().Style, report::TBrushStyle::bsDiagCross);
  EXPECT_EQ(x.label->BrushStyle(), report::TBrushStyle::bsDiagCross);
  h.Select({x.label});
  // Going right and then back left makes sure that each button sets its own alignment; a label
  // that started out left-aligned would pass the second check alone.
  h.panel->BtnAlignRight->click();
  EXPECT_EQ(x.label->Alignment(), report::TAlignment::taRightJustify);
  h.panel->BtnAlignLeft->click();
  EXPECT_EQ(x.label->Alignment(), report::TAlignment::taLeftJustify);
}

// Each image click moves its value by one, but not in the same direction: left and top go down,
// width and height go up. The bounds 10, 20, 30, 40 thus become 9, 19, 31, 41.
TEST(PanelActionsTest, PositionImagesAndReversedSteps) {
  PanelHost h;
  h.host.label->SetBounds(10, 20, 30, 40);
  h.Select({h.host.label});
  h.panel->ImageLeft->click();
  h.panel->ImageTop->click();
  h.panel->ImageWidth->click();
  h.panel->ImageHeight->click();
  EXPECT_EQ(h.host.label->BoundsRect(), QRect(9, 19, 31, 41));
  // The up arrow of the top box lowers the top.
  h.panel->EditTop->stepUp();
  // The left box steps the usual way, so its up arrow takes the left from 9 back to 10, while the
  // top goes from 19 to 18.
  h.panel->EditLeft->stepUp();
  EXPECT_EQ(h.host.label->Top(), 18);
  EXPECT_EQ(h.host.label->Left(), 10);
}

TEST(PanelActionsTest, FontSizeThatIsNoNumberKeepsTheSize) {
  PanelHost h;
  vcl::TFont font = h.host.label->Font();
  // A known starting size, so the last check can tell a kept size from one that was reset.
  font.font.setPointSize(10);
  h.host.label->SetFont(font);
  h.Select({h.host.label});
  QStringList errors;
  // The sink receives the error message instead of the user. The earlier sink is kept and put back
  // below, because the lambda refers to a local list that ends with the test.
  const auto previous = vcl::SetExceptionSink([&](const QString& message) { errors.append(message); });
  h.panel->EditFontSize->setCurrentText(QStringLiteral("1x"));
  // Emitted by hand, as setting the text from code does not count as the user's entry and would
  // not reach the handler.
  emit h.panel->EditFontSize->textActivated(QStringLiteral("1x"));
  vcl::SetExceptionSink(previous);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(vcl::FontPointSize(h.host.label->Font().font), 10);
}

// A refusal concerns a single band: the loop over the selection goes on, and the bands that may
// change still do.
TEST(PanelActionsTest, BandTypeRefusalsLeaveOnlyTheirBand) {
  struct Case {
    int position;
    std::vector<const char*> messages;
    report::TQRBandType group, footer, detail;
  };
  const char* not_group = "Нельзя присвоить тип \"Группа\" панели не типа \"Группа\"!";
  // Position 5 asks for the group type. The group band already has it and stays silent, while
  // footer and detail refuse with one message each. Position 4 asks for the summary type: only the
  // group band refuses, and the other two become rbSummary.
  const Case cases[] = {
      {5,
       {not_group, not_group},
       report::TQRBandType::rbGroupHeader,
       report::TQRBandType::rbGroupFooter,
       report::TQRBandType::rbDetail},
      {4,
       {"Нельзя панели \"Группа\" присвоить другой тип!"},
       report::TQRBandType::rbGroupHeader,
       report::TQRBandType::rbSummary,
       report::TQRBandType::rbSummary},
  };
  for (const Case& c : cases) {
    PanelHost h;
    // The group stands between the other two, so in the second case the detail changes only if the
    // work continues after the refusal.
    h.Select({h.host.footer, h.host.group, h.host.detail});
    // Has to be alive before the type is changed, as the message boxes open during that call.
    MessageLog log;
    h.panel->EditBandType->setCurrentIndex(c.position);
    QStringList expected;
    for (const char* m : c.messages) expected.append(U(m));
    EXPECT_EQ(log.texts, expected) << c.position;
    EXPECT_EQ(h.host.group->BandType(), c.group) << c.position;
    EXPECT_EQ(h.host.footer->BandType(), c.footer) << c.position;
    EXPECT_EQ(h.host.detail->BandType(), c.detail) << c.position;
  }
}

// The elements are selected in the order 10, 50, 30, which differs from their order on the band,
// so sorting by position would give another result.
TEST(PanelActionsTest, AlignmentButtonsUseSelectionOrder) {
  PanelHost h;
  testing::VariantHost& x = h.host;
  x.label->SetLeft(10);
  x.db_text->SetLeft(50);
  x.expr->SetLeft(30);
  h.Select({x.label, x.db_text, x.expr});
  h.panel->BtnAlHorSpace->click();
  // Spacing keeps the first and the last selected element and spreads the rest between them: with
  // 10 and 30 at the ends, the middle one moves from 50 to 20.
  EXPECT_EQ(x.db_text->Left(), 20);
  EXPECT_EQ(x.label->Left(), 10);
  EXPECT_EQ(x.expr->Left(), 30);
  h.panel->BtnAlTop->click();
  // The label was selected first and serves as the reference for the top edge.
  EXPECT_EQ(x.expr->Top(), x.label->Top());
}

TEST(PanelActionsTest, WindowCentreButtonsCentreALoneElement) {
  PanelHost h;
  // Gives the band round numbers to centre in. The label's position is relative to the band, so
  // the band's own top of 80 must not enter the result.
  h.host.detail->SetBounds(0, 80, 600, 300);
  h.host.label->SetBounds(7, 9, 100, 20);
  h.Select({h.host.label});
  h.panel->BtnAlHORWIndCENTER->click();
  h.panel->btnAlVertWindCenter->click();
  // Half of the free space on each axis: (600 - 100) / 2 = 250 and (300 - 20) / 2 = 140. The size
  // stays as it was.
  EXPECT_EQ(h.host.label->BoundsRect(), QRect(250, 140, 100, 20));
}

TEST(PanelSelectAllTest, FromNothingAllBandsFromAnElementItsNeighbours) {
  PanelHost h;
  testing::VariantHost& x = h.host;
  // With nothing selected, the command takes the bands and no printed elements.
  h.Select({});
  h.panel->N19->Click();
  EXPECT_THAT(h.designer->FSelectedList.List(), ElementsAre(static_cast<TCustomControl*>(x.group), x.footer, x.detail));

  // A hidden element must not enter the selection, where the user could change it without seeing
  // it.
  x.memo->hide();
  h.Select({x.shape});
  h.panel->N19->Click();
  // The element already selected stays at the front, which matters because other actions treat the
  // first one as the reference. Its neighbours follow in the order of the band's Printables.
  std::vector<TCustomControl*> expected = {x.shape};
  for (TCustomControl* e : x.detail->Printables()) {
    if (e != x.shape && e != x.memo) expected.push_back(e);
  }
  EXPECT_EQ(h.designer->FSelectedList.List(), expected);

  // From the report and a band: the bands, then the band's elements; the
  // report leaves the selection and nothing enters twice.
  h.Select({x.report, x.footer});
  h.panel->N19->Click();
  const std::vector<TCustomControl*>& list = h.designer->FSelectedList.List();
  EXPECT_EQ(std::count(list.begin(), list.end(), x.report), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), x.footer), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), x.label), 0);
  // Three entries are just enough for the host's three bands. The footer adds no elements of its
  // own, and those of the unselected detail band, such as the label, stay out.
  EXPECT_EQ(list.size(), 3U);
}

TEST(PanelShowDisabledTest, MenuItemActsAsTheToolButton) {
  PanelHost h;
  testing::VariantHost& x = h.host;
  x.label->SetEnabled(false);
  x.footer->SetEnabled(false);
  // The button starts in the down position, which shows disabled elements, so a single click is
  // enough to hide them.
  h.panel->EditHideDisabled->click();  // up: hide
  EXPECT_TRUE(x.label->isHidden());
  // Only printed elements are hidden: the footer is disabled as well but, being a band, stays in
  // view.
  EXPECT_FALSE(x.footer->isHidden());
  EXPECT_FALSE(x.db_text->isHidden());
  // The menu item's check mark follows the button even when the button was the one clicked.
  EXPECT_FALSE(h.panel->NShowEnabled->isChecked());
  h.panel->NShowEnabled->Click();  // shows again, button down
  EXPECT_FALSE(x.label->isHidden());
  EXPECT_TRUE(h.panel->EditHideDisabled->isChecked());
  EXPECT_TRUE(h.panel->NShowEnabled->isChecked());
  // A second use of the item hides again, so it toggles the shared state in both directions rather
  // than only switching it on.
  h.panel->NShowEnabled->Click();
  EXPECT_TRUE(x.label->isHidden());
  EXPECT_FALSE(h.panel->EditHideDisabled->isChecked());
}

// The step is added, not multiplied: 100 goes to 110, and two steps out give exactly 90, where a
// factor of ten percent would give 89.1.
TEST(PanelZoomTest, ByTenPercentPoints) {
  PanelHost h;
  h.host.report->SetZoom(100);
  h.panel->BtnZoomIn->click();
  EXPECT_EQ(h.host.report->Zoom(), 110);
  h.panel->N21->Click();
  h.panel->N21->Click();
  EXPECT_EQ(h.host.report->Zoom(), 90);
}

// The editor changes a shape of its own, SeeImage, and the element on the report is written only
// after OK.
TEST(PanelEditorsTest, ShapeEditorTakesItsValuesBackOnlyOnOk) {
  for (const bool ok : {true, false}) {
    PanelHost h;
    h.host.shape->SetShape(report::TQRShapeType::qrsRectangle);
    h.Select({h.host.shape});
    services::ScopedModalFormResponder responder([ok](vcl::TForm& form) {
      auto& editor = dynamic_cast<TEditShapeForm&>(form);
      // Checked before the change, as proof that the editor starts from the element's current
      // shape.
      EXPECT_EQ(editor.SeeImage->Shape(), report::TQRShapeType::qrsRectangle);
      editor.SeeImage->SetShape(report::TQRShapeType::qrsCircle);
      (ok ? editor.BitBtnOk : editor.BitBtnCancel)->click();
    });
    h.panel->BtnDopParams->click();
    EXPECT_EQ(h.host.shape->Shape(), ok ? report::TQRShapeType::qrsCircle : report::TQRShapeType::qrsRectangle);
  }
}

}  // namespace
}  // namespace tabulon::reports

namespace tabulon::reports {
namespace {

using testing::PanelHost;

// Decodes the literal as UTF-8, which the Cyrillic dialog titles and filters below rely on.
QString Text(const char* text) { return QString::fromUtf8(text); }

// The table pairs menu items and buttons through member pointers, since the panel they belong to
// is created anew for each case.
TEST(PanelMenuTest, ItemsClickTheirButtons) {
  struct Case {
    vcl::TMenuItem* TQREditPanelForm::*item;
    QToolButton* TQREditPanelForm::*button;
  };
  const Case cases[] = {
      {&TQREditPanelForm::N5, &TQREditPanelForm::BtnCancel},   {&TQREditPanelForm::N6, &TQREditPanelForm::BtnParam},
      {&TQREditPanelForm::N14, &TQREditPanelForm::BtnSeeAll},  {&TQREditPanelForm::N11, &TQREditPanelForm::BtnZoomIn},
      {&TQREditPanelForm::N21, &TQREditPanelForm::btnZoomOut}, {&TQREditPanelForm::NMinus, &TQREditPanelForm::BtnMinus},
  };
  for (const Case& c : cases) {
    PanelHost h;
    // The added label is the whole selection, so a button that acts on the selected elements works
    // on it and not on the host's own ones.
    h.Select({h.host.Add<report::TQRLabel>(QStringLiteral("New_TQRLabel1"), h.host.detail)});
    int clicks = 0;
    // Counting the button's signal shows that the item goes through the button instead of calling
    // its action directly. A disabled button ignores click(), so a count of 1 also means that the
    // button was enabled.
    QObject::connect(h.panel->*c.button, &QToolButton::clicked, [&clicks] { ++clicks; });
    (h.panel->*c.item)->Click();
    EXPECT_EQ(clicks, 1) << qPrintable((h.panel->*c.item)->Caption());
  }
}

// The label and the expression carry the same text on purpose, so moving the selection between
// them gives the box nothing new to show.
TEST(PanelButtonsContentTest, ContentBoxWrittenOnlyWhenItsTextDiffers) {
  PanelHost h;
  h.host.label->SetCaption(QStringLiteral("Итого"));
  h.host.expr->SetExpression(QStringLiteral("Итого"));
  int writes = 0;
  QObject::connect(h.panel->EditCaption, &QLineEdit::textChanged, [&writes] { ++writes; });
  h.Select({h.host.label});
  EXPECT_EQ(writes, 1);
  // The signal count alone would miss a rewrite with equal text, as QLineEdit reports only real
  // changes. setText would however move the cursor to the end, so a cursor still at 2 proves that
  // the box was left alone.
  h.panel->EditCaption->setCursorPosition(2);
  h.Select({h.host.expr});
  h.Select({h.host.label, h.host.expr});
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(h.panel->EditCaption->cursorPosition(), 2);
}

TEST(PanelEditorsTest, FileDialogsPutTheChosenFileIntoTheContent) {
  QTemporaryDir dir;
  const QString text_file = dir.filePath(QStringLiteral("memo.txt"));
  {
    QFile file(text_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is opened without text translation, so the bytes are written as they stand. Reading
    // them must strip the carriage returns and must not turn the final line break into a third,
    // empty line.
    file.write("one\r\ntwo\r\n");
  }
  const QString picture_file = dir.filePath(QStringLiteral("logo.png"));
  // An uneven size of 3 by 2 makes the loaded picture easy to recognise and would reveal swapped
  // dimensions.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(picture_file));

  PanelHost h;
  QStringList titles;
  QString chosen;
  // One responder serves both dialogs. It reads the chosen path by reference, so the variable must
  // be set before each click.
  services::ScopedModalResponder responder([&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    // Title, filters and default suffix are joined with bars so that one string comparison covers
    // all three.
    titles.append(dialog.windowTitle() + QLatin1Char('|') + dialog.nameFilters().join(QLatin1Char(';')) +
                  QLatin1Char('|') + dialog.defaultSuffix());
    dialog.selectFile(chosen);
    d.accept();
  });

  chosen = text_file;
  h.Select({h.host.memo});
  h.panel->BtnEditCaption->click();
  // The path is stored as the element's LINES parameter, while the file's contents go into the
  // memo. The content box shows the path, not the text.
  EXPECT_EQ(h.host.editor->GetDopParam(h.host.memo, QStringLiteral("LINES")), text_file);
  EXPECT_EQ(h.host.memo->Lines(), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_EQ(h.panel->EditCaption->text(), text_file);

  chosen = picture_file;
  h.Select({h.host.image});
  h.panel->BtnDopParams->click();
  EXPECT_EQ(h.host.editor->GetDopParam(h.host.image, QStringLiteral("PICTURE")), picture_file);
  EXPECT_EQ(h.host.image->Picture().size(), QSize(3, 2));

  ASSERT_EQ(titles.size(), 2);
  // Nothing follows the last bar: the text dialog sets no default suffix.
  EXPECT_EQ(titles[0], Text("Текст должен лежать в файле:|Все (*);Текстовые файлы (*.txt);Rich Файлы (*.rtf)|"));
  // Only the beginning and the end are compared, which leaves the list of image extensions between
  // them open.
  EXPECT_TRUE(titles[1].startsWith(Text("Выбирайте файл с картинкой|Images ("))) << qPrintable(titles[1]);
  EXPECT_TRUE(titles[1].endsWith(QStringLiteral("|BMP"))) << qPrintable(titles[1]);
}

TEST(PanelEditorsTest, FontDialogGivesEverySelectedElementTheFont) {
  PanelHost h;
  h.Select({h.host.label, h.host.detail, h.host.shape});
  // The shape has no font: the font controls are off; select fonted ones.
  h.Select({h.host.label, h.host.detail});
  services::ScopedModalResponder responder([](QDialog& d) {
    auto& dialog = dynamic_cast<QFontDialog&>(d);
    // Starts from the font the dialog was opened with and alters only size and underline, so the
    // other attributes keep their values.
    QFont font = dialog.currentFont();
    font.setPointSize(21);
    font.setUnderline(true);
    dialog.setCurrentFont(font);
    dialog.accept();
  });
  h.panel->BtnFont->click();
  // The label is checked for the size and the band for the underline, so the font must have
  // reached both elements.
  EXPECT_EQ(vcl::FontPointSize(h.host.label->Font().font), 21);
  EXPECT_TRUE(h.host.detail->Font().font.underline());
  // The panel's own controls have to show the new font without the elements being selected again.
  EXPECT_EQ(h.panel->EditFontSize->currentText(), QStringLiteral("21"));
  EXPECT_TRUE(h.panel->BtnFontUnderline->isChecked());
}

}  // namespace
}  // namespace tabulon::reports
