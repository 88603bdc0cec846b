// Banded reports converted into the second engine's model: bands by type,
// elements and their texts, data bound through the dataset links; and the
// editor's convert action writing the result to the disk or the file store,
// with an error when nothing could be written.
#include <QBuffer>
#include <QFile>

#include "platform/frx/frx_convert.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "services/core/zlib_packing.h"
#include "tests/reports/fr3/fr3_fixture.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::reports {
namespace {

// A form with a banded report of every band type and element kind the
// conversion maps, over an orders dataset and a lines dataset.
class BandedForm : public vcl::TForm {
 public:
  // Every object is created with the form as its owner and then placed with SetParent, bands on
  // the report and elements on their band. The mapping test looks bands up by index, so adding,
  // removing or reordering a band here shifts the numbers in its tables.
  BandedForm() : vcl::TForm(nullptr, QStringLiteral("TBandedForm")) {
    orders.SetName(QStringLiteral("Orders"));
    lines.SetName(QStringLiteral("Lines"));
    report = new report::TQuickRep(this);
    report->SetName(QStringLiteral("QuickRep1"));
    report->SetDataSet(&orders);
    report->SetReportTitle(QStringLiteral("Monthly"));
    // Landscape and the left margin of 15 are set so that the mapping test can see both values
    // arrive on the converted page.
    report->Page().SetOrientation(report::TPrinterOrientation::poLandscape);
    report->Page().SetLeftMargin(15);

    auto* title = Band<report::TQRBand>(report::TQRBandType::rbTitle, "Title1", 40);
    // The brackets are plain text in this caption, but in the second engine's texts they enclose
    // an expression. The opening one therefore has to come out quoted, as "Orders ['[']all]".
    Label(title, "TitleLabel", "Orders [all]");
    auto* header = Band<report::TQRBand>(report::TQRBandType::rbPageHeader, "Header1", 20);
    auto* page = new report::TQRSysData(this);
    page->SetName(QStringLiteral("PageNo"));
    page->SetParent(header);
    page->SetData(report::TQRSysDataType::qrsPageNumber);
    // The text goes in front of the number, so the pair becomes the single text "Page [Page]".
    page->SetText(QStringLiteral("Page "));
    auto* group = Band<report::TQRGroup>(report::TQRBandType::rbGroupHeader, "Group1", 20);
    group->SetExpression(QStringLiteral("Orders.CITY"));
    auto* detail = Band<report::TQRBand>(report::TQRBandType::rbDetail, "Detail1", 20);
    auto* name = new report::TQRDBText(this);
    name->SetName(QStringLiteral("OrderName"));
    name->SetParent(detail);
    name->SetBounds(5, 2, 100, 16);
    // This is the report's own dataset, so the converted element is expected to refer to it as
    // "frDS". Elements on the lines dataset get "frSubDetailDS" instead.
    name->SetDataSet(&orders);
    name->SetDataField(QStringLiteral("NAME"));
    name->SetMask(QStringLiteral("#,##0"));
    auto* sub = Band<report::TQRSubDetail>(report::TQRBandType::rbSubDetail, "Sub1", 20);
    sub->SetDataSet(&lines);
    auto* item = new report::TQRDBText(this);
    item->SetName(QStringLiteral("Item"));
    item->SetParent(sub);
    item->SetDataSet(&lines);
    item->SetDataField(QStringLiteral("ITEM"));
    (void)Band<report::TQRBand>(report::TQRBandType::rbWild, "Wild1", 20);
    auto* summary = Band<report::TQRBand>(report::TQRBandType::rbSummary, "Summary1", 60);
    auto* total = new report::TQRExpr(this);
    total->SetName(QStringLiteral("Total"));
    total->SetParent(summary);
    // An expression element turns into a text with the whole expression in brackets,
    // "[SUM(Orders.QTY)]".
    total->SetExpression(QStringLiteral("SUM(Orders.QTY)"));
    auto* memo = new report::TQRMemo(this);
    memo->SetName(QStringLiteral("Notes"));
    memo->SetParent(summary);
    // Two lines show that they are joined by a line feed, and the bracket in the second shows that
    // quoting applies to memo lines as well as to captions.
    memo->SetLines({QStringLiteral("one"), QStringLiteral("[two]")});
    auto* footer = Band<report::TQRBand>(report::TQRBandType::rbPageFooter, "Footer1", 30);
    auto* rule = new report::TQRShape(this);
    rule->SetName(QStringLiteral("Rule"));
    rule->SetParent(footer);
    // The height of 10 matters: a horizontal line is drawn at mid height, so the converted line
    // lies at 0 + 10 / 2 = 5 with no height.
    rule->SetBounds(0, 0, 200, 10);
    rule->SetShape(report::TQRShapeType::qrsHorLine);
    auto* ring = new report::TQRShape(this);
    ring->SetName(QStringLiteral("Ring"));
    ring->SetParent(footer);
    ring->SetBounds(210, 0, 20, 20);
    ring->SetShape(report::TQRShapeType::qrsCircle);
    auto* logo = new report::TQRImage(this);
    logo->SetName(QStringLiteral("Logo"));
    logo->SetParent(footer);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    logo->SetPicture(picture);
  }

  // Neither dataset gets fields or records here. The conversion is checked only for the dataset
  // links and field names it carries over, not for printed values.
  db::TClientDataSet orders{nullptr};
  db::TClientDataSet lines{nullptr};
  report::TQuickRep* report = nullptr;

 private:
  template <class T>
  T* Band(report::TQRBandType type, const char* name, int height) {
    // T picks the class, so that groups and sub-details offer their own setters, while the band
    // type is a separate argument. The caller has to pass a type that suits the class.
    auto* band = new T(this);
    band->SetName(QString::fromLatin1(name));
    band->SetParent(report);
    band->SetBandType(type);
    band->SetBounds(0, 0, 600, height);
    return band;
  }
  void Label(QWidget* band, const char* name, const char* caption) {
    auto* label = new report::TQRLabel(this);
    label->SetName(QString::fromLatin1(name));
    label->SetParent(band);
    label->SetBounds(10, 5, 200, 20);
    label->SetCaption(QString::fromUtf8(caption));
  }
};

using ConvertTest = Fr3Test;

// Converts the form in memory, with no editor or file involved, and compares the result with
// tables of expected bands and elements.
TEST_F(ConvertTest, BandsAndElementsAreMapped) {
  BandedForm form;
  const frx::TfrxReportModel model = frx::ConvertBandedReport(*form.report);
  EXPECT_EQ(model.DataSets, (std::vector<QString>{QStringLiteral("frDS"), QStringLiteral("frSubDetailDS")}));
  ASSERT_EQ(model.Pages.size(), 1U);
  const frx::TfrxPage& page = model.Pages[0];
  EXPECT_TRUE(page.Landscape);
  // The form sets no paper size, so this is the value that an untouched page setup converts to.
  EXPECT_EQ(page.PaperSize, 9);
  EXPECT_DOUBLE_EQ(page.LeftMargin, 15);

  // The form creates eight bands and seven are listed: "Wild1" has no counterpart and must be
  // dropped without leaving a gap. Only the two data bands carry a dataset name.
  const struct {
    frx::TfrxBandKind kind;
    const char* name;
    const char* data_set;
  } bands[] = {
      {frx::TfrxBandKind::ReportTitle, "Title1", ""},           {frx::TfrxBandKind::PageHeader, "Header1", ""},
      {frx::TfrxBandKind::GroupHeader, "Group1", ""},           {frx::TfrxBandKind::MasterData, "Detail1", "frDS"},
      {frx::TfrxBandKind::DetailData, "Sub1", "frSubDetailDS"}, {frx::TfrxBandKind::ReportSummary, "Summary1", ""},
      {frx::TfrxBandKind::PageFooter, "Footer1", ""},
  };
  // A wrong count has to stop the test here, because the loop and the later checks index Bands
  // without a range check.
  ASSERT_EQ(page.Bands.size(), std::size(bands));
  for (size_t i = 0; i < std::size(bands); ++i) {
    SCOPED_TRACE(bands[i].name);
    EXPECT_EQ(page.Bands[i].Kind, bands[i].kind);
    EXPECT_EQ(page.Bands[i].Name, QString::fromLatin1(bands[i].name));
    EXPECT_EQ(page.Bands[i].DataSet, QString::fromLatin1(bands[i].data_set));
  }
  // The group condition is the bare expression, without the brackets that element texts need.
  EXPECT_EQ(page.Bands[2].Condition, QStringLiteral("Orders.CITY"));

  // The first column is an index into the table above, so 3 is "Detail1" and 5 is "Summary1".
  // Elements bound to a field have an empty text and carry the dataset and field names instead.
  const struct {
    size_t band;
    const char* name;
    frx::TfrxObjectKind kind;
    const char* text;
    const char* data_set;
    const char* field;
  } objects[] = {
      {0, "TitleLabel", frx::TfrxObjectKind::Memo, "Orders ['[']all]", "", ""},
      {1, "PageNo", frx::TfrxObjectKind::Memo, "Page [Page]", "", ""},
      {3, "OrderName", frx::TfrxObjectKind::Memo, "", "frDS", "NAME"},
      {4, "Item", frx::TfrxObjectKind::Memo, "", "frSubDetailDS", "ITEM"},
      {5, "Total", frx::TfrxObjectKind::Memo, "[SUM(Orders.QTY)]", "", ""},
      {5, "Notes", frx::TfrxObjectKind::Memo, "one\n['[']two]", "", ""},
      {6, "Rule", frx::TfrxObjectKind::Line, "", "", ""},
      {6, "Ring", frx::TfrxObjectKind::Shape, "", "", ""},
      {6, "Logo", frx::TfrxObjectKind::Picture, "", "", ""},
  };
  for (const auto& expected : objects) {
    SCOPED_TRACE(expected.name);
    const auto& list = page.Bands[expected.band].Objects;
    // Looking elements up by name keeps this table independent of their order within a band.
    const auto found = std::find_if(list.begin(), list.end(), [&](const frx::TfrxObject& object) {
      return object.Name == QString::fromLatin1(expected.name);
    });
    // Fatal, since the iterator is dereferenced right below.
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found->Kind, expected.kind);
    EXPECT_EQ(found->Text, QString::fromLatin1(expected.text));
    EXPECT_EQ(found->DataSet, QString::fromLatin1(expected.data_set));
    EXPECT_EQ(found->DataField, QString::fromLatin1(expected.field));
  }
  const auto& detail = page.Bands[3].Objects;
  ASSERT_EQ(detail.size(), 1U);
  EXPECT_EQ(detail[0].DisplayFormat, QStringLiteral("#,##0"));
  EXPECT_EQ(detail[0].Bounds, QRectF(5, 2, 100, 16));
  const auto& footer = page.Bands[6].Objects;
  // From here the order does matter: the indexes 0, 1 and 2 follow the order in which the form
  // adds the rule, the ring and the logo.
  ASSERT_EQ(footer.size(), 3U);
  // A horizontal line runs across the middle of its element.
  EXPECT_EQ(footer[0].Bounds, QRectF(0, 5, 200, 0));
  EXPECT_EQ(footer[1].Shape, frx::TfrxShapeKind::Ellipse);
  // The picture travels as encoded image bytes, and fromData returns a null image when it cannot
  // decode them.
  EXPECT_FALSE(QImage::fromData(footer[2].Picture).isNull());
}

// The editor on a banded form restoring an empty variant "Probe[Name]".
class EditorConvert {
 public:
  // Prepares all that DoReportWTDialog needs except ConvertToName, which each test sets afterwards
  // to choose the target. The editor is created on the form, so what it converts is that form's
  // report.
  explicit EditorConvert(BandedForm& form) : editor_(new TRepoEdit(&form)) {
    editor_->SetName(QStringLiteral("RepoEdit1"));
    editor_->Loaded();
    editor_->FReportName = QStringLiteral("Probe");
    editor_->CurrVariant = QStringLiteral("Name");
    // The same 10 is what the tests expect DoReportWTDialog to return after a successful
    // conversion.
    editor_->RepoButton = 10;
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    services::CompressStringToStream(QString(), packed, services::PackLevel::kDefault);
    // The file name has to agree with the two names set above: report "Probe" and variant "Name"
    // give "Probe[Name]".
    QFile file(GetRepoEditFolder() + QStringLiteral("/Probe[Name].qrsa"));
    // An ASSERT macro returns from the function it stands in, which a constructor does not allow,
    // so a failed open is only recorded here.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file object goes out of scope at the end of the constructor, which closes it and flushes
    // the bytes before a test starts the editor.
    file.write(packed.data());
  }
  TRepoEdit& operator*() const { return *editor_; }
  TRepoEdit* operator->() const { return editor_; }

 private:
  // Not deleted by this class. The pointer is good only while the form lives, so tests declare the
  // form first.
  TRepoEdit* editor_;
};

TEST_F(ConvertTest, EditorWritesTheReportToTheDiskOrTheStore) {
  {
    BandedForm form;
    EditorConvert editor(form);
    // A path in the reports folder selects the disk, while the second block uses a relative name
    // starting with "RepoEdit\" and expects the result in the store.
    const QString target = Folder() + QStringLiteral("Probe[Name].FR3");
    editor->ConvertToName = target;
    EXPECT_EQ(editor->DoReportWTDialog(false), 10);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const frx::TfrxReportModel model = frx::ReadFr3(file.readAll());
    // The file is read back and compared as a whole model with a fresh conversion, so any property
    // lost or changed in writing or reading fails the test.
    EXPECT_EQ(model, frx::ConvertBandedReport(*form.report));
  }
  {
    // Declared first and so destroyed last: the store outlives the form and the editor that write
    // to it. The block above has already ended, so its disk run never sees this store.
    testing::TMemDBFiles store;
    BandedForm form;
    EditorConvert editor(form);
    editor->ConvertToName = QStringLiteral("RepoEdit\\Probe[Name].FR3");
    EXPECT_EQ(editor->DoReportWTDialog(false), 10);
    // Comparing the whole list also shows that the editor stored nothing besides the report.
    EXPECT_EQ(store.Names(), QStringList{QStringLiteral("RepoEdit\\Probe[Name].FR3")});
    EXPECT_EQ(frx::ReadFr3(store.Bytes(QStringLiteral("RepoEdit\\Probe[Name].FR3"))),
              frx::ConvertBandedReport(*form.report));
  }
}

// The barcode class belongs to the program's reports and not to the banded report library, so it
// gets its own test, through the editor and the written file.
TEST_F(ConvertTest, EditorConvertsTheProgramsBarcode) {
  BandedForm form;
  // The form keeps no pointer to its bands, so the detail band is found by its type. There is just
  // one of that type.
  report::TQRCustomBand* detail = nullptr;
  for (report::TQRCustomBand* band : form.report->Bands()) {
    if (band->BandType() == report::TQRBandType::rbDetail) detail = band;
  }
  ASSERT_NE(detail, nullptr);
  // The barcode has to be on the band before the editor runs, because the conversion takes the
  // form as it is at that moment.
  auto* code = new TREBarcode(&form);
  code->SetName(QStringLiteral("Code"));
  code->SetParent(detail);
  code->SetBounds(300, 0, 120, 18);
  // The value is an expression, so it comes back in brackets as "[Orders.CODE]".
  code->SetValue(QStringLiteral("Orders.CODE"));
  code->SetBarCodeType(barcode::TStBarCodeType::bcEAN_13);
  code->SetBarColor(vcl::clNavy);
  EditorConvert editor(form);
  const QString target = Folder() + QStringLiteral("Probe[Name].FR3");
  editor->ConvertToName = target;
  EXPECT_EQ(editor->DoReportWTDialog(false), 10);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const frx::TfrxReportModel model = frx::ReadFr3(file.readAll());
  // Points into the model, which therefore has to stay alive and unchanged until the last check.
  const frx::TfrxObject* converted = nullptr;
  for (const frx::TfrxBand& band : model.Pages.at(0).Bands) {
    for (const frx::TfrxObject& object : band.Objects) {
      if (object.Name == QLatin1String("Code")) converted = &object;
    }
  }
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->Kind, frx::TfrxObjectKind::Barcode);
  EXPECT_EQ(converted->Text, QStringLiteral("[Orders.CODE]"));
  EXPECT_EQ(converted->BarcodeType, QStringLiteral("EAN13"));
  // VCL colours keep blue in the highest of the three bytes, so navy, which is blue at 0x80, reads
  // 0x800000 and not 0x000080.
  EXPECT_EQ(converted->LineColor, 0x800000u);
  EXPECT_EQ(converted->Bounds, QRectF(300, 0, 120, 18));
}

TEST_F(ConvertTest, EditorRaisesWhenNothingCanBeWritten) {
  BandedForm form;
  EditorConvert editor(form);
  // None of these folders is created under the temporary one, so opening the target for writing
  // has to fail.
  const QString target = dir_.filePath(QStringLiteral("no/such/folder/Probe[Name].FR3"));
  editor->ConvertToName = target;
  EXPECT_THROW((void)editor->DoReportWTDialog(false), vcl::Exception);
  // The exception alone is not enough: the failed attempt must not leave a file behind either.
  EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
}  // namespace tabulon::reports
