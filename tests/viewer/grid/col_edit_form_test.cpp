// The table editor over a TzkDBGrid (and a plain data grid) with its layout
// saver: the modal run through the saver, every option written through its
// saver property (and not while its control is off), the zk-only options,
// the column table's toggles, popups, insert and delete, fonts and colours,
// the checks before "Принять", "По умолчанию", its own column widths, and
// screenshots of two pages.
#include "viewer/grid/col_edit_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

#include "platform/grids/inplace_edit.h"
#include "platform/grids/string_grid.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "services/core/app_data_folder.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"
#include "services/gui/show_hint.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/screenshots.h"
#include "tests/viewer/grid/popup_fixtures.h"
#include "viewer/dialogs/new_field_form.h"
#include "viewer/dialogs/zk_color_dialog_form.h"
#include "viewer/dialogs/zk_font_dialog_form.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/grid_layout_record.h"
#include "viewer/grid/zk_db_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using ::testing::HasSubstr;
using vcl::TColor;

// Answers the next modal forms once each is the active window.
services::ScopedModalFormResponder Respond(std::function<void(vcl::TForm&)> answer) {
  // The caller keeps the returned object in a variable for as long as the modal form may come up.
  // The answer is moved into the inner lambda, so a temporary passed as argument is fine, but what
  // it captures by reference must outlive the responder.
  return services::ScopedModalFormResponder([answer = std::move(answer)](vcl::TForm& form) {
    // Typed keys and focus need an active window. This is an EXPECT so that a form which never
    // becomes active is still answered; otherwise nobody would close it and its modal loop would
    // go on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << qPrintable(form.ClassName());
    answer(form);
  });
}

// A TzkDBGrid over five sample rows with its layout saver, loaded as its
// form would load it.
// The layout file of an earlier test is removed first.
struct ZkSetup {
  // The order counts: the grid is named before the saver is asked for its layout file, and the
  // file is removed before Loaded() runs, so the load finds no layout left from another test.
  ZkSetup() : rig(5) {
    rig.grid.SetName(QStringLiteral("EditorGrid"));
    QFile::remove(Saver().LayoutFileName());
    rig.grid.Loaded();
  }
  TDBGridSaver& Saver() { return *rig.grid.Saver(); }
  // The index counts grid columns from 0. In the editor's table row 0 is the header, so Column(0)
  // is row 1, Column(1) is row 2, and so on throughout these tests.
  vcl::TColumn& Column(int index) { return *rig.grid.Columns()[index]; }
  testing::GridRig<TzkDBGrid> rig;
};

// Handled errors go to a list instead of a message box.
struct ErrorSink {
  // The sink captures this object's address, so an ErrorSink has to stay where it was made. The
  // destructor puts the previous sink back, which keeps later tests from writing to a dead list.
  ErrorSink() {
    previous = vcl::SetExceptionSink([this](const QString& message) { messages.append(message); });
  }
  ~ErrorSink() { vcl::SetExceptionSink(std::move(previous)); }
  QStringList messages;
  vcl::ExceptionSink previous;
};

// A left click in the middle of a cell (scrolled into view first) of a
// shown table.
void ClickCell(vcl::TStringGrid& grid, int col, int row) {
  // Cell rectangles are meaningful once the window has been laid out, so the window is shown and
  // its pending events are handled before a position is taken.
  if (!grid.window()->isVisible()) {
    grid.window()->show();
    QApplication::processEvents();
  }
  // Scrolls sideways only; the row has to be in view already. The rectangle is read again on the
  // next line because scrolling moves the cell.
  if (!grid.viewport()->rect().contains(grid.CellRect(col, row))) grid.SetLeftCol(col);
  const QPoint at = grid.CellRect(col, row).center();
  QWidget* viewport = grid.viewport();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The button list of a mouse event tells the state after it, so the press carries the left
    // button and the release carries none.
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

// Types `text` over the cell's text in the table's cell editor.
void TypeInCell(vcl::TStringGrid& grid, int col, int row, const QString& text) {
  // Selecting the whole text first makes the keys replace it instead of adding to it. The editor
  // stays open afterwards, and the typed text is already in the cell, as the width test below
  // relies on.
  grid.FocusCell(col, row);
  grid.ShowEditor();
  grid.InplaceEditor()->selectAll();
  QTest::keyClicks(grid.InplaceEditor(), text);
}

// The row of a field in the table; -1 when none.
int RowOf(const TColEditForm& form, const QString& field) {
  // Starts below the header row and returns the first match. If a field is listed twice, the row
  // found is the upper one.
  for (int row = 1; row < form.SGFields()->RowCount(); ++row) {
    if (form.SGFields()->Cells(kColField, row) == field) return row;
  }
  return -1;
}

TEST(ColEditForm, AcceptThroughTheSaverWritesTheColumnRecord) {
  ZkSetup setup;
  // This lambda runs inside DoEditor(), while the form is modal. Its click on the accept button is
  // what lets that call return, so the checks after the call see the finished result.
  const auto responder = Respond([](vcl::TForm& shown) {
    auto& form = dynamic_cast<TColEditForm&>(shown);
    EXPECT_EQ(form.windowTitle(), "Редактор таблицы");
    EXPECT_EQ(form.PageControl1()->currentIndex(), 0);
    TypeInCell(*form.SGFields(), kColWidth, 1, QStringLiteral("80"));
    ASSERT_EQ(form.SGFields()->Cells(kColVisible, 1), "Да");
    ClickCell(*form.SGFields(), kColVisible, 1);
    EXPECT_EQ(form.SGFields()->Cells(kColVisible, 1), "Нет");
    EXPECT_FALSE(form.SGFields()->EditorMode()) << "a toggle leaves the cell editor";
    form.BitBtnOk()->click();
  });
  setup.Saver().DoEditor();
  // The commas on both sides are part of the check: ",Width=80," would not match "Width=800" or a
  // key that merely ends in "Width".
  EXPECT_THAT(setup.Saver().Values().Values(QStringLiteral("Column000")).toStdString(),
              HasSubstr(",Width=80,Visible=0,"));
  EXPECT_EQ(setup.Column(0).Width(), 80);
  EXPECT_FALSE(setup.Column(0).Visible());
}

TEST(ColEditForm, SaverDisablesInsertWhenItForbidsAddedColumns) {
  for (const bool forbidden : {false, true}) {
    ZkSetup setup;
    setup.Saver().SetCannotAddColumns(forbidden);
    bool enabled = !forbidden;
    const auto responder =
        Respond([&](vcl::TForm& shown) { enabled = dynamic_cast<TColEditForm&>(shown).BitBtnInsert()->isEnabled(); });
    setup.Saver().DoEditor();
    EXPECT_EQ(enabled, !forbidden);
  }
}

TEST(ColEditForm, FillsOneRowPerGridColumn) {
  ZkSetup setup;
  // The blanks around the caption are there to be dropped: the table is expected to show "Имя"
  // without them.
  setup.Column(1).Title().SetCaption(QStringLiteral("  Имя  "));
  setup.Column(1).SetAlignment(vcl::TAlignment::taCenter);
  setup.Column(1).SetReadOnly(true);
  setup.Column(1).Title().SetAlignment(vcl::TAlignment::taRightJustify);
  TColEditForm form(setup.Saver());
  ASSERT_EQ(form.DataRowCount(), setup.rig.grid.Columns().Count());
  // Listed in the order of the table's columns: ID, field, title, width, visible, alignment,
  // read-only, title alignment, font and title font. A column moved in the editor has to be moved
  // here too.
  const QStringList expected = {QString::number(setup.Column(1).ID()),
                                QStringLiteral("NAME"),
                                QStringLiteral("Имя"),
                                QString::number(setup.Column(1).Width()),
                                QStringLiteral("Да"),
                                QStringLiteral("По центру"),
                                QStringLiteral("Да"),
                                QStringLiteral("Правое"),
                                setup.Column(1).Font().font.family(),
                                setup.Column(1).Title().Font().font.family()};
  EXPECT_EQ(form.SGFields()->Rows(2), expected);
  EXPECT_EQ(form.SGFields()->Cells(kColVisible, 0), "Видимо");
  EXPECT_EQ(form.RowObject(2)->Color, setup.Column(1).Color());
  EXPECT_EQ(form.RowObject(2)->TitleColor, setup.Column(1).Title().Color());
  // The header row has no column settings behind it, so code that walks the rows must start at 1
  // or check for null.
  EXPECT_EQ(form.RowObject(0), nullptr);
}

// ---- Options: each control against its saver property.

struct CheckCase {
  const char* name;
  // Pointers to member functions let one loop run over all the boxes: the control is called on the
  // form and the property on the saver.
  QCheckBox* (TColEditForm::*control)() const;
  bool (TDBGridSaver::*property)() const;
  // True when the property is left as it was if the box is disabled at the moment of accepting;
  // false when the box's state is written even then.
  bool when_enabled;
};
// An option added to the editor needs a row here to be covered by both loops below. Its last value
// has to match how the accept step treats a disabled box.
const CheckCase kCheckCases[] = {
    {"Indicator", &TColEditForm::CheckIndicator, &TDBGridSaver::Indicator, false},
    {"TitleHotTrack", &TColEditForm::CheckTitleHotTrack, &TDBGridSaver::TitleHotTrack, true},
    {"TabStop", &TColEditForm::CheckTabStop, &TDBGridSaver::TabStop, false},
    {"AlwaysShowEditor", &TColEditForm::CheckAlwaysShowEditor, &TDBGridSaver::AlwaysShowEditor, false},
    {"AlwaysShowSelection", &TColEditForm::CheckAlwaysShowSelection, &TDBGridSaver::AlwaysShowSelection, true},
    {"MultiSelect", &TColEditForm::CheckMultiSelect, &TDBGridSaver::MultiSelect, false},
    {"Title", &TColEditForm::CheckTitle, &TDBGridSaver::CheckTitle, false},
    {"SelectRows", &TColEditForm::CheckSelectROws, &TDBGridSaver::SelectRows, false},
    {"Enter2Tab", &TColEditForm::CheckEnter2Tab, &TDBGridSaver::Enter2Tab, false},
    {"CellHint", &TColEditForm::CheckCELLHint, &TDBGridSaver::CellHint, true},
    {"ColLines", &TColEditForm::CHECKVertLine, &TDBGridSaver::ColLines, false},
    {"RowLines", &TColEditForm::CheckHORZLINE, &TDBGridSaver::RowLines, false},
    {"RowSizing", &TColEditForm::CheckRowSizing, &TDBGridSaver::RowSizing, false},
    {"ColSizing", &TColEditForm::CheckColSizing, &TDBGridSaver::ColSizing, false},
    {"ColMoving", &TColEditForm::CheckColmoving, &TDBGridSaver::ColMoving, false},
    {"AutoSizeColumns", &TColEditForm::CheckAutoSizeColumns, &TDBGridSaver::AutoSizeColumns, false},
    {"ReadOnly", &TColEditForm::CheckReadOnly, &TDBGridSaver::ReadOnly, true},
};

TEST(ColEditForm, CheckBoxesRoundTripThroughTheSaver) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    // The test flips whatever value it finds instead of assuming a default, so it holds for
    // options that start on as well as for those that start off.
    const bool before = (saver.*c.property)();
    {
      TColEditForm form(saver);
      QCheckBox* check = (form.*c.control)();
      // A disabled box whose property is written only while enabled would not be stored, and the
      // test would then fail for the wrong reason; hence the hard stop.
      ASSERT_TRUE(check->isEnabled());
      EXPECT_EQ(check->isChecked(), before);
      check->setChecked(!before);
      form.BitBtnOk()->click();
      EXPECT_EQ(form.ModalResult(), vcl::mrOk);
    }
    EXPECT_EQ((saver.*c.property)(), !before);
    // A second form reads the value back from the saver, which covers the other direction: from
    // property to control.
    TColEditForm again(saver);
    EXPECT_EQ((again.*c.control)()->isChecked(), !before) << "shown again";
  }
}

TEST(ColEditForm, CheckBoxesThatCountOnlyWhileEnabled) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    const bool before = (saver.*c.property)();
    TColEditForm form(saver);
    QCheckBox* check = (form.*c.control)();
    // The state is changed before the box is disabled. Without that change, an unwritten property
    // and a written one would look the same.
    check->setChecked(!before);
    check->setEnabled(false);
    form.BitBtnOk()->click();
    EXPECT_EQ((saver.*c.property)(), c.when_enabled ? before : !before);
  }
}

struct NumberCase {
  const char* name;
  QSpinBox* (TColEditForm::*control)() const;
  int (TDBGridSaver::*property)() const;
  // The number as the user sees it in the spin box; the saver may hold it in another unit.
  int shown;
  // The number the saver must hold afterwards. It equals the shown one except for HintInterval,
  // where 7 in the box is stored as 7000, seconds turned into milliseconds.
  int stored;
  bool when_enabled;
};
const NumberCase kNumberCases[] = {
    {"FixedCols", &TColEditForm::EditColCount, &TDBGridSaver::FixedCols, 2, 2, true},
    {"GridLineWidth", &TColEditForm::EditGridLineWidth, &TDBGridSaver::GridLineWidth, 3, 3, false},
    {"StrippedRows", &TColEditForm::EditStrippedRows, &TDBGridSaver::StrippedRows, 3, 3, true},
    {"StrippedRowShadowLumi", &TColEditForm::EditStrippedRowShadowLumi, &TDBGridSaver::StrippedRowShadowLumi, 24, 24,
     true},
    {"TitleMinHeight", &TColEditForm::EditTitleMinHeight, &TDBGridSaver::TitleMinHeight, 150, 150, false},
    {"MaxColumnWidth", &TColEditForm::EditMaxColumnWidth, &TDBGridSaver::MaxColumnWidth, 300, 300, false},
    {"CELLROWS", &TColEditForm::EditCellRows, &TDBGridSaver::CELLROWS, 120, 120, false},
    {"HintInterval", &TColEditForm::EditHintInterval, &TDBGridSaver::HintInterval, 7, 7000, true},
};

TEST(ColEditForm, NumbersRoundTripThroughTheSaver) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    // A case whose value is already the default would pass without anything being written, so such
    // a value is refused at once.
    ASSERT_NE((saver.*c.property)(), c.stored);
    {
      TColEditForm form(saver);
      (form.*c.control)()->setValue(c.shown);
      form.BitBtnOk()->click();
    }
    EXPECT_EQ((saver.*c.property)(), c.stored);
    TColEditForm again(saver);
    EXPECT_EQ((again.*c.control)()->value(), c.shown) << "shown again";
    again.BitBtnCancel()->click();
  }
}

TEST(ColEditForm, NumbersThatCountOnlyWhileEnabled) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    const int before = (saver.*c.property)();
    TColEditForm form(saver);
    (form.*c.control)()->setValue(c.shown);
    (form.*c.control)()->setEnabled(false);
    form.BitBtnOk()->click();
    // Compares with the stored number, not the shown one: were HintInterval written while
    // disabled, it would be 7000 and not 7.
    EXPECT_EQ((saver.*c.property)(), c.when_enabled ? before : c.stored);
  }
}

// The values are the entry positions in the drawing style box and are also compared with the
// saver's DrawingStyle(), so their order must follow that list.
enum Style : int { kClassic = 0, kThemed = 1, kGradient = 2 };

struct ColorCase {
  const char* name;
  vcl::TColorBox* (TColEditForm::*control)() const;
  TColor (TDBGridSaver::*property)() const;
  // A drawing style in which the box is enabled. It is chosen before the colour, because a box
  // that does not belong to the current style is off.
  Style style;
  TColor value;
  bool when_enabled;
};
const ColorCase kColorCases[] = {
    {"Color", &TColEditForm::EditColor, &TDBGridSaver::Color, kGradient, vcl::clYellow, false},
    {"FixedColor", &TColEditForm::EditFixedColor, &TDBGridSaver::FixedColor, kClassic, vcl::clAqua, true},
    {"ColorLine", &TColEditForm::EditLineColor, &TDBGridSaver::ColorLine, kClassic, vcl::clRed, true},
    {"HighlightColor", &TColEditForm::EditHighlightColor, &TDBGridSaver::HighlightColor, kClassic, vcl::clLime, true},
    {"GradientStartColor", &TColEditForm::EditGradientStartColor, &TDBGridSaver::GradientStartColor, kGradient,
     vcl::clTeal, true},
    {"GradientEndColor", &TColEditForm::EditGradientEndColor, &TDBGridSaver::GradientEndColor, kGradient, vcl::clNavy,
     true},
    {"GradientHighlightStartColor", &TColEditForm::EditGradientHighlightStartColor,
     &TDBGridSaver::GradientHighlightStartColor, kGradient, vcl::clPurple, true},
    {"GradientHighlightEndColor", &TColEditForm::EditGradientHighlightEndColor,
     &TDBGridSaver::GradientHighlightEndColor, kGradient, vcl::clOlive, true},
    {"HighlightTextColor", &TColEditForm::EditHighlightTextColor, &TDBGridSaver::HighlightTextColor, kThemed,
     vcl::clMaroon, false},
    {"FullRowSelectionColor", &TColEditForm::EditFullRowSelectionColor, &TDBGridSaver::FullRowSelectionColor, kThemed,
     vcl::clSilver, true},
};

TEST(ColEditForm, ColoursRoundTripThroughTheSaver) {
  for (const ColorCase& c : kColorCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    ASSERT_NE((saver.*c.property)(), c.value);
    {
      TColEditForm form(saver);
      // Choosing the style comes first, since it switches the colour boxes on or off. For example,
      // FixedColor is open in the classic style and closed in the gradient one.
      form.EditDrawingStyle()->setCurrentIndex(c.style);
      ASSERT_TRUE((form.*c.control)()->isEnabled());
      (form.*c.control)()->SetSelected(c.value);
      form.BitBtnOk()->click();
    }
    EXPECT_EQ((saver.*c.property)(), c.value);
    EXPECT_EQ(saver.DrawingStyle(), c.style);
    TColEditForm again(saver);
    EXPECT_EQ((again.*c.control)()->Selected(), c.value) << "shown again";
  }
}

TEST(ColEditForm, ColoursThatCountOnlyWhileEnabled) {
  for (const ColorCase& c : kColorCases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    const TColor before = (saver.*c.property)();
    TColEditForm form(saver);
    // Disabling has to come after the style is chosen, because a change of style sets the enabled
    // state of the boxes again and would undo it.
    form.EditDrawingStyle()->setCurrentIndex(c.style);
    (form.*c.control)()->SetSelected(c.value);
    (form.*c.control)()->setEnabled(false);
    form.BitBtnOk()->click();
    EXPECT_EQ((saver.*c.property)(), c.when_enabled ? before : c.value);
  }
}

TEST(ColEditForm, DefaultColourEntriesResolveToTheBoxDefaults) {
  struct Case {
    const char* name;
    vcl::TColorBox* (TColEditForm::*control)() const;
    TColor (TDBGridSaver::*property)() const;
    Style style;
    TColor selected;
    // What the saver must hold once the form is accepted. For instance, the default entry in
    // GradientStartColor is stored as white, and in HighlightTextColor as no colour.
    TColor expected;
  };
  // Made just to ask a grid for its default colour, which the first case needs as its expected
  // value. The loop uses a new setup for each case.
  ZkSetup probe;
  const Case cases[] = {
      {"Color", &TColEditForm::EditColor, &TDBGridSaver::Color, kGradient, vcl::clDefault,
       probe.rig.grid.ThisDefaultColor()},
      {"FixedColor none", &TColEditForm::EditFixedColor, &TDBGridSaver::FixedColor, kClassic, vcl::clNone,
       vcl::clBtnFace},
      {"GradientStartColor", &TColEditForm::EditGradientStartColor, &TDBGridSaver::GradientStartColor, kGradient,
       vcl::clDefault, vcl::clWhite},
      {"HighlightTextColor", &TColEditForm::EditHighlightTextColor, &TDBGridSaver::HighlightTextColor, kThemed,
       vcl::clDefault, vcl::clNone},
      // The full-row colour is taken as chosen.
      {"FullRowSelectionColor", &TColEditForm::EditFullRowSelectionColor, &TDBGridSaver::FullRowSelectionColor, kThemed,
       vcl::clDefault, vcl::clDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TColEditForm form(setup.Saver());
    form.EditDrawingStyle()->setCurrentIndex(c.style);
    (form.*c.control)()->SetSelected(c.selected);
    form.BitBtnOk()->click();
    EXPECT_EQ((setup.Saver().*c.property)(), c.expected);
  }
}

TEST(ColEditForm, LayoutsShowTheGridsAndRoundTrip) {
  ZkSetup setup;
  // Top is not the entry the title layout starts with, so a form that failed to read the grid's
  // value and fell back to the middle would be noticed.
  setup.Saver().SetCellLayout(vcl::TTextLayout::tlTop);
  {
    TColEditForm form(setup.Saver());
    EXPECT_EQ(form.EditCellLayout()->currentText(), "По верхнему краю");
    EXPECT_EQ(form.EditTitleLayout()->currentText(), "Середина ячейки");
    EXPECT_EQ(form.EditCellLayout()->count(), 3);
    form.BitBtnOk()->click();
  }
  EXPECT_EQ(setup.rig.grid.CellLayout(), vcl::TTextLayout::tlTop) << "accepting untouched keeps top";
  {
    TColEditForm form(setup.Saver());
    form.EditTitleLayout()->setCurrentIndex(2);
    form.BitBtnOk()->click();
  }
  EXPECT_EQ(setup.rig.grid.TitleLayout(), vcl::TTextLayout::tlBottom);
  {
    TColEditForm form(setup.Saver());
    form.EditCellLayout()->setCurrentIndex(1);
    // The middle entry is chosen and the box is then disabled; the grid must keep top, which shows
    // that the layout is written only from an enabled box.
    form.EditCellLayout()->setEnabled(false);
    form.BitBtnOk()->click();
  }
  EXPECT_EQ(setup.rig.grid.CellLayout(), vcl::TTextLayout::tlTop) << "not written while disabled";
}

TEST(ColEditForm, FontButtonsEditTheEditorFonts) {
  struct Case {
    const char* name;
    QPushButton* (TColEditForm::*button)() const;
    vcl::TFont (TDBGridSaver::*property)() const;
  };
  const Case cases[] = {
      {"Font", &TColEditForm::EditFont, &TDBGridSaver::Font},
      {"TitleFont", &TColEditForm::EditTitleFont, &TDBGridSaver::TitleFont},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    {
      TColEditForm form(setup.Saver());
      // Installed before the click, because the click opens the font dialog as a modal form and
      // returns only after the dialog has been closed.
      const auto responder = Respond([](vcl::TForm& shown) {
        auto& dialog = dynamic_cast<TzkFontDialogForm&>(shown);
        dialog.EditFontSize()->setValue(14);
        dialog.CheckFontIsBold()->setChecked(true);
        dialog.ButtonOk()->click();
      });
      (form.*c.button)()->click();
      form.BitBtnOk()->click();
    }
    // Read after both dialogs were accepted: the font dialog passes its result to the editor, and
    // the editor passes it to the saver when its own accept button is pressed.
    const vcl::TFont font = (setup.Saver().*c.property)();
    EXPECT_EQ(vcl::FontPointSize(font.font), 14);
    EXPECT_TRUE(font.font.bold());
  }
}

TEST(ColEditForm, DrawingStyleEnablesItsColourBoxes) {
  struct Case {
    Style style;
    bool gradient;
    bool classic;
    vcl::TGridDrawingStyle preview;
  };
  const Case cases[] = {
      {kClassic, false, true, vcl::TGridDrawingStyle::gdsClassic},
      {kThemed, false, false, vcl::TGridDrawingStyle::gdsThemed},
      {kGradient, true, false, vcl::TGridDrawingStyle::gdsGradient},
  };
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  // One form goes through the three styles in turn, so each step also shows that the boxes opened
  // by the step before are closed again, as with the classic ones on the change to themed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    form.EditDrawingStyle()->setCurrentIndex(c.style);
    for (vcl::TColorBox* box : {form.EditGradientStartColor(), form.EditGradientEndColor(),
                                form.EditGradientHighlightStartColor(), form.EditGradientHighlightEndColor()}) {
      EXPECT_EQ(box->isEnabled(), c.gradient) << qPrintable(box->objectName());
    }
    for (vcl::TColorBox* box : {form.EditFixedColor(), form.EditLineColor(), form.EditHighlightColor()}) {
      EXPECT_EQ(box->isEnabled(), c.classic) << qPrintable(box->objectName());
    }
    EXPECT_TRUE(form.EditHighlightTextColor()->isEnabled());
    EXPECT_EQ(form.SGFields()->DrawingStyle(), c.preview);
  }
  form.EditDrawingStyle()->setCurrentIndex(kGradient);
  form.EditGradientStartColor()->SetSelected(vcl::clRed);
  EXPECT_EQ(form.SGFields()->GradientStartColor(), vcl::clRed) << "the table previews the gradient";
}

TEST(ColEditForm, PlainGridHasNoZkOptions) {
  testing::GridRig<vcl::TDBGrid> rig(3);
  // A saver without an owner, tied to the grid by hand. The plain grid brings no saver of its own
  // as TzkDBGrid does.
  TDBGridSaver saver(nullptr);
  saver.SetThisGrid(&rig.grid);
  TColEditForm form(saver);
  // These controls belong to options which the plain grid lacks. They have to be off rather than
  // hidden, and accepting the form further down must still work with them disabled.
  for (QWidget* control : std::initializer_list<QWidget*>{
           form.EditTitleMinHeight(), form.EditMaxColumnWidth(), form.EditHintInterval(), form.EditCellRows(),
           form.CheckEnter2Tab(), form.EditCellLayout(), form.EditTitleLayout(), form.CheckCELLHint(),
           form.CheckRowSizing(), form.CheckColSizing(), form.CheckColmoving(), form.CheckAutoSizeColumns(),
           form.CHECKVertLine(), form.CheckHORZLINE()}) {
    EXPECT_FALSE(control->isEnabled()) << qPrintable(control->objectName());
  }
  for (QWidget* control : std::initializer_list<QWidget*>{form.CheckIndicator(), form.CheckTitle(), form.EditColor(),
                                                          form.EditGridLineWidth(), form.CheckMultiSelect()}) {
    EXPECT_TRUE(control->isEnabled()) << qPrintable(control->objectName());
  }
  EXPECT_EQ(form.DataRowCount(), rig.grid.Columns().Count());
  form.CheckIndicator()->setChecked(false);
  form.BitBtnOk()->click();
  EXPECT_EQ(form.ModalResult(), vcl::mrOk);
  // Options() is a set of flags, so the indicator bit is tested by itself and the other options do
  // not matter.
  EXPECT_FALSE(rig.grid.Options() & vcl::dgIndicator);
}

TEST(ColEditForm, NegativeFrozenColumnsAndDefaultReadOnlyDisableTheirControls) {
  TDBGridSaver saver(nullptr);  // no grid: the saver's neutral values
  TColEditForm form(saver);
  EXPECT_EQ(saver.FixedCols(), -1);
  EXPECT_FALSE(form.EditColCount()->isEnabled());
  // The saver reports -1 for the frozen columns; the spin box shows 0 instead and is disabled, so
  // that 0 is not written back as a real choice.
  EXPECT_EQ(form.EditColCount()->value(), 0);
  EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("LabelColCount"))->isEnabled()) << "with its label";
  EXPECT_EQ(form.DataRowCount(), 0);
  // RowCount() is 2 with no columns at all: the header and one blank row. Code that needs the
  // number of columns has to use DataRowCount(), which is 0 here.
  EXPECT_EQ(form.SGFields()->RowCount(), 2) << "one blank row";
  EXPECT_FALSE(form.BitBtnDelete()->isEnabled());

  testing::GridRig<vcl::TDBGrid> rig(3);
  // The grid is read-only before the saver is attached and loaded, so the saver takes this as the
  // grid's initial state, and the editor then offers no way to lift it.
  rig.grid.SetReadOnly(true);
  TDBGridSaver read_only(nullptr);
  read_only.SetThisGrid(&rig.grid);
  read_only.Loaded();
  TColEditForm other(read_only);
  EXPECT_FALSE(other.CheckReadOnly()->isEnabled());
}

// ---- The column table.

TEST(ColEditForm, AlignmentPopupWritesTheCurrentCell) {
  struct Case {
    // The position in the alignment menu, so the cases also fix the order of its entries.
    int item;
    const char* text;
    vcl::TAlignment stored;
  };
  const Case cases[] = {
      {0, "Левое", vcl::TAlignment::taLeftJustify},
      {1, "По центру", vcl::TAlignment::taCenter},
      {2, "Правое", vcl::TAlignment::taRightJustify},
  };
  // Both alignment columns share one popup. The cell clicked last decides whether the choice goes
  // to the column or to its title.
  for (const int col : {kColAlignment, kColTitleAlignment}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      ZkSetup setup;
      {
        TColEditForm form(setup.Saver());
        ClickCell(*form.SGFields(), col, 3);
        EXPECT_TRUE(form.PopupMenuAlignment()->isVisible());
        form.PopupMenuAlignment()->actions()[c.item]->trigger();
        // Triggering an action from code does not close its menu, so the popup is hidden by hand
        // before the form is used further.
        form.PopupMenuAlignment()->hide();
        EXPECT_EQ(form.SGFields()->Cells(col, 3), c.text);
        form.BitBtnOk()->click();
      }
      const vcl::TColumn& column = setup.Column(2);
      EXPECT_EQ(col == kColAlignment ? column.Alignment() : column.Title().Alignment(), c.stored);
    }
  }
}

TEST(ColEditForm, ReadOnlyToggleReachesTheColumn) {
  ZkSetup setup;
  {
    TColEditForm form(setup.Saver());
    ClickCell(*form.SGFields(), kColReadOnly, 2);
    EXPECT_EQ(form.SGFields()->Cells(kColReadOnly, 2), "Да");
    // The cell starts at "Нет", so two clicks bring it back. Columns 1 and 2 together show that
    // the toggle follows the clicked row and touches no other.
    ClickCell(*form.SGFields(), kColReadOnly, 3);
    ClickCell(*form.SGFields(), kColReadOnly, 3);
    EXPECT_EQ(form.SGFields()->Cells(kColReadOnly, 3), "Нет") << "two clicks toggle back";
    form.BitBtnOk()->click();
  }
  EXPECT_TRUE(setup.Column(1).ReadOnly());
  EXPECT_FALSE(setup.Column(2).ReadOnly());
}

TEST(ColEditForm, AddedColumnsCanBeDeletedAndFormColumnsCannot) {
  ZkSetup setup;
  // Restoring finds a record's column by its field: a field the grid does
  // not show yet is added as a column of its own.
  setup.rig.grid.Columns().SetState(vcl::TDBGridColumnsState::csCustomized);
  // The grid had eight columns, 0 to 7. With the last one gone, NOTE is a dataset field without a
  // column, so inserting it later gives the grid a column it does not have yet.
  setup.rig.grid.Columns().Delete(7);  // NOTE
  const int columns = setup.rig.grid.Columns().Count();
  // Makes the answer for one insert dialog. The field name is captured as a pointer, which is fine
  // for the string literals passed below but would not be for a temporary buffer.
  const auto pick = [](const char* field) {
    return Respond([field](vcl::TForm& shown) {
      auto& dialog = dynamic_cast<TNewFieldForm&>(shown);
      EXPECT_EQ(dialog.EditField()->currentIndex(), -1) << "no selection";
      EXPECT_EQ(dialog.EditField()->count(), 8) << "every field of the dataset";
      dialog.EditField()->setCurrentText(QString::fromLatin1(field));
      dialog.BitBtnOk()->click();
    });
  };
  {
    TColEditForm form(setup.Saver());
    vcl::TStringGrid& table = *form.SGFields();
    table.FocusCell(kColField, 1);
    EXPECT_FALSE(form.BitBtnDelete()->isEnabled()) << "a column of the form";
    {
      const auto responder = pick("PRICE");
      form.BitBtnInsert()->click();
    }
    ASSERT_EQ(form.DataRowCount(), columns + 1);
    // The new row is the last one. As the header takes row 0, its number equals the new count of
    // data rows: with 7 columns before, it is row 8.
    const int added = columns + 1;
    EXPECT_EQ(table.Row(), added);
    // A new column starts with ID -1, the field name as its title, width 50, visible, left-aligned
    // and writable, and with the editor's current fonts.
    EXPECT_EQ(table.Rows(added), (QStringList{"-1", "PRICE", "PRICE", "50", "Да", "Левое", "Нет", "Левое",
                                              form.EditorFont().font.family(), form.EditorTitleFont().font.family()}));
    EXPECT_EQ(form.RowObject(added)->Color, form.ChosenColor());
    EXPECT_EQ(form.RowObject(added)->TitleColor, form.ChosenFixedColor());
    EXPECT_TRUE(form.BitBtnDelete()->isEnabled());
    // Deleting a row that was never accepted has to undo the insert within the form alone; the
    // saver has not heard of the column yet.
    form.BitBtnDelete()->click();
    EXPECT_EQ(form.DataRowCount(), columns) << "deleted before accepting";
    EXPECT_EQ(RowOf(form, QStringLiteral("PRICE")), 3) << "the form's own PRICE column stays";
    {
      const auto responder = pick("NOTE");
      form.BitBtnInsert()->click();
    }
    form.BitBtnOk()->click();
  }
  // The deleted PRICE row must leave no trace, so the accepted form adds exactly one column, NOTE,
  // at the end of the grid.
  ASSERT_EQ(setup.rig.grid.Columns().Count(), columns + 1);
  EXPECT_EQ(setup.Column(columns).FieldName(), "NOTE");
  // The record carries the mark of an added column. The form opened next has to tell this column
  // from the form's own ones, because just the added ones may be deleted.
  EXPECT_THAT(setup.Saver().Values().Values(ColumnRecordName(columns)).toStdString(), HasSubstr("Inserted=1"));
  {
    TColEditForm form(setup.Saver());
    const int added = columns + 1;
    form.SGFields()->FocusCell(kColField, added);
    EXPECT_TRUE(form.BitBtnDelete()->isEnabled()) << "an added column after accepting";
    form.SGFields()->FocusCell(kColField, 2);
    EXPECT_FALSE(form.BitBtnDelete()->isEnabled());
    form.BitBtnDelete()->click();
    EXPECT_EQ(form.DataRowCount(), columns + 1) << "a disabled button deletes nothing";
    form.SGFields()->FocusCell(kColField, added);
    form.BitBtnDelete()->click();
    form.BitBtnOk()->click();
  }
  EXPECT_EQ(setup.rig.grid.Columns().Count(), columns);
  // Deleting an accepted column must take its record out of the layout as well, or the next
  // restore would bring the column back.
  EXPECT_EQ(setup.Saver().Values().IndexOfName(ColumnRecordName(columns)), -1);
}

TEST(ColEditForm, ARowBelowADeletedOneKeepsItsTextsAndHeight) {
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  vcl::TStringGrid& table = *form.SGFields();
  const int rows = form.DataRowCount();
  // Adds NOTE and then PRICE, so NOTE is the upper of the two new rows. The responder lives for
  // one round of the loop and answers that round's dialog.
  for (const char* field : {"NOTE", "PRICE"}) {
    const auto responder = Respond([field](vcl::TForm& shown) {
      auto& dialog = dynamic_cast<TNewFieldForm&>(shown);
      dialog.EditField()->setCurrentText(QString::fromLatin1(field));
      dialog.BitBtnOk()->click();
    });
    form.BitBtnInsert()->click();
  }
  ASSERT_EQ(form.DataRowCount(), rows + 2);
  // The lower row gets an unusual height as a marker. With eight rows before, NOTE is row 9 and
  // PRICE row 10; after row 9 is deleted, PRICE must be row 9 and still 41 high.
  table.SetRowHeights(rows + 2, 41);
  table.FocusCell(kColField, rows + 1);
  form.BitBtnDelete()->click();
  ASSERT_EQ(form.DataRowCount(), rows + 1);
  EXPECT_EQ(table.Cells(kColField, rows + 1), QStringLiteral("PRICE"));
  EXPECT_EQ(table.RowHeights(rows + 1), 41) << "the height moved up with its row";
  EXPECT_EQ(table.Row(), rows + 1) << "the row that took the deleted one's place is current";
  // The settings object has to move up together with the texts; otherwise the row would show PRICE
  // with nothing behind it.
  ASSERT_NE(form.RowObject(rows + 1), nullptr);
}

TEST(ColEditForm, CancelledInsertAddsNothing) {
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  const int rows = form.DataRowCount();
  const auto responder =
      Respond([](vcl::TForm& shown) { dynamic_cast<TNewFieldForm&>(shown).BitBtnCancel()->click(); });
  form.BitBtnInsert()->click();
  EXPECT_EQ(form.DataRowCount(), rows);
}

TEST(ColEditForm, RowsFollowTheGridAndFixedColoursUnlessTheyHaveTheirOwn) {
  ZkSetup setup;
  setup.Column(0).SetColor(vcl::clRed);
  setup.Column(0).Title().SetColor(vcl::clLime);
  TColEditForm form(setup.Saver());
  // Column 1 has no colour of its own, so its row starts with the editor's colour and has to
  // follow when that changes. Column 0 was made red beforehand and must stay red.
  const TColor old_color = form.ChosenColor();
  EXPECT_EQ(form.RowObject(2)->Color, old_color);
  form.EditColor()->SetSelected(vcl::clYellow);
  EXPECT_EQ(form.ChosenColor(), vcl::clYellow);
  EXPECT_EQ(form.SGFields()->Color(), vcl::clYellow) << "the preview";
  EXPECT_EQ(form.RowObject(1)->Color, vcl::clRed) << "its own colour";
  EXPECT_EQ(form.RowObject(2)->Color, vcl::clYellow);

  // The fixed colour box is open only in the classic style, so the style is changed before a
  // colour is picked.
  form.EditDrawingStyle()->setCurrentIndex(kClassic);
  form.EditFixedColor()->SetSelected(vcl::clAqua);
  EXPECT_EQ(form.SGFields()->FixedColor(), vcl::clAqua);
  EXPECT_EQ(form.RowObject(1)->TitleColor, vcl::clLime);
  EXPECT_EQ(form.RowObject(2)->TitleColor, vcl::clAqua);
  form.BitBtnOk()->click();

  // Up to here only the form's rows were checked. After accepting, the same four colours must have
  // reached the grid's columns and their titles.
  EXPECT_EQ(setup.Column(0).Color(), vcl::clRed);
  EXPECT_EQ(setup.Column(1).Color(), vcl::clYellow);
  EXPECT_EQ(setup.Column(0).Title().Color(), vcl::clLime);
  EXPECT_EQ(setup.Column(1).Title().Color(), vcl::clAqua);
}

TEST(ColEditForm, ParameterPopupEditsTheColumnsFontsAndColours) {
  struct Case {
    const char* name;
    int col;
    int item;  // "Шрифт" or "Цвет фона"
    // Run on the grid's column 1 after the form is accepted; that is the column behind the clicked
    // row 2.
    std::function<void(const vcl::TColumn&)> expect;
  };
  const Case cases[] = {
      {"font", kColFont, 0, [](const vcl::TColumn& c) { EXPECT_TRUE(c.Font().font.bold()); }},
      {"title font", kColTitleFont, 0, [](const vcl::TColumn& c) { EXPECT_TRUE(c.Title().Font().font.bold()); }},
      {"colour", kColFont, 1, [](const vcl::TColumn& c) { EXPECT_EQ(c.Color(), vcl::clRed); }},
      {"title colour", kColTitleFont, 1, [](const vcl::TColumn& c) { EXPECT_EQ(c.Title().Color(), vcl::clRed); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    {
      TColEditForm form(setup.Saver());
      // The click selects what the popup acts on: the row gives the column, and the font or title
      // font cell decides whether its cells or its title are changed.
      ClickCell(*form.SGFields(), c.col, 2);
      form.PopupMenuParams()->hide();
      // One answer serves both dialogs. The pointer cast gives null for a form that is not the
      // font dialog, and the reference cast in the other branch throws if it is not the colour
      // dialog either.
      const auto responder = Respond([](vcl::TForm& shown) {
        if (auto* font = dynamic_cast<TzkFontDialogForm*>(&shown)) {
          font->CheckFontIsBold()->setChecked(true);
          font->ButtonOk()->click();
        } else {
          auto& color = dynamic_cast<TzkColorDialogForm&>(shown);
          color.EditColor()->SetSelected(vcl::clRed);
          color.Button1()->click();
        }
      });
      form.PopupMenuParams()->actions()[c.item]->trigger();
      form.BitBtnOk()->click();
    }
    c.expect(setup.Column(1));
    EXPECT_FALSE(setup.Column(0).Font().font.bold()) << "other columns keep theirs";
    EXPECT_NE(setup.Column(0).Color(), vcl::clRed);
  }
}

TEST(ColEditForm, ParameterPopupDefaultGivesTheEditorsFontAndColours) {
  ZkSetup setup;
  vcl::TFont big = setup.Column(0).Font();
  big.font.setPointSize(20);
  setup.Column(0).SetFont(big);
  setup.Column(0).SetColor(vcl::clRed);
  TColEditForm form(setup.Saver());
  ClickCell(*form.SGFields(), kColFont, 1);
  EXPECT_TRUE(form.PopupMenuParams()->isVisible());
  form.PopupMenuParams()->hide();
  // Entry 2 is the one that goes back to the defaults. On the font cell it resets both the font
  // and the background, and on the title font cell the same pair for the title.
  form.PopupMenuParams()->actions()[2]->trigger();
  EXPECT_EQ(form.RowObject(1)->Color, form.ChosenColor());
  EXPECT_EQ(form.RowObject(1)->Font, form.EditorFont());
  ClickCell(*form.SGFields(), kColTitleFont, 1);
  form.PopupMenuParams()->hide();
  // Set directly on the row's object, so that the reset which follows has something to change.
  form.RowObject(1)->TitleColor = vcl::clRed;
  form.PopupMenuParams()->actions()[2]->trigger();
  EXPECT_EQ(form.RowObject(1)->TitleColor, form.ChosenFixedColor());
  EXPECT_EQ(form.RowObject(1)->TitleFont, form.EditorTitleFont());
}

TEST(ColEditForm, FontsGrowAndNeverShrinkBelowOnePoint) {
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  const int start = vcl::FontPointSize(form.EditorFont().font);
  const int row_start = vcl::FontPointSize(form.RowObject(1)->Font.font);
  const int height = form.SGFields()->DefaultRowHeight();
  form.SpeedButtonIncFont()->click();
  form.SpeedButtonIncFont()->click();
  EXPECT_EQ(vcl::FontPointSize(form.EditorFont().font), start + 2);
  EXPECT_EQ(vcl::FontPointSize(form.RowObject(1)->Font.font), row_start + 2);
  EXPECT_EQ(vcl::FontPointSize(form.RowObject(1)->TitleFont.font),
            vcl::FontPointSize(setup.Column(0).Title().Font().font) + 2);
  EXPECT_GT(form.SGFields()->DefaultRowHeight(), height) << "the row height follows the font";
  // The number of clicks exceeds both sizes together, so the fonts reach the lower limit well
  // before the loop ends. Had both started at 9, they would stand at 11 now, reach 1 after 10
  // clicks and have to stay there for the other 18.
  for (int i = 0; i < start + row_start + 10; ++i) form.SpeedButtonDecFont()->click();
  EXPECT_EQ(vcl::FontPointSize(form.EditorFont().font), 1);
  EXPECT_EQ(vcl::FontPointSize(form.EditorTitleFont().font), 1);
  EXPECT_EQ(vcl::FontPointSize(form.RowObject(1)->Font.font), 1);
  EXPECT_EQ(vcl::FontPointSize(form.RowObject(1)->TitleFont.font), 1);
  form.SpeedButtonDecFont()->click();
  EXPECT_EQ(vcl::FontPointSize(form.EditorFont().font), 1) << "shrinking at 1 point stays at 1";
}

TEST(ColEditForm, WidthThatIsNoNumberGivesAnAlert) {
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  testing::AlertLog hints;
  // The check runs while the text is being typed: "8" is a number and "8x" is not, so the alert is
  // there before the cell is left.
  TypeInCell(*form.SGFields(), kColWidth, 1, QStringLiteral("8x"));
  ASSERT_FALSE(hints.requests.empty());
  EXPECT_EQ(hints.requests.back().message, "Что это за число?");
  EXPECT_EQ(hints.requests.back().header, " ");
  EXPECT_EQ(hints.requests.back().kind, services::TMsgDlgType::mtError);
  EXPECT_EQ(form.SGFields()->Cells(kColWidth, 1), "8x") << "the text stays";
  // The count so far is the baseline. Typing in the title column must not raise it, even though
  // "x" is no number either.
  const size_t alerts = hints.requests.size();
  TypeInCell(*form.SGFields(), kColTitle, 1, QStringLiteral("x"));
  EXPECT_EQ(hints.requests.size(), alerts) << "only the width column is checked";
}

TEST(ColEditForm, BadNumberChangesNothingAndKeepsTheFormOpen) {
  struct Case {
    const char* name;
    // Puts one bad number into a form that already holds valid changes.
    std::function<void(TColEditForm&)> spoil;
    QString message;
  };
  // The bad width stands in row 2, below the valid 90 in row 1, so writing row by row without
  // checking first would be caught. A spin box always has a value, so the second case empties the
  // text of its inner line edit instead.
  const Case cases[] = {
      {"width", [](TColEditForm& form) { form.SGFields()->SetCells(kColWidth, 2, QStringLiteral("8x")); },
       QStringLiteral("'8x' is not a valid integer value")},
      {"hint interval", [](TColEditForm& form) { form.EditHintInterval()->findChild<QLineEdit*>()->clear(); },
       QStringLiteral("'' is not a valid integer value")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZkSetup setup;
    TDBGridSaver& saver = setup.Saver();
    // The layout text, one option and one width are kept for comparison, to show that a refused
    // accept writes nothing to either the saver or the grid.
    const QString layout = saver.Values().Text();
    const bool indicator = saver.Indicator();
    const int width = setup.Column(0).Width();
    ErrorSink errors;
    const auto responder = Respond([&](vcl::TForm& shown) {
      auto& form = dynamic_cast<TColEditForm&>(shown);
      form.CheckIndicator()->setChecked(!indicator);
      form.SGFields()->SetCells(kColWidth, 1, QStringLiteral("90"));
      c.spoil(form);
      form.BitBtnOk()->click();
      EXPECT_TRUE(form.isVisible()) << "the form stays open";
      EXPECT_EQ(form.ModalResult(), vcl::mrNone);
      // The refused accept leaves the form running, so the answer has to cancel it; ShowModal()
      // would not return otherwise.
      form.BitBtnCancel()->click();
    });
    TColEditForm form(saver);
    EXPECT_EQ(form.ShowModal(), vcl::mrCancel);
    // Exactly one message is expected. A second would mean that the accept step went on after the
    // first bad number.
    EXPECT_EQ(errors.messages, QStringList{c.message});
    EXPECT_EQ(saver.Values().Text(), layout);
    EXPECT_EQ(saver.Indicator(), indicator);
    EXPECT_EQ(setup.Column(0).Width(), width);
  }
}

TEST(ColEditForm, DefaultButtonResetsTheLayoutAndTellsSo) {
  ZkSetup setup;
  TDBGridSaver& saver = setup.Saver();
  {
    TColEditForm form(saver);
    // Accepting without changes is enough to write the layout file, which the reset must then
    // remove.
    form.BitBtnOk()->click();  // the layout file exists now
  }
  ASSERT_TRUE(QFileInfo::exists(saver.LayoutFileName()));
  QString text;
  QString caption;
  // The texts are copied while the message box is up, because the box exists only during the
  // click.
  const services::ScopedModalResponder messages([&](QDialog& dialog) {
    auto& box = dynamic_cast<services::TMessageForm&>(dialog);
    text = box.Labmess()->text();
    caption = box.windowTitle();
  });
  TColEditForm form(saver);
  form.BBDefault()->click();
  EXPECT_EQ(text, "Данные изменения придут в действие только после перезагрузки формы");
  EXPECT_EQ(caption, "!");
  EXPECT_EQ(form.ModalResult(), vcl::mrAbort);
  EXPECT_FALSE(QFileInfo::exists(saver.LayoutFileName()));
  EXPECT_FALSE(saver.Enabled()) << "the layout is not saved again at the end";
}

TEST(ColEditForm, ButtonOneClearsTheFullRowColour) {
  ZkSetup setup;
  // The grid gets a colour before the form is made, so that clearing it is a visible change and
  // not the default showing through.
  setup.rig.grid.SetFullRowSelectionColor(vcl::clRed);
  TColEditForm form(setup.Saver());
  EXPECT_EQ(form.EditFullRowSelectionColor()->Selected(), vcl::clRed);
  EXPECT_EQ(form.Button1()->toolTip(), "Очистить");
  form.Button1()->click();
  EXPECT_EQ(form.EditFullRowSelectionColor()->Selected(), vcl::clNone);
  form.BitBtnOk()->click();
  EXPECT_EQ(setup.rig.grid.FullRowSelectionColor(), vcl::clNone);
}

TEST(ColEditForm, ColumnWidthsSurviveClosingAndReopening) {
  ZkSetup setup;
  {
    TColEditForm form(setup.Saver());
    // No button is pressed in this block. The widths of the editor's own table are saved when the
    // form is destroyed, independently of accepting the grid's layout.
    form.SGFields()->SetColWidths(kColTitle, 222);
    form.SGFields()->SetColWidths(kColTitleFont, 77);
  }
  const vcl::TMemIniFile ini(services::GetAppDataFolder() + QStringLiteral("GridSaver.ini"));
  // The number in the key is the position of the table column: kColTitle is 2 and kColTitleFont is
  // 9. If the columns are reordered, widths saved earlier go to the wrong ones.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth2"), 0), 222);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ColumnsEditor"), QStringLiteral("ColWidth9"), 0), 77);
  TColEditForm again(setup.Saver());
  EXPECT_EQ(again.SGFields()->ColWidths(kColTitle), 222);
  EXPECT_EQ(again.SGFields()->ColWidths(kColTitleFont), 77);
}

TEST(ColEditForm, CaptionsAndHints) {
  ZkSetup setup;
  TColEditForm form(setup.Saver());
  EXPECT_EQ(form.BitBtnOk()->text(), "Принять");
  EXPECT_EQ(form.BBDefault()->text(), "По умолчанию");
  EXPECT_EQ(form.BitBtnCancel()->text(), "Отменить");
  EXPECT_EQ(form.BitBtnInsert()->text(), "Вставить");
  EXPECT_EQ(form.BitBtnDelete()->text(), "Удалить");
  EXPECT_EQ(form.SpeedButtonIncFont()->text(), "Увеличить шрифт");
  EXPECT_EQ(form.SpeedButtonDecFont()->text(), "Уменьшить шрифт");
  // The page order matters beyond the captions: the screenshot test below picks pages 1 to 3 by
  // index and names its pictures accordingly.
  const QStringList pages = {"Колонки и содержимое", "Опции стиля таблицы", "Опции - разное", "Опции выделения строк"};
  for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(form.PageControl1()->tabText(i), pages[i]);
  EXPECT_EQ(form.CheckEnter2Tab()->text(), "ENTER как TAB");
  EXPECT_EQ(form.CheckCELLHint()->toolTip(), "Подсказка для ячеек, в которых не помещается их содержимое");
  EXPECT_EQ(form.EditGridLineWidth()->toolTip(), "Ширина линии в таблице");
  EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LabelTitleMinHeight"))->text(), "Миним. высота заголовка");
  EXPECT_EQ(form.EditFont()->text(), form.EditorFont().font.family());
  EXPECT_GE(form.minimumWidth(), 700);
  EXPECT_GE(form.minimumHeight(), 550);
}

// ---- Screenshots.

TEST(ColEditForm, ScreenshotsOfThePages) {
  // The table's own widths as the form designs them, not those an earlier
  // test left.
  QFile::remove(services::GetAppDataFolder() + QStringLiteral("GridSaver.ini"));
  ZkSetup setup;
  setup.Column(0).SetColor(vcl::clYellow);
  // Column 0 stays visible and column 1 is hidden, so rows 1 and 2 of the table show one cell with
  // the mark and one without it.
  setup.Column(1).SetVisible(false);
  TColEditForm form(setup.Saver());
  form.show();
  QApplication::processEvents();
  const QImage columns = form.grab().toImage();
  ASSERT_TRUE(columns.save(testing::ScreenshotPath("col_edit_form_columns.png")));
  // The yes/no cells show the mark for "Да" only.
  vcl::TStringGrid& table = *form.SGFields();
  // Cell rectangles are relative to the table's viewport, while the picture shows the whole form,
  // so both cells are moved by the viewport's position within the form.
  const QPoint offset = table.viewport()->mapTo(&form, QPoint(0, 0));
  const QRect yes = table.CellRect(kColVisible, 1).translated(offset);
  const QRect no = table.CellRect(kColVisible, 2).translated(offset);
  EXPECT_GT(testing::InkPixels(columns, yes), 4);
  EXPECT_EQ(testing::InkPixels(columns, no), 0);

  const char* const pages[] = {"col_edit_form_style.png", "col_edit_form_misc.png", "col_edit_form_selection.png"};
  // Page 0 was already saved above. The names start with page 1, hence the index page - 1.
  for (int page = 1; page <= 3; ++page) {
    form.PageControl1()->setCurrentIndex(page);
    QApplication::processEvents();
    ASSERT_TRUE(form.grab().toImage().save(testing::ScreenshotPath(pages[page - 1])));
  }
}

}  // namespace
}  // namespace tabulon::viewer
