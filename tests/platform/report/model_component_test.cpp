// The report model on the component model: elements owned apart from
// their band, class names, creation by class name, links cleared when a
// dataset or band goes, zoom within bounds scaling every widget, bands
// stacked in print order, hostile values survived.
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_registry.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "platform/vcl/form.h"

namespace tabulon::report {
namespace {

using vcl::TComponent;

// Exercises report elements as components: who frees them, how they are made from a class name,
// what becomes of a link when its target is deleted, and how bounds turn into widget geometry. Two
// relations must be kept apart: the constructor argument names the owner, which frees the element,
// while SetParent names the widget it sits in. Elements are made with new and owned by a form, so
// they need no clean-up at the end of a test; an explicit delete is the event being tested.
TEST(ReportModelTest, ElementsBelongToTheirOwnerNotTheirBand) {
  {
    // Freed with the form that owns it, though parented to a band.
    auto form = std::make_unique<vcl::TForm>(nullptr);
    auto* report = new TQuickRep(form.get());
    auto* band = new TQRBand(form.get());
    band->SetParent(report);
    // QPointer turns null when its QObject is destroyed, so the label can be asked about after the
    // form is gone without touching freed memory.
    QPointer<TQRLabel> label = new TQRLabel(form.get());
    label->SetParent(band);
    EXPECT_EQ(label->Owner(), form.get());
    EXPECT_EQ(label->ParentBand(), band);
    EXPECT_EQ(label->ParentReport(), report);
    form.reset();
    EXPECT_TRUE(label.isNull());
  }
  {
    // A band freed first takes its elements along; they leave the owner.
    vcl::TForm form(nullptr);
    auto* report = new TQuickRep(&form);
    auto* band = new TQRBand(&form);
    band->SetParent(report);
    auto* label = new TQRLabel(&form);
    auto* shape = new TQRShape(&form);
    label->SetParent(band);
    shape->SetParent(band);
    // Report, band, label and shape all count here, since the form owns each of them directly
    // however they nest as widgets.
    ASSERT_EQ(form.ComponentCount(), 4);
    EXPECT_EQ(band->Printables(), (std::vector<TQRPrintable*>{label, shape}));
    delete band;
    // Deleting the band destroys its two child widgets as well, and all three must leave the
    // form's list, so 4 falls to 1. An entry left behind would be freed a second time by the form.
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0), report);
  }
}

// Each name is paired with a dynamic_cast check, so a factory that returned another class would
// fail even if ClassName looked right. TQRGroup and TQRSubDetail must also have their band type
// straight after creation, before any property is set.
TEST(ReportModelTest, ClassNamesAndCreationByName) {
  // The report classes have to be registered before the loop asks for them by name.
  RegisterReportClasses();
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas below capture nothing and convert to
    // it.
    bool (*is)(TComponent*);
  };
  const Case cases[] = {
      {"TQuickRep", [](TComponent* c) { return dynamic_cast<TQuickRep*>(c) != nullptr; }},
      {"TQRLabel", [](TComponent* c) { return dynamic_cast<TQRLabel*>(c) != nullptr; }},
      {"TQRDBText", [](TComponent* c) { return dynamic_cast<TQRDBText*>(c) != nullptr; }},
      {"TQRExpr", [](TComponent* c) { return dynamic_cast<TQRExpr*>(c) != nullptr; }},
      {"TQRSysData", [](TComponent* c) { return dynamic_cast<TQRSysData*>(c) != nullptr; }},
      {"TQRMemo", [](TComponent* c) { return dynamic_cast<TQRMemo*>(c) != nullptr; }},
      {"TQRRichText", [](TComponent* c) { return dynamic_cast<TQRRichText*>(c) != nullptr; }},
      {"TQRImage", [](TComponent* c) { return dynamic_cast<TQRImage*>(c) != nullptr; }},
      {"TQRDBImage", [](TComponent* c) { return dynamic_cast<TQRDBImage*>(c) != nullptr; }},
      {"TQRShape", [](TComponent* c) { return dynamic_cast<TQRShape*>(c) != nullptr; }},
      {"TQRShapeAH", [](TComponent* c) { return dynamic_cast<TQRShapeAH*>(c) != nullptr; }},
      {"TQRBand", [](TComponent* c) { return dynamic_cast<TQRBand*>(c) != nullptr; }},
      {"TQRChildBand", [](TComponent* c) { return dynamic_cast<TQRChildBand*>(c) != nullptr; }},
      {"TQRGroup",
       [](TComponent* c) {
         auto* g = dynamic_cast<TQRGroup*>(c);
         return g != nullptr && g->BandType() == TQRBandType::rbGroupHeader;
       }},
      {"TQRSubDetail",
       [](TComponent* c) {
         auto* s = dynamic_cast<TQRSubDetail*>(c);
         return s != nullptr && s->BandType() == TQRBandType::rbSubDetail;
       }},
      {"TClientDataSet", [](TComponent* c) { return dynamic_cast<db::TClientDataSet*>(c) != nullptr; }},
  };
  vcl::TForm form(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Names are matched without letter case, as form text may spell them.
    TComponent* made = vcl::CreateComponentOfClass(QString::fromLatin1(c.name).toUpper(), &form);
    // The lines after this use the pointer, so a null must stop the test here.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), QString::fromLatin1(c.name));
    EXPECT_TRUE(c.is(made));
    EXPECT_EQ(made->Owner(), &form);
  }
}

// Four elements of different classes share one dataset. Each must clear its own pointer when the
// dataset is destroyed, or its next use would read freed memory.
TEST(ReportModelTest, DatasetThatGoesLeavesNoDanglingLink) {
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  auto* sub = new TQRSubDetail(&form);
  auto* text = new TQRDBText(&form);
  auto* image = new TQRDBImage(&form);
  // No owner is given, so the test may delete the dataset itself while the form and the elements
  // live on.
  auto* data = new db::TClientDataSet(nullptr);
  report->SetDataSet(data);
  sub->SetDataSet(data);
  text->SetDataSet(data);
  image->SetDataSet(data);
  // Changing a link and back keeps the notice working.
  text->SetDataSet(nullptr);
  text->SetDataSet(data);
  delete data;
  EXPECT_EQ(report->DataSet(), nullptr);
  EXPECT_EQ(sub->DataSet(), nullptr);
  EXPECT_EQ(text->DataSet(), nullptr);
  EXPECT_EQ(image->DataSet(), nullptr);
}

// One deletion may have to clear several links: footer is held by the group and, as both header
// and footer, by sub, while master is held by group and sub. An element that cleared only the
// first match would keep a dead pointer.
TEST(ReportModelTest, LinkedBandsAndNotifyClientsThatGoAreForgotten) {
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  auto* detail = new TQRBand(&form);
  auto* child = new TQRChildBand(&form);
  auto* group = new TQRGroup(&form);
  auto* footer = new TQRBand(&form);
  auto* sub = new TQRSubDetail(&form);
  auto* master = new TQRSubDetail(&form);
  auto* expr = new TQRExpr(&form);
  detail->SetChildBand(child);
  // Setting the link from the detail's side must fill the child's back link too.
  EXPECT_EQ(child->ParentBand(), detail);
  group->SetFooterBand(footer);
  group->SetMaster(master);
  sub->SetMaster(master);
  sub->SetHeaderBand(footer);
  sub->SetFooterBand(footer);
  report->AddNotifyClient(expr);
  report->AddNotifyClient(expr);
  // A client added twice is kept once. A second entry could outlive the deletion of expr below.
  EXPECT_EQ(report->NotifyClients().size(), 1u);

  delete child;
  delete footer;
  delete master;
  delete expr;
  EXPECT_EQ(detail->ChildBand(), nullptr);
  EXPECT_EQ(group->FooterBand(), nullptr);
  EXPECT_EQ(group->Master(), nullptr);
  EXPECT_EQ(sub->Master(), nullptr);
  EXPECT_EQ(sub->HeaderBand(), nullptr);
  EXPECT_EQ(sub->FooterBand(), nullptr);
  EXPECT_TRUE(report->NotifyClients().empty());

  // A report that goes first leaves elements that named it without one.
  auto* label = new TQRLabel(&form);
  // The label has no parent widget and knows the report only through this call, so deleting the
  // report does not delete the label and its link has to be cleared.
  label->SetParentReport(report);
  EXPECT_EQ(label->ParentReport(), report);
  delete report;
  EXPECT_EQ(label->ParentReport(), nullptr);
}

// Zoom is a percentage held between 10 and 500. All cases run on the same widgets, so the table
// also shows that rounding at one zoom does not carry over into the next.
TEST(ReportModelTest, ZoomIsClampedAndScalesEveryWidget) {
  struct Case {
    int set;
    int expected;
  };
  const Case cases[] = {{0, 10}, {-50, 10}, {10, 10}, {150, 150}, {500, 500}, {10000, 500}};
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  auto* band = new TQRBand(&form);
  band->SetParent(report);
  band->SetBounds(38, 40, 400, 60);
  auto* label = new TQRLabel(&form);
  // Auto size is off so that the label keeps the bounds set below.
  label->SetAutoSize(false);
  label->SetParent(band);
  label->SetBounds(10, 5, 100, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    report->SetZoom(c.set);
    ASSERT_EQ(report->Zoom(), c.expected);
    const double z = c.expected / 100.0;
    // Edges are scaled and rounded first and the size is their difference, so neighbours that
    // touch at zoom 100 still touch at any other zoom. At 150 the left edge 38 becomes 57 and the
    // right edge 438 becomes 657, which makes the width 600.
    EXPECT_EQ(band->geometry(), QRect(qRound(38 * z), qRound(40 * z), qRound(438 * z) - qRound(38 * z),
                                      qRound(100 * z) - qRound(40 * z)));
    EXPECT_EQ(label->geometry(),
              QRect(qRound(10 * z), qRound(5 * z), qRound(110 * z) - qRound(10 * z), qRound(25 * z) - qRound(5 * z)));
    EXPECT_EQ(report->width(), qRound(report->PageRect().width() * z));
    // The bounds stay at zoom 100.
    EXPECT_EQ(label->BoundsRect(), QRect(10, 5, 100, 20));
  }
  // A band with elements moved onto a zoomed report takes its zoom.
  auto* other = new TQRBand(&form);
  auto* shape = new TQRShape(&form);
  shape->SetParent(other);
  shape->SetBounds(10, 10, 20, 20);
  other->SetParent(report);
  // The last case left the zoom at 500, so 10, 10, 20, 20 grows fivefold. The shape was placed
  // before its band joined the report, so joining must rescale the band's children too.
  EXPECT_EQ(shape->geometry(), QRect(50, 50, 100, 100));
}

// Every band has a height of its own, from 11 to 17, so a band in the wrong place also shifts the
// tops of those after it. ArrangeBands sets left, top and width but must leave the height alone.
TEST(ReportModelTest, ArrangeStacksBandsInPrintOrderWithinTheMargins) {
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  report->Page().SetPaperSize(TQRPaperSize::A4);
  report->Page().SetLeftMargin(10);
  report->Page().SetRightMargin(20);
  report->Page().SetTopMargin(15);
  struct Made {
    TQRCustomBand* band;
    int height;
  };
  // Made keeps the height that was asked for, so the check does not have to trust what the band
  // reports later.
  const auto add = [&](TQRCustomBand* band, TQRBandType type, int height) {
    band->SetBandType(type);
    band->SetHeight(height);
    band->SetParent(report);
    return Made{band, height};
  };
  // Made out of print order on purpose.
  const Made summary = add(new TQRBand(&form), TQRBandType::rbSummary, 11);
  const Made detail = add(new TQRBand(&form), TQRBandType::rbDetail, 12);
  const Made footer = add(new TQRBand(&form), TQRBandType::rbPageFooter, 13);
  const Made group = add(new TQRGroup(&form), TQRBandType::rbGroupHeader, 14);
  const Made title = add(new TQRBand(&form), TQRBandType::rbTitle, 15);
  auto* child = new TQRChildBand(&form);
  const Made title_child = add(child, TQRBandType::rbChild, 16);
  // The link to the title decides the child's place: it follows the title directly, ahead of the
  // page header, although it was added after the detail and the group.
  child->SetParentBand(title.band);
  const Made header = add(new TQRBand(&form), TQRBandType::rbPageHeader, 17);

  report->ArrangeBands();
  const Made order[] = {title, title_child, header, group, detail, summary, footer};
  const int left = qRound(MMToPixels(10));
  // Page width and margins are rounded one by one before subtracting, and the layout must do the
  // same, or the result could differ by a pixel. At 96 pixels to the inch this is 794 - 38 - 76 =
  // 680.
  const int width = qRound(MMToPixels(210)) - left - qRound(MMToPixels(20));
  int top = qRound(MMToPixels(15));
  for (const Made& m : order) {
    SCOPED_TRACE(m.band->BandType() == TQRBandType::rbChild ? "child" : "band");
    EXPECT_EQ(m.band->BoundsRect(), QRect(left, top, width, m.height));
    top += m.height;
  }
}

// Out-of-range values must be brought into range by the setters themselves: a page width of 1e9
// stops at 10000, a length of -5 becomes 0, -3 columns become 1 and a band height of -7 becomes 0.
TEST(ReportModelTest, HostileValuesNeverCrash) {
  vcl::TForm form(nullptr);
  auto* report = new TQuickRep(&form);
  report->SetZoom(0);
  report->Page().SetWidth(1e9);
  report->Page().SetLength(-5);
  report->Page().SetLeftMargin(-1e300);
  report->Page().SetColumns(-3);
  report->SetZoom(500);
  auto* band = new TQRBand(&form);
  band->SetParent(report);
  band->SetBounds(-10, -10, 1000000000, -7);
  auto* label = new TQRLabel(&form);
  label->SetParent(band);
  // At zoom 500 a billion becomes five billion, which does not fit a 32-bit int, so scaling has to
  // limit the value before it reaches the widget. QWIDGETSIZE_MAX is the largest size Qt accepts.
  label->SetBounds(0, 0, 1000000000, 1000000000);
  label->SetCaption(QStringLiteral("x"));
  auto* shape = new TQRShape(&form);
  shape->SetParent(band);
  shape->SetRoundFactor(-1e308);
  shape->SetPen(TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, -20});
  report->ArrangeBands();
  EXPECT_EQ(report->Page().Width(), 10000.0);
  EXPECT_EQ(report->Page().Length(), 0.0);
  EXPECT_EQ(report->Page().LeftMargin(), 0.0);
  EXPECT_EQ(report->Page().Columns(), 1);
  EXPECT_EQ(band->Height(), 0);
  EXPECT_LE(label->width(), QWIDGETSIZE_MAX);
  EXPECT_GE(shape->RoundFactor(), 0.0);
  // Painting such a design completes.
  report->Page().SetLength(297);
  // The length and this height had ended up at 0, so both get usable values before painting. The
  // width of 10000 mm and the zoom of 500 stay.
  band->SetHeight(50);
  report->ArrangeBands();
  // Only a corner is grabbed, because an image of the whole widget at this width and zoom would be
  // huge.
  const QImage shot = report->grab(QRect(0, 0, 300, 300)).toImage();
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
}  // namespace tabulon::report
