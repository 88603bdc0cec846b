// A report template read from form text and run: a form carrying a report
// with title and detail bands, labels, a picture and DB texts bound to a
// client dataset of the template, with a table and a query that stay
// closed; the pages printed to PDF read back with pdftotext. Then the
// property rules (pixel bounds over Size, page values in the report's
// units, references) and the texts refused with their line.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/formtext/form_text_parser.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/report/qr_registry.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/templates/report_template.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::reports {
namespace {

// A red 4 x 4 PNG as the framework writes a picture: the class name as a
// short string, the size, then the image's bytes; as hex over lines.
QByteArray PictureHex() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The leading byte 7 is the length of "TBitmap". The escape ends before the T because T is no
  // hex digit; a name beginning with A to F would be drawn into it.
  QByteArray data = QByteArray("\x07TBitmap");
  const auto size = static_cast<uint32_t>(png.size());
  // Four bytes, lowest first: a size of 300, hex 12C, is written as 2C 01 00 00. The loop does
  // this by shifting, so the result does not depend on the machine's byte order.
  for (int i = 0; i < 4; ++i) data.append(static_cast<char>((size >> (8 * i)) & 0xFF));
  data += png;
  QByteArray hex;
  const QByteArray all = data.toHex().toUpper();
  // 64 hex digits are 32 bytes, so no byte is split between lines. mid() shortens the last piece
  // by itself, and the leading line break puts the first piece below the opening brace.
  for (qsizetype i = 0; i < all.size(); i += 64) hex += "\n        " + all.mid(i, 64);
  return hex;
}

// The form text that StoreTemplatePrintsItsDataToPdf reads; its checks repeat these values, so the
// two change together. Several entries are placed on purpose: the report and NameText refer to
// Data before it is declared, the margins come before Units, and QtyText has its left and width
// only under Size while its top and height are in pixels. The three datasets ask for Active = True
// although the test expects them closed after reading.
QByteArray StoreTemplate() {
  return "object RepForm: TForm\n"
         "  Left = 0\n"
         "  Caption = 'Form'\n"
         "  OnCreate = FormCreate\n"
         "  object QuickRep1: TQuickRep\n"
         "    Left = 16\n"
         "    Top = 16\n"
         "    Width = 1123\n"
         "    Height = 794\n"
         "    DataSet = Data\n"
         "    Font.Charset = RUSSIAN_CHARSET\n"
         "    Font.Color = clWindowText\n"
         "    Font.Height = -13\n"
         "    Font.Name = 'Arial'\n"
         "    Font.Style = []\n"
         "    Options = [FirstPageHeader]\n"
         "    Page.Orientation = poLandscape\n"
         "    Page.PaperSize = A4\n"
         "    Page.TopMargin = 0.5\n"
         "    Page.LeftMargin = 1\n"
         "    Page.Values = (\n"
         "      100.000000000000000000\n"
         "      2970.000000000000000000)\n"
         "    PrinterSettings.Copies = 2\n"
         "    PrintIfEmpty = False\n"
         "    ReportTitle = 'Склад '#8470' 5'\n"
         "    Units = Inches\n"
         "    Zoom = 100\n"
         "    object TitleBand: TQRBand\n"
         "      Left = 48\n"
         "      Top = 48\n"
         "      Width = 1027\n"
         "      Height = 60\n"
         "      Frame.Color = clBlack\n"
         "      Frame.DrawBottom = True\n"
         "      Size.Values = (\n"
         "        158.75\n"
         "        2717.27)\n"
         "      BandType = rbTitle\n"
         "      object TitleLabel: TQRLabel\n"
         "        Left = 8\n"
         "        Top = 8\n"
         "        Width = 300\n"
         "        Height = 20\n"
         "        Caption = 'Остатки склада '#8470' 5'\n"
         "        Font.Style = [fsBold, fsUnderline]\n"
         "        Font.Height = -16\n"
         "        Transparent = True\n"
         "      end\n"
         "      object Logo: TQRImage\n"
         "        Left = 400\n"
         "        Top = 4\n"
         "        Width = 16\n"
         "        Height = 16\n"
         "        Picture.Data = {" +
         PictureHex() +
         "}\n"
         "        Stretch = True\n"
         "      end\n"
         "    end\n"
         "    object DetailBand: TQRBand\n"
         "      Height = 22\n"
         "      BandType = rbDetail\n"
         "      object NameText: TQRDBText\n"
         "        Left = 8\n"
         "        Top = 2\n"
         "        Width = 200\n"
         "        Height = 17\n"
         "        DataSet = Data\n"
         "        DataField = 'NAME'\n"
         "      end\n"
         "      object QtyText: TQRDBText\n"
         "        Size.Left = 3\n"
         "        Size.Width = 1\n"
         "        Top = 2\n"
         "        Height = 17\n"
         "        Alignment = taRightJustify\n"
         "        DataSet = RepForm.Data\n"
         "        DataField = 'QTY'\n"
         "      end\n"
         "    end\n"
         "  end\n"
         "  object Data: TClientDataSet\n"
         "    Active = True\n"
         "    Params = <>\n"
         "  end\n"
         "  object Table1: TTable\n"
         "    Active = True\n"
         "    TableName = 'no_such_customer.db'\n"
         "    TableType = ttParadox\n"
         "    ReadOnly = True\n"
         "  end\n"
         "  object Query1: TQuery\n"
         "    Active = True\n"
         "    DatabaseName = 'DBDEMOS'\n"
         "    SQL.Strings = (\n"
         "      'select *'\n"
         "      'from customer')\n"
         "  end\n"
         "end\n";
}

// Gives the template's empty dataset its fields and three rows. The field names have to match the
// DataField values NAME and QTY in the template, or the DB texts would have nothing to show.
void FillData(db::TClientDataSet& data) {
  data.FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
  data.FieldDefs().Add(QStringLiteral("QTY"), db::TFieldType::ftInteger, 0);
  // The field definitions must be complete before this call, which builds the dataset from them.
  // No Open follows: the rows are appended straight away.
  data.CreateDataSet();
  const std::pair<const char*, int> rows[] = {{"Гвозди", 120}, {"Шурупы", 45}, {"Болты", 7}};
  for (const auto& [name, qty] : rows) {
    data.Append();
    data.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(name));
    data.FieldByName(QStringLiteral("QTY")).SetAsInteger(qty);
    data.Post();
  }
  // Appending leaves the cursor on the last row; this puts it back on the first before the report
  // runs.
  data.First();
}

class ReportTemplateTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registrations are repeated within one process. They come before
  // any template is read because the reader finds classes by the name in the text and refuses a
  // name it does not know. The engine entry is there for the client dataset.
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    // The start-up registration of the engine's and the editor's classes.
    report::RegisterReportClasses();
    RegisterRepoEditClasses();
    report::QRPrinters().Refresh();
  }
};

TEST_F(ReportTemplateTest, StoreTemplatePrintsItsDataToPdf) {
  // The caller owns the returned root. The form has no owner of its own, while the report inside
  // is owned by the form, so this one pointer keeps the whole tree alive and frees it at the end
  // of the test.
  const std::unique_ptr<vcl::TComponent> form = ReadReportTemplate(StoreTemplate());
  ASSERT_NE(dynamic_cast<vcl::TForm*>(form.get()), nullptr);
  EXPECT_EQ(form->Owner(), nullptr);
  report::TQuickRep* rep = TemplateReport(*form);
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->Owner(), form.get());

  // Datasets load closed; the table and the query say why they cannot open.
  auto* data = dynamic_cast<db::TClientDataSet*>(form->FindComponent(QStringLiteral("Data")));
  auto* table = dynamic_cast<db::TTable*>(form->FindComponent(QStringLiteral("Table1")));
  auto* query = dynamic_cast<db::TQuery*>(form->FindComponent(QStringLiteral("Query1")));
  ASSERT_TRUE(data && table && query);
  // The text says Active = True for all three. Reading must not open them: the client dataset has
  // no fields until FillData, and the other two cannot be opened here.
  EXPECT_FALSE(data->Active());
  EXPECT_FALSE(table->Active());
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(table->TableName, QStringLiteral("no_such_customer.db"));
  EXPECT_TRUE(table->ReadOnly);
  EXPECT_EQ(query->SQL, (QStringList{"select *", "from customer"}));
  EXPECT_EQ(query->DatabaseName, QStringLiteral("DBDEMOS"));
  // Opening by hand has to fail with an exception that carries a message and must leave the
  // dataset closed. ADD_FAILURE records an Open that returns and lets the loop go on to the next
  // dataset.
  for (db::TDataSet* closed : std::initializer_list<db::TDataSet*>{table, query}) {
    try {
      closed->Open();
      ADD_FAILURE() << "opened";
    } catch (const vcl::Exception& e) {
      EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(closed->Active());
  }
  try {
    // Opened a second time to look at the wording, which is checked for the query alone. That Open
    // throws has already been established by the loop above.
    query->Open();
  } catch (const vcl::Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("no database drivers"))) << e.Message().toStdString();
  }

  // The report's own settings.
  EXPECT_EQ(rep->DataSet(), data);
  EXPECT_EQ(rep->Units(), report::TQRUnit::Inches);
  EXPECT_EQ(rep->Page().Orientation(), report::TPrinterOrientation::poLandscape);
  EXPECT_NEAR(rep->Page().TopMargin(), 0.5, 1e-9);  // read in inches, Units coming later
  EXPECT_NEAR(rep->Page().LeftMargin(), 1.0, 1e-9);
  // #8470 in the text is a character code outside the quotes, and the reader joins it with the
  // quoted parts on both sides into one string.
  EXPECT_EQ(rep->ReportTitle(), QStringLiteral("Склад № 5"));
  EXPECT_EQ(rep->PrinterSettings().Copies, 2);
  // Options is written as a set: what the brackets name is on, and LastPageFooter is off because
  // it is left out.
  EXPECT_TRUE(rep->Options().FirstPageHeader);
  EXPECT_FALSE(rep->Options().LastPageFooter);
  EXPECT_EQ(rep->Font().font.family(), QStringLiteral("Arial"));
  EXPECT_EQ(rep->Font().charset, vcl::RUSSIAN_CHARSET);

  auto* title = dynamic_cast<report::TQRLabel*>(form->FindComponent(QStringLiteral("TitleLabel")));
  auto* logo = dynamic_cast<report::TQRImage*>(form->FindComponent(QStringLiteral("Logo")));
  auto* qty = dynamic_cast<report::TQRDBText*>(form->FindComponent(QStringLiteral("QtyText")));
  ASSERT_TRUE(title && logo && qty);
  EXPECT_TRUE(title->Font().font.bold());
  EXPECT_TRUE(title->Font().font.underline());
  EXPECT_FALSE(title->Font().font.italic());
  // A negative Font.Height is the character height in pixels: 16 pixels at 96 dpi are 16 * 72 / 96
  // = 12 points.
  EXPECT_EQ(title->Font().font.pointSize(), 12);
  // The picture comes from PictureHex, whose header names TBitmap while the image bytes are PNG.
  // The size and a red pixel show that header and length were stripped at the right place.
  EXPECT_EQ(logo->Picture().size(), QSize(4, 4));
  EXPECT_EQ(logo->Picture().pixelColor(1, 1), QColor(Qt::red));
  EXPECT_TRUE(logo->Options().Stretch);
  // Size in inches where no pixel value was given: 3 in and 1 in at 96 dpi.
  EXPECT_EQ(qty->Left(), 288);
  EXPECT_EQ(qty->Width(), 96);
  // NameText says just Data, QtyText says RepForm.Data. Both forms of the name have to lead to the
  // same dataset.
  EXPECT_EQ(qty->DataSet(), data);  // named after the form's name

  // The data must be in place before Prepare, which runs the report over it. With PrintIfEmpty =
  // False an empty dataset would not serve for this test.
  FillData(*data);
  rep->Prepare();
  const report::TQRPrinter& printer = *rep->QRPrinter();
  // The title band of 60 pixels and three detail rows of 22 take 126 pixels, far less than the 794
  // of the page's height, so one page holds the lot.
  ASSERT_EQ(printer.PageCount(), 1);
  // The folder and the PDF in it are deleted when this object goes out of scope, so the file has
  // to be read before the test ends.
  QTemporaryDir folder;
  const QString pdf = folder.filePath(QStringLiteral("store.pdf"));
  report::WritePdf(printer, pdf);
  // The final "-" sends the text to standard output, where it is captured, and -layout keeps words
  // in their place on the page. The test depends on pdftotext being installed; if it fails, the
  // assertion below stops with its error output.
  const auto read =
      testing::RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_EQ(read.exit_code, 0) << read.err.toStdString();
  const QString text = QString::fromUtf8(read.out);
  for (const char* expected : {"Остатки склада № 5", "Гвозди", "Шурупы", "Болты", "120", "45"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
  // Landscape A4: wider than high.
  EXPECT_GT(printer.Page(1).Size().width(), printer.Page(1).Size().height());
}

// Here the report itself is the root, with no form around it. The links run both ways through the
// text: Head names Foot, which is declared later, and More names Head, which came before. Units =
// MM makes the Size values millimetres.
TEST_F(ReportTemplateTest, BandsElementsAndTheEditorAreLinked) {
  const QByteArray text =
      "object Rep: TQuickRep\n"
      "  Units = MM\n"
      "  object Head: TQRGroup\n"
      "    Height = 20\n"
      "    Expression = 'Items.GRP'\n"
      "    FooterBand = Foot\n"
      "    Master = Rep\n"
      "    HasChild = True\n"
      "    object Sum: TQRExpr\n"
      "      Left = 10\n"
      "      Size.Left = 80\n"
      "      Expression = 'SUM(QTY)'\n"
      "      ResetAfterPrint = True\n"
      "      Mask = '#,##0'\n"
      "    end\n"
      "  end\n"
      "  object More: TQRChildBand\n"
      "    ParentBand = Head\n"
      "    Size.Height = 10\n"
      "    object Note: TQRMemo\n"
      "      Lines.Strings = (\n"
      "        'one'\n"
      "        'two')\n"
      "      Frame.DrawTop = True\n"
      "      Frame.Style = psDot\n"
      "    end\n"
      "    object Box: TQRShape\n"
      "      Shape = qrsRoundRect\n"
      "      Pen.Width = 3\n"
      "      Brush.Color = $00FF0000\n"
      "      Brush.Style = bsClear\n"
      "    end\n"
      "    object Clock: TQRSysData\n"
      "      Data = qrsPageNumber\n"
      "      Text = 'Page '\n"
      "    end\n"
      "  end\n"
      "  object Foot: TQRBand\n"
      "    BandType = rbGroupFooter\n"
      "    ForceNewPage = True\n"
      "    Color = clYellow\n"
      "  end\n"
      "  object Editor: TRepoEdit\n"
      "    RepetitionCount = 3\n"
      "    Enabled = True\n"
      "  end\n"
      "end\n";
  const std::unique_ptr<vcl::TComponent> root = ReadReportTemplate(text);
  auto* rep = dynamic_cast<report::TQuickRep*>(root.get());
  ASSERT_NE(rep, nullptr);
  // With a report as the root, TemplateReport gives back the root itself; in the form template
  // above it finds the report inside.
  EXPECT_EQ(TemplateReport(*root), rep);
  auto* head = dynamic_cast<report::TQRGroup*>(rep->FindComponent(QStringLiteral("Head")));
  auto* more = dynamic_cast<report::TQRChildBand*>(rep->FindComponent(QStringLiteral("More")));
  auto* foot = dynamic_cast<report::TQRBand*>(rep->FindComponent(QStringLiteral("Foot")));
  ASSERT_TRUE(head && more && foot);
  // Head, More and Foot. Group and child bands count as bands of the report, the TRepoEdit
  // component does not.
  EXPECT_EQ(rep->Bands().size(), 3u);
  EXPECT_EQ(head->Expression(), QStringLiteral("Items.GRP"));
  EXPECT_EQ(head->FooterBand(), foot);
  // The text has Master = Rep, the report and not another component, and the group then gives null
  // here.
  EXPECT_EQ(head->Master(), nullptr);
  // More names Head as its parent band, and the link has to be visible from both ends.
  EXPECT_EQ(head->ChildBand(), more);
  EXPECT_EQ(more->ParentBand(), head);
  // 10 mm at 96 dpi are 10 * 96 / 25.4 = 37.8 pixels, rounded to 38.
  EXPECT_EQ(more->Height(), 38);  // 10 mm
  EXPECT_EQ(foot->BandType(), report::TQRBandType::rbGroupFooter);
  EXPECT_TRUE(foot->ForceNewPage());
  EXPECT_EQ(foot->Color(), vcl::clYellow);

  auto* sum = dynamic_cast<report::TQRExpr*>(rep->FindComponent(QStringLiteral("Sum")));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->ParentBand(), head);
  EXPECT_EQ(sum->ParentReport(), rep);
  // Size.Left = 80 would be about 302 pixels and stands after Left in the text, so a reader that
  // simply let the later line win would fail here.
  EXPECT_EQ(sum->Left(), 10);  // the pixel value wins over Size
  EXPECT_EQ(sum->Expression(), QStringLiteral("SUM(QTY)"));
  EXPECT_TRUE(sum->ResetAfterPrint());
  auto* note = dynamic_cast<report::TQRMemo*>(rep->FindComponent(QStringLiteral("Note")));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ParentBand(), more);
  EXPECT_EQ(note->Lines(), (QStringList{"one", "two"}));
  EXPECT_TRUE(note->Frame().DrawTop);
  EXPECT_EQ(note->Frame().Style, report::TPenStyle::psDot);
  auto* box = dynamic_cast<report::TQRShape*>(rep->FindComponent(QStringLiteral("Box")));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Shape(), report::TQRShapeType::qrsRoundRect);
  EXPECT_EQ(box->Pen().Width, 3);
  // The $ marks a hexadecimal number. The value is compared as written, with no reordering of its
  // colour bytes.
  EXPECT_EQ(box->Brush().Color, static_cast<report::TColor>(0x00FF0000));
  EXPECT_EQ(box->Brush().Style, report::TBrushStyle::bsClear);
  auto* clock = dynamic_cast<report::TQRSysData*>(rep->FindComponent(QStringLiteral("Clock")));
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->Data(), report::TQRSysDataType::qrsPageNumber);
  EXPECT_EQ(clock->Text(), QStringLiteral("Page "));

  // The editor's Loaded ran once the report's bands existed: it is attached.
  auto* editor = dynamic_cast<TRepoEdit*>(rep->FindComponent(QStringLiteral("Editor")));
  ASSERT_NE(editor, nullptr);
  // Nothing in the text names the report for the editor; being declared inside it is enough for
  // the link.
  EXPECT_EQ(editor->Report(), rep);
  EXPECT_EQ(editor->RepetitionCount(), 3);
}

// A template that must be refused, the line of its text to be blamed, counted from 1, and the
// exact message.
struct RefusedCase {
  QByteArray text;
  int line;
  QString message;
};

TEST_F(ReportTemplateTest, RefusedTemplatesNameTheLine) {
  const RefusedCase cases[] = {
      {"object Rep: TQuickRep\n  object B: TQRBand\n    object X: TQRFancy\n    end\n  end\nend", 3,
       QStringLiteral("Класс TQRFancy не найден")},
      {"object Rep: TQuickRep\n  object B: TQRBand\n\n    BandType = rbNowhere\n  end\nend", 4,
       QStringLiteral("Недопустимое значение свойства BandType (строка 4)")},
      {"object Rep: TQuickRep\n  Zoom = 'big'\nend", 2,
       QStringLiteral("Недопустимое значение свойства Zoom (строка 2)")},
      {"object Rep: TQuickRep\n  object B: TQRBand\n    object L: TQRLabel\n      Font.Color = clNoSuch\n"
       "    end\n  end\nend",
       4, QStringLiteral("Недопустимое значение свойства Font.Color (строка 4)")},
      {"object Rep: TQuickRep\n  Page.Orientation = 'x'\nend", 2,
       QStringLiteral("Недопустимое значение свойства Page.Orientation (строка 2)")},
  };
  for (const RefusedCase& c : cases) {
    // Prints the template with a failure, as the cases share the same checks.
    SCOPED_TRACE(c.text.toStdString());
    try {
      (void)ReadReportTemplate(c.text);
      // Reached when the template was accepted. Only EFormTextError is caught below, so another
      // kind of exception leaves the test and fails it as well.
      ADD_FAILURE() << "read";
    } catch (const formtext::EFormTextError& e) {
      // The line is checked apart from the message because callers can ask the exception for it
      // without taking the text to pieces.
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace tabulon::reports
