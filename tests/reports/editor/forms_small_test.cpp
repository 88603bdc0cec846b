// The editor's small forms: the element list's lines and picking, the
// report properties editor (shown values, storing on "Принять" only, bin
// and duplex at once, its error messages, "По умолчанию"), the shape
// editor applying each control at once, and the field list.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/forms/edit_report_properties_form.h"
#include "reports/editor/forms/edit_shape_form.h"
#include "reports/editor/forms/re_fields_list_form.h"
#include "reports/editor/forms/see_all_form.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/editor/forms_test_support.h"
#include "tests/support/qt/respond.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using ::testing::ElementsAre;
using viewer::testing::Respond;

// The element gets `owner` as its owner and tests never delete it. The size is always 40 by 16, so
// a test chooses only the position, which is also the only geometry the list lines print. Names go
// through fromLatin1, so they must stay within Latin-1.
template <class T>
T* Place(vcl::TComponent& owner, const char* name, QPoint at) {
  auto* element = new T(&owner);
  element->SetName(QString::fromLatin1(name));
  element->SetBounds(at.x(), at.y(), 40, 16);
  return element;
}

// T needs a SetCaption on top of what Place uses. In the list test the caption becomes the part
// after the dash: "Итоги" on Title gives "Текст - Итоги".
template <class T>
T* Label(vcl::TComponent& owner, const char* name, QPoint at, const QString& caption) {
  T* element = Place<T>(owner, name, at);
  element->SetCaption(caption);
  return element;
}

// ---- Element list.

TEST(ElementListTest, OneLinePerBandAndElementWithItsKind) {
  // The report is created in the same host but has no expected line. The fifteen elements placed
  // after it give fifteen lines. Their x and y differ, so swapped coordinates would show up.
  vcl::TForm host(nullptr);
  auto* report = new report::TQuickRep(&host);
  report->SetName(QStringLiteral("Report1"));
  Label<report::TQRLabel>(host, "Title", {10, 20}, QStringLiteral("Итоги"));
  Label<report::TQRDBText>(host, "Field1", {1, 2}, QStringLiteral("NAME"));
  Label<report::TQRMemo>(host, "Memo1", {3, 4}, QStringLiteral("a.txt"));
  Place<report::TQRImage>(host, "Image1", {5, 6});
  Place<report::TQRDBImage>(host, "Photo", {7, 8});
  Place<report::TQRShapeAH>(host, "Line1", {9, 0});
  Place<report::TQRShape>(host, "Shape1", {0, 9});
  Label<report::TQRExpr>(host, "Sum1", {11, 12}, QStringLiteral("SUM(A)"));
  Label<report::TQRSysData>(host, "Page1", {13, 14}, QStringLiteral("Стр."));
  Place<report::TQRGroup>(host, "Group1", {0, 40});
  Place<report::TQRBand>(host, "Detail", {0, 60});
  Place<report::TQRSubDetail>(host, "Sub1", {0, 80});
  Place<report::TQRRichText>(host, "Rich1", {15, 16});
  Place<report::TQRChildBand>(host, "Child1", {0, 100});
  Place<TREBarcode>(host, "Code1", {17, 18});

  // ElementsAre checks order and count as well as text, so the lines must come in the order of
  // creation. Child1 and Code1 are kinds without a description: they are still listed, with
  // nothing between the colon and the position.
  EXPECT_THAT(SeeAllLines(host),
              ElementsAre(QStringLiteral("Title : Текст - Итоги    (x:10,y:20)"),
                          QStringLiteral("Field1 : Поле - NAME    (x:1,y:2)"),
                          QStringLiteral("Memo1 : Текст, загр. из файла - a.txt    (x:3,y:4)"),
                          QStringLiteral("Image1 : Рисунок, загр. из файла    (x:5,y:6)"),
                          QStringLiteral("Photo : Рисунок - поле    (x:7,y:8)"),
                          QStringLiteral("Line1 : Вертикальная линия сверху донизу    (x:9,y:0)"),
                          QStringLiteral("Shape1 : Фигура    (x:0,y:9)"),
                          QStringLiteral("Sum1 : Сводные цифры - SUM(A)    (x:11,y:12)"),
                          QStringLiteral("Page1 : Системные цифры - Стр.    (x:13,y:14)"),
                          QStringLiteral("Group1 : Панель для группировки    (x:0,y:40)"),
                          QStringLiteral("Detail : Панель для вывода    (x:0,y:60)"),
                          QStringLiteral("Sub1 : Панель детализации    (x:0,y:80)"),
                          QStringLiteral("Rich1 : Rich-текст    (x:15,y:16)"),
                          QStringLiteral("Child1 :     (x:0,y:100)"), QStringLiteral("Code1 :     (x:17,y:18)")));
}

// A host form with a report, its title band, two labels and an editor
// attached to them.
class ElementListFormTest : public ::testing::Test {
 protected:
  // The order of creation fixes the rows the tests click: Band1 is row 0, Title row 1 and Total
  // row 2. Loaded runs last, when the report already exists in the host, and the editor must have
  // found it by then. If it has not, the fatal assertion keeps the test body from running, so
  // later code may dereference Report().
  void SetUp() override {
    auto* report = new report::TQuickRep(&host_);
    report->SetName(QStringLiteral("Report1"));
    Place<report::TQRBand>(host_, "Band1", {0, 0});
    first_ = Label<report::TQRLabel>(host_, "Title", {10, 20}, QStringLiteral("Итоги"));
    second_ = Label<report::TQRLabel>(host_, "Total", {30, 20}, QStringLiteral("Всего"));
    editor_ = new TRepoEdit(&host_);
    editor_->Loaded();
    ASSERT_NE(editor_->Report(), nullptr);
  }

  // The report, band, labels and editor are all created with this form as owner, so the raw
  // pointers below are only views and must not be deleted.
  vcl::TForm host_{nullptr};
  TRepoEdit* editor_ = nullptr;
  report::TQRLabel* first_ = nullptr;
  report::TQRLabel* second_ = nullptr;
};

// A refused choice leaves UserVibor null and the form open, while an accepted one sets UserVibor
// and closes the form. The two outcomes go together, so one `expected` pointer describes both.
TEST_F(ElementListFormTest, FirstLineIsRefusedOtherLinesPickTheirElement) {
  struct Case {
    const char* what;
    int row;
    bool double_click;
    vcl::TComponent* expected;
  };
  // Row 2 is Total because the band takes row 0 and Title row 1. Row -1 clears the current row,
  // which the OK button has to treat like the refused first line.
  const Case cases[] = {{"first line", 0, false, nullptr},
                        {"first line, double click", 0, true, nullptr},
                        {"no line", -1, false, nullptr},
                        {"third line", 2, false, second_},
                        {"second line, double click", 1, true, first_}};
  for (const Case& c : cases) {
    // A new form for each case, so that a pick from the previous case cannot pass as the result of
    // this one.
    TSeeAllForm form(nullptr);
    EXPECT_EQ(form.UserVibor, nullptr);
    form.ThEditor = editor_;
    bool still_open = false;
    auto responder = Respond([&](vcl::TForm&) {
      // A failed ASSERT here leaves only the lambda, not the test: the expectations after
      // ShowModal still run for the case.
      ASSERT_EQ(form.Spis->count(), 3) << c.what;
      form.Spis->setCurrentRow(c.row);
      if (c.double_click) {
        testing::DoubleClickRow(*form.Spis, form.Spis->model()->index(c.row, 0));
      } else {
        form.BitBtnOk->click();
      }
      // Has to be read before the responder returns. Once ShowModal is over, the form's visibility
      // no longer tells whether the click itself closed it.
      still_open = form.isVisible();
    });
    (void)form.ShowModal();
    EXPECT_EQ(form.UserVibor, c.expected) << c.what;
    EXPECT_EQ(still_open, c.expected == nullptr) << c.what;
  }
}

// ---- Report properties.

// Shows the report properties form of `editor` modally, answering the
// form with `answer`.
void RunProperties(TRepoEdit* editor, const std::function<void(TEditReportPropertiesForm&)>& answer) {
  TEditReportPropertiesForm form(nullptr);
  form.ThRepEdit = editor;
  // Installed before ShowModal, which blocks until the form is finished, and held in a named
  // variable so that it lives through that call. Capturing `form` and `answer` by reference is
  // fine because both outlive it.
  auto responder = Respond([&](vcl::TForm&) { answer(form); });
  (void)form.ShowModal();
}

// Reuses the host, the report and the attached editor of the element list tests. Report()
// dereferences without a check, relying on the assertion in SetUp.
class ReportPropertiesTest : public ElementListFormTest {
 protected:
  report::TQuickRep& Report() { return *editor_->Report(); }
};

TEST_F(ReportPropertiesTest, ShowsTheReportsValues) {
  // 15.4 cannot be shown in an integer box, so 15 is expected below. The report itself keeps the
  // fraction.
  Report().Page().SetTopMargin(15.4);
  Report().Page().SetColumns(2);
  Report().Page().SetPaperSize(report::TQRPaperSize::Letter);
  Report().SetPrintIfEmpty(true);
  Report().Options().LastPageFooter = false;
  Report().PrinterSettings().OutputBin = report::TQRBin::Lower;
  Report().PrinterSettings().Duplex = true;
  RunProperties(editor_, [](TEditReportPropertiesForm& form) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Редактор свойств: (Report1)"));
    EXPECT_EQ(form.EditTop->value(), 15);
    EXPECT_EQ(form.EditColumns->value(), 2);
    EXPECT_EQ(form.EditPaperSize->currentText(), QStringLiteral("Letter"));
    // The two sizes round in opposite directions, 279.4 down to 279 and 215.9 up to 216, so plain
    // truncation would fail on the width.
    EXPECT_EQ(form.EditLength->value(), 279);  // 279.4 mm
    EXPECT_EQ(form.EditWidth->value(), 216);   // 215.9 mm
    EXPECT_TRUE(form.EditPrintIfEmpty->isChecked());
    // The test never sets this option, so the expectation rests on the report's default. Together
    // with the footer switched off above, it shows that the two boxes are filled separately.
    EXPECT_TRUE(form.EditFirstPageHeader->isChecked());
    EXPECT_FALSE(form.EditLastPageFooter->isChecked());
    EXPECT_EQ(form.EditOutputBin->currentText(), QStringLiteral("Lower"));
    EXPECT_TRUE(form.EditDuplex->isChecked());
    EXPECT_EQ(form.EditUnits->currentText(), QStringLiteral("Миллиметры"));
    // One entry per paper size. The accept test relies on this when it uses an enum value as the
    // index of the box.
    EXPECT_EQ(form.EditPaperSize->count(), report::kPaperSizeCount);
    form.BitBtnCancel->click();
  });
}

// The same edits, accepted or cancelled: only "Принять" stores them, but
// the output bin and duplex have changed either way.
TEST_F(ReportPropertiesTest, AcceptStoresCancelKeepsBinAndDuplexChanged) {
  // Both passes work on the same report, and bin and duplex stay changed even after the cancelled
  // pass. Every value is therefore reset at the top of the loop, or the second pass would start
  // from Manual and duplex on and prove nothing about them.
  for (const bool accept : {false, true}) {
    Report().Page().SetTopMargin(10);
    Report().Page().SetColumns(1);
    Report().Page().SetPaperSize(report::TQRPaperSize::A4);
    Report().Page().SetOrientation(report::TPrinterOrientation::poPortrait);
    Report().SetPrintIfEmpty(false);
    Report().Options().FirstPageHeader = true;
    Report().PrinterSettings().OutputBin = report::TQRBin::Auto;
    Report().PrinterSettings().Duplex = false;
    int stored = 0;
    TEditReportPropertiesForm form(nullptr);
    form.ThRepEdit = editor_;
    // Counts notifications: exactly one after accepting and none after cancelling.
    form.OnStored = [&] { ++stored; };
    auto responder = Respond([&](vcl::TForm&) {
      form.EditTop->setValue(25);
      form.EditColumns->setValue(3);
      // The enum value serves as the index, so the entries must stand in the order of
      // TQRPaperSize. Reordering either one makes this pick another size than A5.
      form.EditPaperSize->setCurrentIndex(static_cast<int>(report::TQRPaperSize::A5));
      form.EditOrientation->setCurrentIndex(1);
      form.EditPrintIfEmpty->setChecked(true);
      form.EditFirstPageHeader->setChecked(false);
      // If the box is not editable, setCurrentText selects only an item with exactly this text, so
      // the lower-case spelling matters. Without a match the bin would stay Auto and the check
      // below would fail.
      form.EditOutputBin->setCurrentText(QStringLiteral("manual"));
      form.EditDuplex->setChecked(true);
      // Bin and duplex act before any button.
      EXPECT_EQ(Report().PrinterSettings().OutputBin, report::TQRBin::Manual);
      EXPECT_TRUE(Report().PrinterSettings().Duplex);
      (accept ? form.BitBtnOk : form.BitBtnCancel)->click();
    });
    (void)form.ShowModal();
    const report::TQRPageSetup& page = Report().Page();
    // Each line names the edited value for accept and the reset value for cancel: the margin is 25
    // or 10, the columns 3 or 1.
    EXPECT_EQ(page.TopMargin(), accept ? 25 : 10) << accept;
    EXPECT_EQ(page.Columns(), accept ? 3 : 1) << accept;
    EXPECT_EQ(page.PaperSize(), accept ? report::TQRPaperSize::A5 : report::TQRPaperSize::A4) << accept;
    EXPECT_EQ(page.Orientation(),
              accept ? report::TPrinterOrientation::poLandscape : report::TPrinterOrientation::poPortrait);
    EXPECT_EQ(Report().PrintIfEmpty(), accept);
    // Negated because this edit clears a box that started checked: accepting gives false,
    // cancelling leaves true.
    EXPECT_EQ(Report().Options().FirstPageHeader, !accept);
    EXPECT_EQ(stored, accept ? 1 : 0);
    EXPECT_EQ(Report().PrinterSettings().OutputBin, report::TQRBin::Manual);
    EXPECT_TRUE(Report().PrinterSettings().Duplex);
  }
}

// Integer boxes show rounded numbers; accepting without touching them
// keeps the exact values (a Letter page stays Letter, 0.4 inch stays).
TEST_F(ReportPropertiesTest, UntouchedNumbersKeepTheirExactValues) {
  // Units are set first, so that 0.4 is given in inches.
  Report().SetUnits(report::TQRUnit::Inches);
  Report().Page().SetTopMargin(0.4);
  Report().Page().SetPaperSize(report::TQRPaperSize::Letter);
  RunProperties(editor_, [](TEditReportPropertiesForm& form) {
    // 0.4 rounds to 0 in the box. If accepting wrote every box back, the margin would become 0
    // here.
    EXPECT_EQ(form.EditTop->value(), 0);
    form.BitBtnOk->click();
  });
  EXPECT_DOUBLE_EQ(Report().Page().TopMargin(), 0.4);
  // Letter is 8.5 by 11 inches, so writing back a width rounded to a whole number would no longer
  // describe that size.
  EXPECT_EQ(Report().Page().PaperSize(), report::TQRPaperSize::Letter);
  EXPECT_EQ(Report().Units(), report::TQRUnit::Inches);
}

// The handlers are called directly, without showing the form. Each one must report the problem
// itself, so every case collects the same message twice, and OnStored must never run. A null
// editor and an editor without a report give different messages.
TEST(ReportPropertiesErrorsTest, WithoutEditorOrReport) {
  TRepoEdit unattached(nullptr);
  struct Case {
    TRepoEdit* editor;
    const char* message;
  };
  const Case cases[] = {{nullptr, "Не указан объект - редактор отчетов"}, {&unattached, "Не указан объект - отчет"}};
  for (const Case& c : cases) {
    QStringList messages;
    // Message boxes are modal, so each has to be ended with done or the handler would not return.
    // The cast to a reference throws if a dialog of another class appears. The responder stays in
    // scope for both handler calls.
    services::ScopedModalResponder box([&](QDialog& d) {
      messages.append(dynamic_cast<services::TMessageForm&>(d).Labmess()->text());
      d.done(1);
    });
    TEditReportPropertiesForm form(nullptr);
    form.ThRepEdit = c.editor;
    int stored = 0;
    form.OnStored = [&] { ++stored; };
    form.FormShow();
    form.BitBtnOkClick();
    const QString expected = QString::fromUtf8(c.message);
    EXPECT_THAT(messages, ElementsAre(expected, expected));
    EXPECT_EQ(stored, 0);
  }
}

// The hook's return value decides: true closes the form, while false or no hook at all leaves it
// open.
TEST(ReportPropertiesDefaultTest, ClosesOnlyWhenTheToolWindowIsHidden) {
  struct Case {
    bool has_hook;
    bool hidden;
    bool closes;
  };
  // In the first row `hidden` has no effect, because without a hook nothing returns it.
  const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    TEditReportPropertiesForm form(nullptr);
    int calls = 0;
    if (c.has_hook) {
      form.OnDefault = [&] {
        ++calls;
        return c.hidden;
      };
    }
    bool still_open = false;
    // Answers a message box if one comes up, so that the click cannot block. The test does not
    // check whether one appeared.
    services::ScopedModalResponder boxes([](QDialog& d) { d.done(1); });
    auto responder = Respond([&](vcl::TForm&) {
      form.BitBtnDefault->click();
      still_open = form.isVisible();
    });
    (void)form.ShowModal();
    EXPECT_EQ(calls, c.has_hook ? 1 : 0);
    EXPECT_EQ(still_open, !c.closes);
  }
}

// ---- Shape editor.

TEST(ShapeEditorTest, RoundingFactorText) {
  struct Case {
    const char* text;
    double expected;
  };
  // Blank text and a lone point count as 0 rather than as errors. Outer spaces are dropped and a
  // comma works as the decimal point: " 0,25 " gives 0.25.
  const Case cases[] = {{"", 0}, {"   ", 0}, {"0.5", 0.5}, {" 0,25 ", 0.25}, {"3", 3}, {".", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundFactorFromText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// The form is never shown, so the changes must reach the shape through the controls' own
// notifications, without an OK button. The shape is read right after each change, which ties every
// property to one control.
TEST(ShapeEditorTest, EachControlChangesThePreviewAtOnce) {
  TEditShapeForm form(nullptr);
  EXPECT_EQ(form.EditShapeType->count(), 7);
  // Index 6 is the last of the seven entries. The next test expects the same index for
  // qrsRoundRect, so the order of the entries matters.
  EXPECT_EQ(form.EditShapeType->itemText(6), QStringLiteral("Прямоуг. со скругл. концами"));
  report::TQRShape& shape = *form.SeeImage;
  form.EditShapeType->setCurrentIndex(1);
  EXPECT_EQ(shape.Shape(), report::TQRShapeType::qrsCircle);
  form.EditMode->setCurrentText(QStringLiteral("XOR"));
  EXPECT_EQ(shape.Pen().Mode, report::TPenMode::pmXor);
  form.EditStyle->setCurrentText(QStringLiteral("DashDot"));
  EXPECT_EQ(shape.Pen().Style, report::TPenStyle::psDashDot);
  form.EditWidth->setValue(4);
  EXPECT_EQ(shape.Pen().Width, 4);
  form.EditPenColor->SetSelected(vcl::clRed);
  EXPECT_EQ(shape.Pen().Color, vcl::clRed);
  // QLineEdit::setText does not emit textEdited, so a form listening only to that signal would
  // miss this change and the clear below.
  form.EditroundFactor->setText(QStringLiteral("0.4"));
  EXPECT_DOUBLE_EQ(shape.RoundFactor(), 0.4);
  // An emptied factor is 0.
  form.EditroundFactor->clear();
  EXPECT_DOUBLE_EQ(shape.RoundFactor(), 0);
}

// The opposite direction to the test above: the shape is set first and CheckButtons copies it into
// the controls. Filling a control can trigger its change handler, which would write half-filled
// controls back to the shape; the last two checks guard against that.
TEST(ShapeEditorTest, CheckButtonsShowsThePreviewShape) {
  TEditShapeForm form(nullptr);
  report::TQRShape& shape = *form.SeeImage;
  shape.SetShape(report::TQRShapeType::qrsRoundRect);
  // Designated initializers must follow the order in which the pen declares its fields, so a new
  // one cannot be put in just anywhere.
  shape.SetPen(
      {.Color = vcl::clBlue, .Style = report::TPenStyle::psDot, .Mode = report::TPenMode::pmNotXor, .Width = 3});
  shape.SetRoundFactor(0.125);
  form.CheckButtons();
  EXPECT_EQ(form.EditShapeType->currentIndex(), 6);
  EXPECT_EQ(form.EditStyle->currentText(), QStringLiteral("Dot"));
  EXPECT_EQ(form.EditMode->currentText(), QStringLiteral("NotXOR"));
  EXPECT_EQ(form.EditPenColor->Selected(), vcl::clBlue);
  EXPECT_EQ(form.EditWidth->value(), 3);
  // 0.125 has an exact binary form, so the text can be compared without rounding. The box writes a
  // point, although the parser also takes a comma.
  EXPECT_EQ(form.EditroundFactor->text(), QStringLiteral("0.125"));
  // Filling the controls changed nothing on the shape.
  EXPECT_EQ(shape.Pen().Mode, report::TPenMode::pmNotXor);
  EXPECT_DOUBLE_EQ(shape.RoundFactor(), 0.125);
}

// ---- Field list.

TEST(FieldListTest, DoubleClickAccepts) {
  TreFieldsListForm form(nullptr);
  form.List->addItems({QStringLiteral("NAME"), QStringLiteral("SUMMA")});
  // The click lands on the row's visible rectangle, so it is made from the responder, when the
  // form is up and the list laid out. Row 1 is used because row 0 could be current without any
  // click.
  auto responder = Respond([&](vcl::TForm&) { testing::DoubleClickRow(*form.List, form.List->model()->index(1, 0)); });
  EXPECT_EQ(form.ShowModal(), vcl::mrOk);
  EXPECT_EQ(form.List->currentRow(), 1);
}

TEST(FieldListTest, ReopensWhereItWasLeft) {
  QPoint left_at;
  {
    // This form is destroyed before the second is created, so the position has to be kept
    // somewhere outside the form object.
    TreFieldsListForm form(nullptr);
    auto responder = Respond([&](vcl::TForm&) {
      const QRect bounds = form.BoundsRect();
      // Only moves the form: translated keeps the size. The offset makes sure the position differs
      // from the one it opened at.
      form.SetBoundsRect(bounds.translated(37, 23));
      // Read back instead of computed, so the comparison uses the position the form really took.
      left_at = form.BoundsRect().topLeft();
      form.BitBtnOk->click();
    });
    (void)form.ShowModal();
  }
  TreFieldsListForm again(nullptr);
  QPoint shown_at;
  auto responder = Respond([&](vcl::TForm&) {
    // Taken while the second form is up, because its position is wanted as shown, not as
    // constructed.
    shown_at = again.BoundsRect().topLeft();
    again.BitBtnOk->click();
  });
  (void)again.ShowModal();
  EXPECT_EQ(shown_at, left_at);
}

}  // namespace
}  // namespace tabulon::reports
