// The tool window's editors: the barcode editor behind BtnDopParams and the
// expression builder and field list behind BtnEditCaption (the editor shows
// the element's values, which change on OK only), and the content box
// applied while a path is typed into it.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/db/client_data_set.h"
#include "platform/rtl/ansi_text.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/exception_handler.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/forms/edit_barcode_form.h"
#include "reports/designer/forms/expression_builder_form.h"
#include "reports/designer/forms/get_memo_text_form.h"
#include "reports/designer/panel_elements.h"
#include "reports/editor/forms/re_fields_list_form.h"
#include "services/gui/modal_form.h"
#include "tests/reports/designer/panel_fixture.h"

#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using barcode::TStBarCodeType;
using testing::PanelHost;

// Drives the tool window through its own widgets: a test selects elements on a fresh PanelHost,
// then clicks a button or sets the text of the content box. A dialog opened by the click is
// answered by a ScopedModalFormResponder installed beforehand, whose lambda notes what the dialog
// shows, edits it and closes it. The dialog tests repeat the same edits with ok true and false, so
// the edits must reach the element in one pass and vanish in the other. The content box tests put
// their own exception sink in place while the text is set, and judge a load by the errors
// collected and by the element's state.
QString U(const char* text) { return QString::fromUtf8(text); }

TEST(PanelEditorsTest, BarcodeEditorWorksOnACopyTakenBackOnOkOnly) {
  // The host is built inside the loop, so the values accepted in the first pass cannot reach the
  // second.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Принять" : "Отмена");
    PanelHost h;
    TREBarcode& code = *h.host.barcode;
    code.SetValue(QStringLiteral("Orders.CODE"));
    code.SetSupplementalValue(QStringLiteral("'12'"));
    code.SetBarCodeType(TStBarCodeType::bcCode39);
    code.SetBarColor(vcl::clNavy);
    // Starts off so that the single click() in the editor turns it on; the element must then end
    // with ShowCode() equal to ok.
    code.SetShowCode(false);
    code.SetBarWidth(20);
    h.Select({&code});
    // click() on a disabled Qt button does nothing, so without this check the failure would only
    // show later as a dialog that never opened.
    ASSERT_TRUE(h.panel->BtnDopParams->isEnabled());

    // Counted outside the lambda because the expectations inside it run only if a dialog opens;
    // shown still at 0 exposes a click that opened none.
    int shown = 0;
    services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
      ++shown;
      // The reference cast throws std::bad_cast when another kind of form opens, so no null check
      // is needed.
      auto& editor = dynamic_cast<TEditBarCodeForm&>(form);
      // Compares addresses: the editor must hold a barcode object of its own, not the selected
      // element.
      ASSERT_NE(editor.EditBarcode, &code);
      // The editor shows the element's properties.
      EXPECT_EQ(editor.EditValue->text(), QStringLiteral("Orders.CODE"));
      EXPECT_EQ(editor.EditSupplementalvalue->text(), QStringLiteral("'12'"));
      // Rows of the type list are expected in enum order, so a row number is the enum value
      // itself; reordering either one alone breaks this check and the choice made below.
      EXPECT_EQ(editor.EditType->currentIndex(), static_cast<int>(TStBarCodeType::bcCode39));
      EXPECT_EQ(editor.EditBarColor->Selected(), vcl::clNavy);
      EXPECT_FALSE(editor.CheckShowCode->isChecked());
      EXPECT_EQ(editor.EditWidth->text(), QStringLiteral("20"));
      editor.EditValue->setText(QStringLiteral("Orders.EAN"));
      editor.EditType->setCurrentIndex(static_cast<int>(TStBarCodeType::bcEAN_8));
      editor.CheckShowCode->click();
      // Only the copy changes while the editor is open.
      EXPECT_EQ(code.Value(), QStringLiteral("Orders.CODE"));
      EXPECT_FALSE(code.ShowCode());
      (ok ? editor.BitBtnOk : editor.BitBtnCancel)->click();
    });
    h.panel->BtnDopParams->click();

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(code.Value(), ok ? QStringLiteral("Orders.EAN") : QStringLiteral("Orders.CODE"));
    EXPECT_EQ(code.BarCodeType(), ok ? TStBarCodeType::bcEAN_8 : TStBarCodeType::bcCode39);
    EXPECT_EQ(code.ShowCode(), ok);
    // What the editor left alone comes back as it was.
    EXPECT_EQ(code.SupplementalValue(), QStringLiteral("'12'"));
    EXPECT_EQ(code.BarColor(), vcl::clNavy);
    EXPECT_DOUBLE_EQ(code.BarWidth(), 20);
    // The tool window shows the element's value afterwards.
    EXPECT_EQ(h.panel->EditCaption->text(), code.Value());
  }
}

TEST(PanelEditorsTest, ExpressionBuilderEditsTheContentOnOkOnly) {
  struct Case {
    // The table holds functions rather than element pointers because the elements belong to a
    // PanelHost that is rebuilt for each pass. The lambdas spell out their return type: a function
    // pointer needs an exact match, and the members of VariantHost may have more derived types.
    const char* name;
    vcl::TCustomControl* (*element)(testing::VariantHost&);
    const char* caption;
  };
  const Case cases[] = {
      {"expression", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.expr; }, "Введите выражение"},
      {"group", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.group; },
       "Введите выражение смены группы"},
      {"barcode", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.barcode; }, "Введите выражение"},
  };
  for (const Case& c : cases) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? " Принять" : " Отмена"));
      PanelHost h;
      // A dataset of the elements owner and a constant of the report reach
      // the builder.
      auto* orders = new db::TClientDataSet(h.host.form.get());
      orders->SetName(QStringLiteral("Orders"));
      // Only a field definition is added and the dataset is not opened here, so the builder has to
      // list it in that state.
      orders->FieldDefs().Add(QStringLiteral("ID"), db::TFieldType::ftInteger);
      h.host.report->Functions().AddFunction(QStringLiteral("Start"), QStringLiteral("1"));
      vcl::TCustomControl* element = c.element(h.host);
      h.Select({element});
      ASSERT_TRUE(h.panel->BtnEditCaption->isEnabled());
      // Typed through the box rather than set on the element, so one line serves all three kinds,
      // and Cancel has a known value to keep.
      h.panel->EditCaption->setText(QStringLiteral("Old"));
      ASSERT_EQ(ElementContent(element, *h.host.editor), QStringLiteral("Old"));

      QString caption;
      QString opened_with;
      QStringList datasets;
      QStringList constants;
      // The findings are copied into locals declared before the responder, so they outlive both
      // the dialog and the lambda that refers to them.
      services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
        auto& builder = dynamic_cast<TExpressionBuilderForm&>(form);
        caption = builder.windowTitle();
        opened_with = builder.EditExpression->text();
        // Walks the top level only, which holds the dataset names; fields below them are not
        // collected.
        for (int i = 0; i < builder.ListFields->topLevelItemCount(); ++i) {
          datasets.append(builder.ListFields->topLevelItem(i)->text(0));
        }
        for (int i = 0; i < builder.ListConstants->topLevelItemCount(); ++i) {
          constants.append(builder.ListConstants->topLevelItem(i)->text(0));
        }
        builder.EditExpression->setText(QStringLiteral("Orders.ID + Start"));
        (ok ? builder.ButtonOk : builder.ButtonCancel)->click();
      });
      h.panel->BtnEditCaption->click();

      EXPECT_EQ(caption, U(c.caption));
      EXPECT_EQ(opened_with, QStringLiteral("Old"));
      EXPECT_EQ(datasets, QStringList{QStringLiteral("Orders")});
      // Datasets must match exactly, but for constants it is enough that Start is among them, so
      // other constants in the list do no harm.
      EXPECT_TRUE(constants.contains(QStringLiteral("Start"))) << qPrintable(constants.join(u','));
      const QString expected = ok ? QStringLiteral("Orders.ID + Start") : QStringLiteral("Old");
      EXPECT_EQ(ElementContent(element, *h.host.editor), expected);
      EXPECT_EQ(h.panel->EditCaption->text(), expected);
    }
  }
}

// A data text picks from the fields of the elements owner's datasets (a
// closed one offers its defined fields), the field of its content current;
// "Принять" puts the chosen field in, closing the list nothing.
TEST(PanelEditorsTest, FieldListPicksTheDataFieldOnOkOnly) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Принять" : "closed");
    PanelHost h;
    auto* orders = new db::TClientDataSet(h.host.form.get());
    orders->SetName(QStringLiteral("Orders"));
    orders->FieldDefs().Add(QStringLiteral("ID"), db::TFieldType::ftInteger);
    orders->FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
    // A second dataset shows that the list joins the fields of both: the expected rows are ID and
    // NAME from Orders and QTY from Lines, with no dataset name in front.
    auto* lines = new db::TClientDataSet(h.host.form.get());
    lines->SetName(QStringLiteral("Lines"));
    lines->FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger);
    // NAME is not the first row, so a list that merely starts on row 0 would report ID and fail.
    h.host.db_text->SetDataField(QStringLiteral("NAME"));
    h.Select({h.host.db_text});

    QStringList shown;
    QString current;
    services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
      auto& list = dynamic_cast<TreFieldsListForm&>(form);
      for (int i = 0; i < list.List->count(); ++i) shown.append(list.List->item(i)->text());
      // With no current row this gives an empty string, which fails the comparison with NAME below
      // instead of dereferencing null.
      current = list.List->currentItem() != nullptr ? list.List->currentItem()->text() : QString();
      // Moves the choice in both passes, so closing the list has a changed row to ignore. value(0)
      // yields null when QTY is not found, where indexing an empty list would be invalid.
      list.List->setCurrentItem(list.List->findItems(QStringLiteral("QTY"), Qt::MatchExactly).value(0));
      if (ok) {
        list.BitBtnOk->click();
      } else {
        list.close();
      }
    });
    h.panel->BtnEditCaption->click();

    EXPECT_EQ(shown, QStringList({QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("QTY")}));
    EXPECT_EQ(current, QStringLiteral("NAME"));
    const QString expected = ok ? QStringLiteral("QTY") : QStringLiteral("NAME");
    EXPECT_EQ(h.host.db_text->DataField(), expected);
    EXPECT_EQ(h.panel->EditCaption->text(), expected);
  }
}

// The same BtnEditCaption opens a different form for each kind of element: a memo text form for a
// label, the field list for a data text, and the expression builder for expressions, groups and
// barcodes.
TEST(PanelEditorsTest, LabelTextEditorPutsTheMemoTextInOnOkOnly) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Принять" : "Отмена");
    PanelHost h;
    h.host.label->SetCaption(QStringLiteral("Итого"));
    h.Select({h.host.label});

    QString caption;
    QString shown;
    services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
      auto& editor = dynamic_cast<TGetMemoTextForm&>(form);
      caption = editor.windowTitle();
      shown = editor.Memo1->toPlainText();
      editor.Memo1->setPlainText(QStringLiteral("Всего к оплате"));
      (ok ? editor.BitBtn1 : editor.BitBtn2)->click();
    });
    h.panel->BtnEditCaption->click();

    EXPECT_EQ(caption, QStringLiteral("Ввод текста:"));
    EXPECT_EQ(shown, QStringLiteral("Итого"));
    const QString expected = ok ? QStringLiteral("Всего к оплате") : QStringLiteral("Итого");
    EXPECT_EQ(h.host.label->Caption(), expected);
    EXPECT_EQ(h.panel->EditCaption->text(), expected);
  }
}

// The content box is applied on every keystroke: a path being typed names
// a directory on its way to the file, which is no file to load.
TEST(PanelContentBoxTest, DirectoryInTheBoxIsRecordedButNotLoaded) {
  struct Case {
    const char* name;
    vcl::TCustomControl* (*element)(testing::VariantHost&);
  };
  const Case cases[] = {
      {"memo", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.memo; }},
      {"rich text", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.rich; }},
      {"image", [](testing::VariantHost& v) -> vcl::TCustomControl* { return v.image; }},
  };
  // The directory must really exist, as the case is a path that is present on disk yet is no file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelHost h;
    vcl::TCustomControl* element = c.element(h.host);
    h.Select({element});
    QStringList errors;
    // SetExceptionSink hands back the sink it replaces. That one is restored before errors goes
    // out of scope, since the lambda holds errors by reference.
    const auto previous = vcl::SetExceptionSink([&](const QString& message) { errors.append(message); });
    h.panel->EditCaption->setText(dir.path());
    vcl::SetExceptionSink(previous);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    // The path is kept as the element's content even though nothing was loaded from it.
    EXPECT_EQ(ElementContent(element, *h.host.editor), dir.path());
  }
}

// A memo takes its file as the variant reader does: text in the ANSI code
// page, and a file too large to be a memo's text is refused, not read.
TEST(PanelContentBoxTest, MemoFileReadAsTheVariantReaderReadsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString small = dir.filePath(QStringLiteral("small.txt"));
  {
    // The inner block ends the life of the QFile, which closes and flushes it before the panel
    // reads the path.
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Cyrillic text is written in the ANSI code page, so reading it as UTF-8 would not give
    // back the same words. The file is opened without the Text flag, so \r\n is stored as written
    // and must come back as one line break.
    file.write(vcl::ToAnsi(U("Итого\r\nвсего")));
  }
  const QString huge = dir.filePath(QStringLiteral("huge.txt"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 65 * 1024 * 1024 is 68,157,440 bytes; the qint64 operand makes the product 64-bit, as
    // resize() expects.
    ASSERT_TRUE(file.resize(qint64{65} * 1024 * 1024));  // sparse: takes no room
  }
  PanelHost h;
  h.Select({h.host.memo});
  QStringList errors;
  const auto previous = vcl::SetExceptionSink([&](const QString& message) { errors.append(message); });
  h.panel->EditCaption->setText(small);
  EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
  EXPECT_EQ(h.host.memo->Lines(), QStringList({U("Итого"), U("всего")}));
  // Uses the memo that already holds the small file's two lines, so a refused load can be seen to
  // leave them in place.
  h.panel->EditCaption->setText(huge);
  vcl::SetExceptionSink(previous);
  // Exactly one error: the refusal is reported, and not repeated for the same path.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(h.host.memo->Lines(), QStringList({U("Итого"), U("всего")}));
  // The refused path is still recorded under LINES, so the parameter and the memo's visible lines
  // differ at this point.
  EXPECT_EQ(h.host.editor->GetDopParam(h.host.memo, QStringLiteral("LINES")), huge);
}

}  // namespace
}  // namespace tabulon::reports
