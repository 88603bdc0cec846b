// The font editor: fonts shown in the controls and given back, edits in
// the controls, a size of 0, and the platform's font dialog accepted or
// cancelled.
#include "viewer/dialogs/zk_font_dialog_form.h"
#include "tests/support/qt/qt_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "platform/vcl/color_boxes.h"
#include "services/gui/modal_responder.h"
#include "tests/support/qt/respond.h"

namespace tabulon::viewer {
namespace {

using testing::Respond;

// Sizes the font in points, so its pixelSize() is -1. PixelFont below builds the opposite case, a
// font sized in pixels.
QFont MakeFont(const QString& family, int points, bool bold, bool italic, bool underline, bool strike_out) {
  QFont font(family);
  font.setPointSize(points);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strike_out);
  return font;
}

// The defaulted comparison lets one EXPECT_EQ check all four flags together; PrintTo then names
// each flag when they differ.
struct Styles {
  bool bold;
  bool italic;
  bool underline;
  bool strike_out;
  bool operator==(const Styles&) const = default;
};

// The values must follow the member order of Styles: all four are bool, so two swapped entries
// would still compile and would blame the wrong box.
Styles Ticked(const TzkFontDialogForm& form) {
  return {form.CheckFontIsBold()->isChecked(), form.CheckFontIsItalic()->isChecked(),
          form.CheckFontIsUnderline()->isChecked(), form.CheckFontIsStrikeOut()->isChecked()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Styles. Failure messages and the PrintToString trace below both go through it.
void PrintTo(const Styles& s, std::ostream* os) {
  *os << "bold " << s.bold << " italic " << s.italic << " underline " << s.underline << " strike-out " << s.strike_out;
}

// What the controls show.
struct Shown {
  QString name;
  int size;
  vcl::TColor color;
  Styles styles;
};

Shown ShownIn(const TzkFontDialogForm& form) {
  return {form.EditFontName()->currentText(), form.EditFontSize()->value(), form.EditFontColor()->Selected(),
          Ticked(form)};
}

// Reads the controls once and compares member by member, so a failure tells which control is wrong
// and the remaining ones are still checked.
void ExpectShown(const TzkFontDialogForm& form, const Shown& expected) {
  const Shown shown = ShownIn(form);
  EXPECT_EQ(shown.name, expected.name);
  EXPECT_EQ(shown.size, expected.size);
  EXPECT_EQ(shown.color, expected.color);
  EXPECT_EQ(shown.styles, expected.styles);
}

TEST(ZkFontDialogForm, FreshFormShowsTahoma) {
  TzkFontDialogForm form(nullptr);
  EXPECT_EQ(form.EditFontName()->currentText(), "Tahoma");
  EXPECT_EQ(form.EditFontSize()->minimum(), 0);
  EXPECT_EQ(form.EditFontSize()->alignment(), Qt::AlignCenter);
  EXPECT_EQ(form.ButtonOk()->text(), "Принять");
  EXPECT_EQ(form.ButtonCancel()->text(), "Отмена");
  EXPECT_EQ(form.Button1()->text(), "Стд. диалог");
  for (const QLabel* label : {form.Label1(), form.Label2(), form.Label3()}) {
    // The palette holds a QColor, so the VCL system colour is converted before the two are
    // compared. The label's text in the message tells which of the three failed.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), vcl::ColorToQColor(vcl::clHotLight))
        << label->text().toStdString();
  }
  EXPECT_EQ(form.Label1()->text(), "- шрифт");
  EXPECT_EQ(form.Label2()->text(), "- размер");
  EXPECT_EQ(form.Label3()->text(), "- цвет");
  EXPECT_EQ(form.CheckFontIsBold()->text(), "Жирный");
  EXPECT_EQ(form.CheckFontIsStrikeOut()->text(), "Зачеркнутый");
  EXPECT_EQ(form.CheckFontIsUnderline()->text(), "Подчеркнутый");
  EXPECT_EQ(form.CheckFontIsItalic()->text(), "С наклоном");
  const vcl::TColorBox& colors = *form.EditFontColor();
  EXPECT_EQ(colors.ColorNames(0), "Custom...");
  EXPECT_EQ(colors.ColorNames(colors.ColorCount() - 1), "clDefault");
}

TEST(ZkFontDialogForm, FontNamesAreSortedWithoutRegardToCase) {
  TzkFontDialogForm form(nullptr);
  const QComboBox& names = *form.EditFontName();
  // With fewer than two names the loop below would compare nothing and the test would pass without
  // checking the order.
  ASSERT_GT(names.count(), 1);
  for (int i = 1; i < names.count(); ++i) {
    // Strictly less, so two neighbouring names that differ only in case fail as well as a wrong
    // order.
    EXPECT_LT(names.itemText(i - 1).compare(names.itemText(i), Qt::CaseInsensitive), 0) << i;
  }
}

TEST(ZkFontDialogForm, StylesTickExactlyTheirBoxes) {
  // The last row ticks underline alone, which tells it apart from bold; the first row has the two
  // on together.
  const Styles cases[] = {
      {true, false, true, false}, {false, false, false, false}, {false, true, false, true},
      {true, true, true, true},   {false, false, true, false},
  };
  for (const Styles& s : cases) {
    SCOPED_TRACE(::testing::PrintToString(s));
    TzkFontDialogForm form(nullptr);
    const vcl::TFont font{MakeFont("DejaVu Sans", 10, s.bold, s.italic, s.underline, s.strike_out), vcl::clRed};
    form.SetSelectedFont(&font);
    EXPECT_EQ(Ticked(form), s);
  }
}

// A pixel size makes pointSize() return -1, so a form that carried only a point size between font
// and controls would lose the real one.
vcl::TFont PixelFont(int pixels) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  return {font, vcl::clWindowText};
}

// The table editor's use: show the font, answer OK, take the font back.
TEST(ZkFontDialogForm, OkWithoutChangesGivesBackTheSameFont) {
  // Besides ordinary fonts, the rows hold a family that is not meant to exist, system colours next
  // to plain ones, and a font sized in pixels. Each has to survive the trip through the controls
  // unchanged.
  const vcl::TFont cases[] = {
      {MakeFont("DejaVu Sans", 12, true, false, true, false), vcl::clRed},
      {MakeFont("DejaVu Serif", 9, false, true, false, true), vcl::clBtnFace},
      {MakeFont("No Such Family", 30, false, false, false, false), vcl::RGB(1, 2, 3)},
      {MakeFont("DejaVu Sans Mono", 8, true, true, true, true), vcl::clDefault},
      PixelFont(11),
  };
  for (const vcl::TFont& given : cases) {
    SCOPED_TRACE(given.font.toString().toStdString());
    TzkFontDialogForm form(nullptr);
    form.SetSelectedFont(&given);
    // Delivers the events still queued after the font is shown, so a late change to the controls
    // would be seen in the font taken back.
    QCoreApplication::processEvents();
    // Set up before ShowModal, which does not return until the dialog is closed. The cast to a
    // reference throws if some other form is the one being answered.
    const auto responder = Respond([](vcl::TForm& f) { dynamic_cast<TzkFontDialogForm&>(f).ButtonOk()->click(); });
    ASSERT_EQ(form.ShowModal(), vcl::mrOk);
    // Starts with a default font and clNone, which none of the cases use, so an output left
    // unwritten cannot pass for the given font.
    vcl::TFont taken{QFont(), vcl::clNone};
    form.GetSelectedFont(&taken);
    EXPECT_EQ(taken.font.family(), given.font.family());
    // One of the two sizes is -1 in each case: 12 points gives pixelSize() -1, and PixelFont(11)
    // gives pointSize() -1. Checking both shows that the unit was kept, not just the number.
    EXPECT_EQ(taken.font.pointSize(), given.font.pointSize());
    EXPECT_EQ(taken.font.pixelSize(), given.font.pixelSize());
    EXPECT_EQ(taken.color, given.color);
    // Covers what the single checks above leave out, such as the four styles.
    EXPECT_EQ(taken, given);
  }
}

// Every control is changed except the underline box, so the underline expected below can only come
// from the font given at the start.
TEST(ZkFontDialogForm, EditedControlsReachTheFont) {
  TzkFontDialogForm form(nullptr);
  const vcl::TFont given{MakeFont("DejaVu Sans", 10, true, false, true, false), vcl::clRed};
  form.SetSelectedFont(&given);
  form.EditFontName()->setCurrentText("DejaVu Serif");
  form.EditFontSize()->setValue(14);
  form.EditFontColor()->SetSelected(vcl::clNavy);
  form.CheckFontIsBold()->setChecked(false);
  form.CheckFontIsItalic()->setChecked(true);
  form.CheckFontIsStrikeOut()->setChecked(true);
  vcl::TFont taken;
  form.GetSelectedFont(&taken);
  EXPECT_EQ(taken.font.family(), "DejaVu Serif");
  EXPECT_EQ(taken.font.pointSize(), 14);
  EXPECT_EQ(taken.color, vcl::clNavy);
  EXPECT_FALSE(taken.font.bold());
  EXPECT_TRUE(taken.font.italic());
  EXPECT_TRUE(taken.font.underline());
  EXPECT_TRUE(taken.font.strikeOut());
  // GetSelectedFont stores the controls' state in the working font too, not only in the caller's
  // font.
  EXPECT_EQ(form.WorkingFont(), taken);
}

TEST(ZkFontDialogForm, GetSelectedFontWithoutATargetStillTakesTheControls) {
  TzkFontDialogForm form(nullptr);
  const vcl::TFont given{MakeFont("DejaVu Sans", 10, false, false, false, false), vcl::clRed};
  form.SetSelectedFont(&given);
  form.CheckFontIsUnderline()->setChecked(true);
  // With no target the call still moves the ticked underline into the working font.
  form.GetSelectedFont(nullptr);
  EXPECT_TRUE(form.WorkingFont().font.underline());

  // SetSelectedFont without a font shows the working font again.
  form.CheckFontIsUnderline()->setChecked(false);
  form.EditFontSize()->setValue(40);
  // The unticked box and the size 40 were never taken into the working font, so showing it again
  // drops both: underline returns, and the size goes back to 10.
  form.SetSelectedFont(nullptr);
  EXPECT_TRUE(form.CheckFontIsUnderline()->isChecked());
  EXPECT_EQ(form.EditFontSize()->value(), 10);
}

TEST(ZkFontDialogForm, SizeZeroGivesTheDefaultSize) {
  // One font is sized in points and one in pixels, so the old size has to give way in either unit.
  const vcl::TFont cases[] = {
      {MakeFont("DejaVu Sans", 20, false, false, false, false), vcl::clRed},
      PixelFont(30),
  };
  for (const vcl::TFont& given : cases) {
    TzkFontDialogForm form(nullptr);
    form.SetSelectedFont(&given);
    form.EditFontSize()->setValue(0);
    vcl::TFont taken;
    form.GetSelectedFont(&taken);
    const QFont standard = QGuiApplication::font();
    // Both units are compared because the application's font may be sized in either; the unit not
    // in use reads -1 on both sides.
    EXPECT_EQ(taken.font.pointSizeF(), standard.pointSizeF());
    EXPECT_EQ(taken.font.pixelSize(), standard.pixelSize());
    EXPECT_GT(QFontInfo(taken.font).pixelSize(), 0);
    EXPECT_EQ(taken.font.family(), given.font.family());
  }
}

TEST(ZkFontDialogForm, StandardDialogCancelledOrAccepted) {
  struct Case {
    bool accept;
    Shown expected;
  };
  // When cancelled, the size 15 typed before the dialog stays. When accepted, name, size and
  // styles come from the dialog, while the colour stays red in both cases.
  const Case cases[] = {
      {false, {"DejaVu Sans", 15, vcl::clRed, {true, false, true, false}}},
      {true, {"DejaVu Serif", 20, vcl::clRed, {false, true, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept ? "accepted" : "cancelled");
    TzkFontDialogForm form(nullptr);
    const vcl::TFont given{MakeFont("DejaVu Sans", 10, true, false, true, false), vcl::clRed};
    form.SetSelectedFont(&given);
    form.EditFontSize()->setValue(15);  // not yet in the working font
    QFont opened_at;
    services::ScopedModalResponder responder([&](QDialog& d) {
      auto& dialog = dynamic_cast<QFontDialog&>(d);
      opened_at = dialog.currentFont();
      // Changed before either answer, so the cancelled case proves that the dialog's choice is
      // dropped.
      dialog.setCurrentFont(MakeFont("DejaVu Serif", 20, false, true, false, false));
      if (c.accept) {
        dialog.accept();
      } else {
        dialog.reject();
      }
    });
    // The responder runs inside this click, so opened_at is filled by the time the click returns.
    form.Button1()->click();
    EXPECT_EQ(opened_at.family(), "DejaVu Sans");
    // 15 and not the given 10: the form takes its controls into the font before it opens the
    // dialog.
    EXPECT_EQ(opened_at.pointSize(), 15);
    EXPECT_TRUE(opened_at.bold());
    EXPECT_TRUE(opened_at.underline());
    ExpectShown(form, c.expected);
  }
}

}  // namespace
}  // namespace tabulon::viewer
