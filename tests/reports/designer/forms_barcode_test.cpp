// The barcode editor: a fresh form's controls, each control setting its
// option on the preview at once, the controls showing a configured
// element, the font and expression buttons, copying every property, and
// the designer's round trip (copied back on "Принять" only).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include "platform/report/qr_expr.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/forms/edit_barcode_form.h"
#include "reports/designer/forms/expression_builder_form.h"
#include "services/gui/modal_responder.h"
#include "tests/support/qt/respond.h"
#include "tests/support/qt/screenshots.h"

#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using barcode::TStBarCodeType;
using barcode::TStCode128CodeSubset;
using viewer::testing::Respond;

// Spells a flag as "true" or "false", the same words the case tables below give as expected text,
// so flags compare as strings like the other properties.
QString Flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Every property the editor edits, as text, by name.
struct Property {
  // Matched by text against a case's property name. A misspelt name in a case matches no entry,
  // and the property the control did change then fails the check that it stayed the same.
  const char* name;
  // Reads the element through a const reference, so taking the text cannot go through a setter and
  // disturb the options being compared.
  std::function<QString(const TREBarcode&)> text;
};
// The order of this list is what ties the tests together: Snapshot() writes its values in this
// order, and the loops below use one index for both the list and the snapshots. A property added
// to the element needs an entry here, or the copy and side-effect tests will not notice when it is
// lost or changed.
const std::vector<Property>& Properties() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid and each call sees the same order.
  static const std::vector<Property> properties = {
      {"Value", [](const TREBarcode& b) { return b.Value(); }},
      {"SupplementalValue", [](const TREBarcode& b) { return b.SupplementalValue(); }},
      {"BarCodeType", [](const TREBarcode& b) { return QString::number(static_cast<int>(b.BarCodeType())); }},
      {"Code128Subset", [](const TREBarcode& b) { return QString::number(static_cast<int>(b.Code128Subset())); }},
      {"Color", [](const TREBarcode& b) { return vcl::ColorBoxName(b.Color()); }},
      {"BarColor", [](const TREBarcode& b) { return vcl::ColorBoxName(b.BarColor()); }},
      {"Font", [](const TREBarcode& b) { return b.Font().font.toString() + vcl::ColorBoxName(b.Font().color); }},
      {"BarToSpaceRatio", [](const TREBarcode& b) { return QString::number(b.BarToSpaceRatio()); }},
      {"BarWidth", [](const TREBarcode& b) { return QString::number(b.BarWidth()); }},
      {"AddCheckChar", [](const TREBarcode& b) { return Flag(b.AddCheckChar()); }},
      {"ShowCode", [](const TREBarcode& b) { return Flag(b.ShowCode()); }},
      {"ShowGuardChars", [](const TREBarcode& b) { return Flag(b.ShowGuardChars()); }},
      {"TallGuardbars", [](const TREBarcode& b) { return Flag(b.TallGuardbars()); }},
      {"BearerBars", [](const TREBarcode& b) { return Flag(b.BearerBars()); }},
      {"NullsBefore", [](const TREBarcode& b) { return Flag(b.NullsBefore()); }},
      {"CheckFormat", [](const TREBarcode& b) { return Flag(b.CheckFormat()); }},
  };
  return properties;
}

// The size is set in points because the font test reads it back with pointSize(), which gives -1
// for a font sized in pixels.
QFont MakeFont(const char* family, int points) {
  QFont font(QString::fromLatin1(family));
  font.setPointSize(points);
  return font;
}

// An element with every property away from a fresh element's, leading
// zeros on with the check format then switched off.
void Configure(TREBarcode& b) {
  b.SetValue(QStringLiteral("Orders.CODE"));
  b.SetSupplementalValue(QStringLiteral("'12'"));
  b.SetBarCodeType(TStBarCodeType::bcCode39);
  b.SetCode128Subset(TStCode128CodeSubset::csCodeA);
  b.SetColor(vcl::clYellow);
  b.SetBarColor(vcl::clNavy);
  // The font carries its own colour next to the QFont. Both go into the "Font" text, so a copy
  // that kept the family and size but dropped the red would still be noticed.
  b.SetFont(vcl::TFont{MakeFont("DejaVu Serif", 14), vcl::clRed});
  b.SetBarToSpaceRatio(2.5);
  b.SetBarWidth(20);
  b.SetAddCheckChar(false);
  b.SetShowCode(false);
  b.SetShowGuardChars(true);
  b.SetTallGuardbars(false);
  b.SetBearerBars(true);
  // Must come before SetCheckFormat(false): switching leading zeros on also turns the check format
  // on. In the other order the element would end with the check format on, as in a fresh element,
  // and CopyTakesEveryProperty would fail its check that the source differs from a fresh one.
  b.SetNullsBefore(true);
  b.SetCheckFormat(false);
}

// Flattens the element into one text per property, in the order of Properties(). Two snapshots can
// therefore be compared whole, or entry by entry with the same index.
std::vector<QString> Snapshot(const TREBarcode& b) {
  std::vector<QString> values;
  for (const Property& p : Properties()) values.push_back(p.text(b));
  return values;
}

TEST(BarcodeEditorTest, FreshFormListsTheTypesAndShowsItsPreview) {
  TEditBarCodeForm form(nullptr);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Редактор штрих-кодов"));
  const QStringList types = {"UPC_A",   "UPC_E",  "EAN_8",  "EAN_13", "Interleaved2of5",
                             "Codabar", "Code11", "Code39", "Code93", "Code128"};
  // Stops the test on a different count, so the loop below compares lists of equal length. The
  // order matters as well as the names: later tests pick a type by its index, and the index has to
  // equal the value of the type's enumerator.
  ASSERT_EQ(form.EditType->count(), types.size());
  for (int i = 0; i < types.size(); ++i) EXPECT_EQ(form.EditType->itemText(i), types[i]);
  EXPECT_EQ(form.EditType->currentText(), QStringLiteral("EAN_13"));
  EXPECT_EQ(form.EditSpaceRatio->text(), QStringLiteral("1"));
  EXPECT_EQ(form.EditWidth->text(), QStringLiteral("12"));
  EXPECT_TRUE(form.CheckFormat->isChecked());
  EXPECT_FALSE(form.CheckNullBefore->isChecked());
  EXPECT_TRUE(form.ButtonB->isChecked());
  EXPECT_EQ(form.EditColor->toolTip(), QStringLiteral("Цвет фона"));
  // The comparison is exact, so the trailing spaces here and the run of spaces before "A" below
  // are part of the captions.
  EXPECT_EQ(form.CheckAddCheckChar->text(), QStringLiteral("Добавлять символьные метки    "));
  EXPECT_EQ(form.ButtonA->text(), QStringLiteral("Вариант кода (Code 128)     A"));
}

// Each case acts on one control of a new form and compares snapshots of the preview taken before
// and after. That shows both that the control reaches its own property without any OK button and
// that it leaves the others alone.
TEST(BarcodeEditorTest, EachControlSetsItsOptionOnThePreviewAtOnce) {
  struct Case {
    const char* control;
    std::function<void(TEditBarCodeForm&)> act;
    const char* property;
    QString expected;
  };
  // Expected values are written as Properties() prints them: enumerators as numbers, colours by
  // name, flags as words. Choosing index 9, "Code128" in the list, therefore expects "9", and a
  // ratio typed as "2,5" expects "2.5" because QString::number() writes a point.
  const Case cases[] = {
      {"EditValue", [](TEditBarCodeForm& f) { QTest::keyClicks(f.EditValue, "Orders.ID"); }, "Value", "Orders.ID"},
      {"EditSupplementalvalue", [](TEditBarCodeForm& f) { QTest::keyClicks(f.EditSupplementalvalue, "'05'"); },
       "SupplementalValue", "'05'"},
      {"EditType", [](TEditBarCodeForm& f) { f.EditType->setCurrentIndex(9); }, "BarCodeType", "9"},
      {"ButtonA", [](TEditBarCodeForm& f) { QTest::mouseClick(f.ButtonA, Qt::LeftButton); }, "Code128Subset", "0"},
      {"EditColor", [](TEditBarCodeForm& f) { f.EditColor->SetSelected(vcl::clAqua); }, "Color", "clAqua"},
      {"EditBarColor", [](TEditBarCodeForm& f) { f.EditBarColor->SetSelected(vcl::clMaroon); }, "BarColor", "clMaroon"},
      {"EditSpaceRatio",
       [](TEditBarCodeForm& f) {
         // The field of a fresh form already holds "1". Without clearing it the keys would be
         // added to that text instead of replacing it.
         f.EditSpaceRatio->clear();
         QTest::keyClicks(f.EditSpaceRatio, "2,5");
       },
       "BarToSpaceRatio", "2.5"},
      {"EditWidth",
       [](TEditBarCodeForm& f) {
         // Here the decimal sign is a point, while the ratio above is typed with a comma; both
         // have to be read.
         f.EditWidth->clear();
         QTest::keyClicks(f.EditWidth, "7.75");
       },
       "BarWidth", "7.75"},
      {"CheckAddCheckChar", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckAddCheckChar, Qt::LeftButton); },
       "AddCheckChar", "false"},
      {"CheckNullBefore", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckNullBefore, Qt::LeftButton); },
       "NullsBefore", "true"},
      {"CheckShowCode", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckShowCode, Qt::LeftButton); }, "ShowCode",
       "false"},
      {"CheckShowGuardChars", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckShowGuardChars, Qt::LeftButton); },
       "ShowGuardChars", "true"},
      {"CheckTallGuardBars", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckTallGuardBars, Qt::LeftButton); },
       "TallGuardbars", "false"},
      {"CheckBearerBars", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckBearerBars, Qt::LeftButton); },
       "BearerBars", "true"},
      {"CheckFormat", [](TEditBarCodeForm& f) { QTest::mouseClick(f.CheckFormat, Qt::LeftButton); }, "CheckFormat",
       "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    TEditBarCodeForm form(nullptr);
    form.show();
    // Taken after show(), so whatever the form does while it opens is already in the first
    // snapshot and is not blamed on the control.
    const std::vector<QString> before = Snapshot(*form.EditBarcode);
    c.act(form);
    const std::vector<QString> after = Snapshot(*form.EditBarcode);
    // The named property took the value and no other changed.
    for (size_t i = 0; i < Properties().size(); ++i) {
      const Property& p = Properties()[i];
      if (QLatin1String(p.name) == QLatin1String(c.property)) {
        // Guards the case itself: if the fresh value already equalled the expected one, a control
        // that did nothing would pass. CheckFormat, for instance, starts as "true" and has to
        // become "false".
        EXPECT_NE(before[i], c.expected) << p.name;
        EXPECT_EQ(after[i], c.expected) << p.name;
      } else {
        // The CheckNullBefore case passes here although leading zeros force the check format on,
        // because a fresh form has it on already. The forcing has its own test below, which
        // switches the check format off first.
        EXPECT_EQ(after[i], before[i]) << p.name;
      }
    }
  }
}

// Starts with A because a fresh form has B checked, so a first click on B would change nothing.
// Each click has to move the preview's subset and also release the other button.
TEST(BarcodeEditorTest, SubsetButtonsSwitchBackAndForth) {
  TEditBarCodeForm form(nullptr);
  form.show();
  QTest::mouseClick(form.ButtonA, Qt::LeftButton);
  EXPECT_EQ(form.EditBarcode->Code128Subset(), TStCode128CodeSubset::csCodeA);
  EXPECT_FALSE(form.ButtonB->isChecked());
  QTest::mouseClick(form.ButtonB, Qt::LeftButton);
  EXPECT_EQ(form.EditBarcode->Code128Subset(), TStCode128CodeSubset::csCodeB);
  EXPECT_FALSE(form.ButtonA->isChecked());
}

// Checks the parser behind the two measure fields on its own. Comma and point both serve as the
// decimal sign, outer spaces are ignored and a trailing sign is accepted ("3." is 3), while empty
// text, a lone sign, zero and a second sign give no value.
TEST(BarcodeEditorTest, MeasureText) {
  struct Case {
    const char* text;
    // Empty when the text is no usable measure. Zero counts as unusable too, so a caller can tell
    // "keep the old value" from a number without a reserved value.
    std::optional<double> expected;
  };
  const Case cases[] = {{"1", 1},
                        {" 2,5 ", 2.5},
                        {"3.", 3},
                        {"0.125", 0.125},
                        {"", std::nullopt},
                        {".", std::nullopt},
                        {"0", std::nullopt},
                        {"0,0", std::nullopt},
                        {"1,2,3", std::nullopt}};
  // Exact equality works for these doubles because 2.5 and 0.125 have exact binary forms. A case
  // such as 0.1 would depend on how the parser rounds.
  for (const Case& c : cases) EXPECT_EQ(BarcodeMeasureFromText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(BarcodeEditorTest, MeasureEditsRefuseOtherTextAndKeepTheValueWhileUnreadable) {
  TEditBarCodeForm form(nullptr);
  form.show();
  form.EditWidth->clear();
  EXPECT_DOUBLE_EQ(form.EditBarcode->BarWidth(), 12);  // emptied: the width stays
  // The field filters key by key: "1" is taken, "x" is refused, "5" makes "15" and "-" is refused.
  // The text and the width must agree on 15 afterwards.
  QTest::keyClicks(form.EditWidth, "1x5-");
  EXPECT_EQ(form.EditWidth->text(), QStringLiteral("15"));
  EXPECT_DOUBLE_EQ(form.EditBarcode->BarWidth(), 15);
  form.EditSpaceRatio->clear();
  QTest::keyClicks(form.EditSpaceRatio, "0");
  EXPECT_DOUBLE_EQ(form.EditBarcode->BarToSpaceRatio(), 1);  // 0 is no ratio
  // Continues the "0" still in the field, giving "0,5". This is why a lone zero may be typed but
  // not applied: it can be the start of a valid ratio.
  QTest::keyClicks(form.EditSpaceRatio, ",5");
  EXPECT_DOUBLE_EQ(form.EditBarcode->BarToSpaceRatio(), 0.5);
}

TEST(BarcodeEditorTest, LeadingZerosShowTheCheckFormatTheyForce) {
  TEditBarCodeForm form(nullptr);
  form.show();
  // Switches the check format off first, since it is on in a fresh form and the effect of leading
  // zeros could not be seen otherwise.
  QTest::mouseClick(form.CheckFormat, Qt::LeftButton);
  ASSERT_FALSE(form.EditBarcode->CheckFormat());
  QTest::mouseClick(form.CheckNullBefore, Qt::LeftButton);
  EXPECT_TRUE(form.EditBarcode->NullsBefore());
  EXPECT_TRUE(form.EditBarcode->CheckFormat());
  // The element changed an option whose box the user did not touch, so the form has to refresh
  // that box from the preview or the two would disagree.
  EXPECT_TRUE(form.CheckFormat->isChecked());
  // Switching them off again leaves the check format on.
  QTest::mouseClick(form.CheckNullBefore, Qt::LeftButton);
  EXPECT_FALSE(form.EditBarcode->NullsBefore());
  EXPECT_TRUE(form.CheckFormat->isChecked());
  EXPECT_TRUE(form.EditBarcode->CheckFormat());
}

// CheckButtons() carries values from the preview to the controls, against the usual direction in
// which a changed control writes to the preview. The test checks that filling the controls does
// not trigger those writes.
TEST(BarcodeEditorTest, CheckButtonsShowsAConfiguredElementWithoutChangingIt) {
  TEditBarCodeForm form(nullptr);
  // Sets the element directly, not through the controls, so they do not yet show these values when
  // CheckButtons() runs.
  Configure(*form.EditBarcode);
  const std::vector<QString> configured = Snapshot(*form.EditBarcode);
  form.CheckButtons();
  EXPECT_EQ(form.EditValue->text(), QStringLiteral("Orders.CODE"));
  EXPECT_EQ(form.EditSupplementalvalue->text(), QStringLiteral("'12'"));
  EXPECT_EQ(form.EditType->currentText(), QStringLiteral("Code39"));
  EXPECT_TRUE(form.ButtonA->isChecked());
  EXPECT_FALSE(form.ButtonB->isChecked());
  EXPECT_EQ(form.EditColor->Selected(), vcl::clYellow);
  EXPECT_EQ(form.EditBarColor->Selected(), vcl::clNavy);
  EXPECT_EQ(form.EditSpaceRatio->text(), QStringLiteral("2.5"));
  EXPECT_EQ(form.EditWidth->text(), QStringLiteral("20"));
  EXPECT_FALSE(form.CheckAddCheckChar->isChecked());
  EXPECT_FALSE(form.CheckShowCode->isChecked());
  EXPECT_TRUE(form.CheckShowGuardChars->isChecked());
  EXPECT_FALSE(form.CheckTallGuardBars->isChecked());
  EXPECT_TRUE(form.CheckBearerBars->isChecked());
  EXPECT_TRUE(form.CheckNullBefore->isChecked());
  EXPECT_FALSE(form.CheckFormat->isChecked());
  // Filling the controls set nothing: leading zeros did not switch the
  // check format back on.
  EXPECT_EQ(Snapshot(*form.EditBarcode), configured);

  // Subset C has no button: neither is checked, and the subset stays C.
  form.EditBarcode->SetCode128Subset(TStCode128CodeSubset::csCodeC);
  // The previous call left A checked, so this one has to clear it without checking B. Qt refuses
  // to uncheck the checked button of an exclusive group through setChecked(false) alone, which
  // matters when changing how CheckButtons() sets the pair.
  form.CheckButtons();
  EXPECT_FALSE(form.ButtonA->isChecked());
  EXPECT_FALSE(form.ButtonB->isChecked());
  EXPECT_EQ(form.EditBarcode->Code128Subset(), TStCode128CodeSubset::csCodeC);
}

TEST(BarcodeEditorTest, FontButtonAppliesTheDialogsFontOnOkOnly) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    TEditBarCodeForm form(nullptr);
    form.EditBarcode->SetFont(vcl::TFont{MakeFont("DejaVu Sans", 10), vcl::clRed});
    QString opened_with;
    // Installed before the click, because the click returns only once the modal font dialog has
    // closed; the handler is what closes it.
    services::ScopedModalResponder responder([&](QDialog& d) {
      // A cast to a reference throws if another kind of dialog opens, so the test fails there
      // instead of going on with the wrong dialog.
      auto& dialog = dynamic_cast<QFontDialog&>(d);
      opened_with = dialog.currentFont().family();
      // The new font is chosen in the cancelled run too. Otherwise that run would pass even if the
      // form applied the dialog's font whatever the answer.
      dialog.setCurrentFont(MakeFont("DejaVu Serif", 20));
      if (accept) {
        dialog.accept();
      } else {
        dialog.reject();
      }
    });
    QTest::mouseClick(form.ButtonFont, Qt::LeftButton);
    // Also shows that the handler ran: without it this string would still be empty.
    EXPECT_EQ(opened_with, QStringLiteral("DejaVu Sans"));
    const vcl::TFont& font = form.EditBarcode->Font();
    EXPECT_EQ(font.font.family(), accept ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(font.font.pointSize(), accept ? 20 : 10);
    EXPECT_EQ(font.color, vcl::clRed);  // the dialog has no colour: the font keeps its own
  }
}

TEST(BarcodeEditorTest, ExpressionButtonsTakeTheBuildersTextOnOkOnly) {
  struct Case {
    // Member pointers let one test body serve both pairs of button and field, together with the
    // getter of the property each pair edits.
    QPushButton* TEditBarCodeForm::*button;
    QLineEdit* TEditBarCodeForm::*edit;
    const QString& (TREBarcode::*property)() const;
    bool accept;
  };
  const Case cases[] = {
      {&TEditBarCodeForm::ButtonValue, &TEditBarCodeForm::EditValue, &TREBarcode::Value, true},
      {&TEditBarCodeForm::ButtonValue, &TEditBarCodeForm::EditValue, &TREBarcode::Value, false},
      {&TEditBarCodeForm::ButtonSupplementalvalue, &TEditBarCodeForm::EditSupplementalvalue,
       &TREBarcode::SupplementalValue, true},
      {&TEditBarCodeForm::ButtonSupplementalvalue, &TEditBarCodeForm::EditSupplementalvalue,
       &TREBarcode::SupplementalValue, false},
  };
  // Declared outside the loop so that it outlives each form, which is given only its address.
  report::TQREvEnvironment environment;
  // Gives the builder a constant to list, so the count read from ListConstants can show that the
  // environment was passed on.
  environment.AddFunction(QStringLiteral("Start"), QStringLiteral("1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept ? "accepted" : "cancelled");
    TEditBarCodeForm form(nullptr);
    form.Environment = &environment;
    form.show();
    (form.*c.edit)->setText(QStringLiteral("Old"));
    QString caption;
    QString opened_with;
    // Starts at zero, and the strings above start empty, so the checks after the click fail if the
    // builder never opened.
    int constants = 0;
    auto responder = Respond([&](vcl::TForm& shown) {
      auto& builder = dynamic_cast<TExpressionBuilderForm&>(shown);
      caption = builder.windowTitle();
      opened_with = builder.EditExpression->text();
      constants = builder.ListConstants->topLevelItemCount();
      builder.EditExpression->setText(QStringLiteral("Start + 1"));
      (c.accept ? builder.ButtonOk : builder.ButtonCancel)->click();
    });
    QTest::mouseClick(form.*c.button, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Введите выражение"));
    EXPECT_EQ(opened_with, QStringLiteral("Old"));
    EXPECT_GE(constants, 1);  // the form's environment reached the builder
    const QString expected = c.accept ? QStringLiteral("Start + 1") : QStringLiteral("Old");
    EXPECT_EQ((form.*c.edit)->text(), expected);
    // The field and the element are checked separately: accepted text must get past the field into
    // the preview, and after a cancel both must still hold "Old".
    EXPECT_EQ(((*form.EditBarcode).*c.property)(), expected);
  }
}

TEST(BarcodeEditorTest, CopyTakesEveryProperty) {
  TREBarcode fresh(nullptr);
  TREBarcode source(nullptr);
  Configure(source);
  TREBarcode copy(nullptr);
  // The copy starts with leading zeros off and the check format on, the
  // opposite of the source.
  CopyBarcodeProperties(source, copy);
  // The first check makes the second meaningful: a property the copy skipped would still have its
  // fresh value, which differs from the source's. CheckFormat is the delicate one, because taking
  // over NullsBefore turns it on and the copy must still end with the source's false.
  for (size_t i = 0; i < Properties().size(); ++i) {
    const Property& p = Properties()[i];
    EXPECT_NE(p.text(fresh), p.text(source)) << p.name << ": the source must differ from a fresh element";
    EXPECT_EQ(p.text(copy), p.text(source)) << p.name;
  }
  // And back onto an element configured the other way.
  TREBarcode back(nullptr);
  // Copying from a fresh element must also switch an option off. A copy that only passed on
  // options that are set would leave leading zeros on here.
  back.SetNullsBefore(true);
  CopyBarcodeProperties(fresh, back);
  EXPECT_EQ(Snapshot(back), Snapshot(fresh));
}

// The designer's round trip: the element copied into the preview, the form
// shown, its controls changed, and the preview copied back on OK only.
TEST(BarcodeEditorTest, AcceptCopiesEverythingBackCancelNothing) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "Принять" : "Отмена");
    // Owns the element created below and frees it at the end of each round.
    vcl::TForm host(nullptr);
    auto* element = new TREBarcode(&host);
    Configure(*element);
    const std::vector<QString> original = Snapshot(*element);

    TEditBarCodeForm form(nullptr);
    CopyBarcodeProperties(*element, *form.EditBarcode);
    // Has to follow the copy, because clicks toggle what the boxes show. The element has ShowCode
    // off, so its box is cleared here and the later click turns the option on; a box still showing
    // the fresh, checked state would turn it off instead.
    form.CheckButtons();
    // Runs while ShowModal() below is waiting, so it has to be set up before that call. The click
    // on a closing button comes last, since it ends the modal loop.
    auto responder = Respond([&](vcl::TForm&) {
      form.EditValue->setText(QStringLiteral("Lines.EAN"));
      // Uses the enumerator as the list index, which relies on the list having the order of the
      // enumeration.
      form.EditType->setCurrentIndex(static_cast<int>(TStBarCodeType::bcEAN_8));
      QTest::mouseClick(form.ButtonB, Qt::LeftButton);
      form.EditBarColor->SetSelected(vcl::clGreen);
      form.EditWidth->setText(QStringLiteral("9,5"));
      QTest::mouseClick(form.CheckShowCode, Qt::LeftButton);
      QTest::mouseClick(form.CheckFormat, Qt::LeftButton);
      QTest::mouseClick(accept ? form.BitBtnOk : form.BitBtnCancel, Qt::LeftButton);
    });
    const bool ok = form.ShowModal() == vcl::mrOk;
    EXPECT_EQ(ok, accept);
    // The form edits only its own preview; this copy by the caller is what changes the element, so
    // the answer of ShowModal() has to be checked first.
    if (ok) CopyBarcodeProperties(*form.EditBarcode, *element);

    if (!accept) {
      // The preview did take the changes before the cancel, so equality with the first snapshot
      // shows that none of them leaked into the element.
      EXPECT_EQ(Snapshot(*element), original);
      continue;
    }
    EXPECT_EQ(element->Value(), QStringLiteral("Lines.EAN"));
    EXPECT_EQ(element->BarCodeType(), TStBarCodeType::bcEAN_8);
    EXPECT_EQ(element->Code128Subset(), TStCode128CodeSubset::csCodeB);
    EXPECT_EQ(element->BarColor(), vcl::clGreen);
    EXPECT_DOUBLE_EQ(element->BarWidth(), 9.5);
    EXPECT_TRUE(element->ShowCode());
    EXPECT_TRUE(element->CheckFormat());  // it was off
    EXPECT_TRUE(element->NullsBefore());
    // Untouched properties came back as they were.
    EXPECT_EQ(element->SupplementalValue(), QStringLiteral("'12'"));
    EXPECT_EQ(element->Color(), vcl::clYellow);
    EXPECT_DOUBLE_EQ(element->BarToSpaceRatio(), 2.5);
    EXPECT_EQ(element->Font().font.family(), QStringLiteral("DejaVu Serif"));
  }
}

TEST(BarcodeEditorTest, PreviewPaintsTheSymbol) {
  TEditBarCodeForm form(nullptr);
  form.show();
  // Waits until the window is really on screen, and gives up here if it never is, before the form
  // is grabbed and its pixels are counted.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage image = form.grab().toImage();
  image.save(tabulon::testing::ScreenshotPath("barcode_editor.png"));
  // The rectangle is relative to the preview's parent but is used on an image of the whole form,
  // so the two match while the preview lies directly on the form. The limit below is a tenth of
  // its area: a preview of 300 by 100 needs more than 3000 ink pixels.
  const QRect preview = form.EditBarcode->geometry();
  // Bars cover a good part of the preview.
  EXPECT_GT(tabulon::testing::InkPixels(image, preview), preview.width() * preview.height() / 10);
}

}  // namespace
}  // namespace tabulon::reports
