// Applying variants: which sections create components and which have no
// effect; the font-style and report-option rules; LINES and PICTURE files;
// hostile values; group footers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <random>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "reports/editor/group_footer.h"
#include "reports/editor/variant_file.h"
#include "services/gui/show_hint.h"
#include "tests/reports/editor/variant_fixture.h"

namespace tabulon::reports {
namespace {

using report::TQRCustomBand;
using report::TQRPrintable;
using testing::TempVariantFolder;
using testing::VariantHost;

// ---- Applying INI text directly.

void Apply(VariantHost& host, const QString& text) {
  // The text is applied without a file or packing, so a failure in these tests points at the
  // reading rules and not at storage.
  vcl::TStringList lines;
  lines.SetText(text);
  vcl::TMemIniFile ini;
  ini.SetStrings(lines);
  ApplyVariantIni(*host.editor, ini);
}

// Type and parent names match in any letter case. Bands and groups always land on the report in
// these rows, even with PARENT=LABEL1, while elements need an existing band as parent. The null
// rows show what is refused: a missing or unknown parent, an empty, missing or unsupported type,
// and a parent that is a label, the section itself, the report or the editor.
TEST(VariantApply, SectionsThatCreateAndSectionsWithoutEffect) {
  const struct {
    const char* text;
    const char* name;
    const char* created_class;  // null: nothing created
    const char* parent;
  } cases[] = {
      {"[NewBand]\nTYPE=TQRBAND", "NewBand", "TQRBand", "Invoice"},
      {"[NewGroup]\nTYPE=tqrgroup\nPARENT=LABEL1", "NewGroup", "TQRGroup", "Invoice"},
      {"[L2]\nTYPE=TQRLABEL\nPARENT=detail1\nCAPTION=x", "L2", "TQRLabel", "Detail1"},
      {"[D2]\nTYPE=TQRDBTEXT\nPARENT=DETAIL1", "D2", "TQRDBText", "Detail1"},
      {"[E2]\nTYPE=TQREXPR\nPARENT=DETAIL1", "E2", "TQRExpr", "Detail1"},
      {"[S2]\nTYPE=TQRSYSDATA\nPARENT=DETAIL1", "S2", "TQRSysData", "Detail1"},
      {"[M2]\nTYPE=TQRMEMO\nPARENT=DETAIL1", "M2", "TQRMemo", "Detail1"},
      {"[I2]\nTYPE=TQRIMAGE\nPARENT=GROUP1", "I2", "TQRImage", "Group1"},
      {"[DI2]\nTYPE=TQRDBIMAGE\nPARENT=DETAIL1", "DI2", "TQRDBImage", "Detail1"},
      {"[SH2]\nTYPE=TQRSHAPE\nPARENT=DETAIL1", "SH2", "TQRShape", "Detail1"},
      {"[SA2]\nTYPE=TQRSHAPEAH\nPARENT=DETAIL1", "SA2", "TQRShapeAH", "Detail1"},
      {"[R2]\nTYPE=TQRRICHTEXT\nPARENT=DETAIL1", "R2", "TQRRichText", "Detail1"},
      {"[B2]\nTYPE=TREBARCODE\nPARENT=DETAIL1", "B2", "TREBarcode", "Detail1"},
      {"[L3]\nTYPE=TQRLABEL\nPARENT=NOSUCHBAND", "L3", nullptr, nullptr},
      {"[L4]\nTYPE=TQRLABEL", "L4", nullptr, nullptr},
      {"[L5]\nTYPE=\nPARENT=DETAIL1", "L5", nullptr, nullptr},
      {"[L6]\nPARENT=DETAIL1", "L6", nullptr, nullptr},
      {"[L7]\nTYPE=TQRSUBDETAIL\nPARENT=INVOICE", "L7", nullptr, nullptr},
      {"[L8]\nTYPE=TQRLABEL\nPARENT=LABEL1", "L8", nullptr, nullptr},
      {"[L9]\nTYPE=TQRLABEL\nPARENT=L9", "L9", nullptr, nullptr},
      {"[L10]\nTYPE=TQRLABEL\nPARENT=INVOICE", "L10", nullptr, nullptr},
      {"[L11]\nTYPE=TQRLABEL\nPARENT=REPOEDIT1", "L11", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row gets a fresh host, so a component made by one row can neither be the parent in
    // another nor change its count.
    VariantHost host;
    const int before = host.form->ComponentCount();
    Apply(host, QString::fromLatin1(c.text));
    auto* created = dynamic_cast<vcl::TCustomControl*>(host.form->FindComponent(QString::fromLatin1(c.name)));
    if (c.created_class == nullptr) {
      EXPECT_EQ(created, nullptr);
      // The count also catches a component that was created but left without its name or parent,
      // which the search by name would miss.
      EXPECT_EQ(host.form->ComponentCount(), before);
      continue;
    }
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->ClassName(), QString::fromLatin1(c.created_class));
    EXPECT_EQ(created->Name(), QString::fromLatin1(c.name));
    // The form owns the new component, so it lives as long as the designed ones, while the band or
    // report is only its visual parent.
    EXPECT_EQ(created->Owner(), host.form.get());
    EXPECT_EQ(dynamic_cast<vcl::TComponent*>(created->parentWidget())->Name(), QString::fromLatin1(c.parent));
    // Bands are not printable elements, so the link to the report is checked for elements only.
    if (auto* element = dynamic_cast<TQRPrintable*>(created)) {
      EXPECT_EQ(element->ParentReport(), host.report);
    }
  }
}

// The report's section is found by its own name in any case, by "report", or by a name beginning
// with "quickrep". An empty name counts when it stands alone, but not after [Label1]. The last
// rows keep the zoom of 100: neither an unknown name nor the editor's name reaches the report.
TEST(VariantApply, ReportSectionNames) {
  const struct {
    const char* text;
    int zoom;
  } cases[] = {
      {"[Invoice]\nZOOM=150", 150},
      {"[INVOICE]\nZOOM=150", 150},
      {"[report]\nZOOM=150", 150},
      {"[QuickRep1]\nZOOM=150", 150},
      {"[quickrepX]\nZOOM=150", 150},
      {"[]\nZOOM=150", 150},
      {"[Label1]\nLEFT=1\n[]\nZOOM=150", 100},
      {"[Other]\nZOOM=150", 100},
      {"[RepoEdit1]\nZOOM=150\nLEFT=5", 100},
  };
  for (const auto& c : cases) {
    VariantHost host;
    Apply(host, QString::fromLatin1(c.text));
    EXPECT_EQ(host.report->Zoom(), c.zoom) << c.text;
  }
}

// Two rules meet here. For the report, bands, rich text and barcodes the style is rebuilt from the
// file, so a key that is missing means off. A text element changes only the styles the file names:
// bold and strike-out stay, italic goes and underline comes.
TEST(VariantApply, FontStyleRules) {
  // Every component starts bold and italic; the file sets only underline.
  const QString keys = QStringLiteral("Font.Style.IsUnderline=1\nFont.Style.IsItalic=0\n");
  VariantHost host;
  vcl::TFont styled{QFont(QStringLiteral("Arial"), 9), vcl::clBlack, vcl::DEFAULT_CHARSET};
  styled.font.setBold(true);
  styled.font.setItalic(true);
  // Strike-out, like bold, has no key in the text, so these two are the styles that tell the rules
  // apart.
  styled.font.setStrikeOut(true);
  host.report->SetFont(styled);
  host.detail->SetFont(styled);
  host.label->SetFont(styled);
  host.rich->SetFont(styled);
  host.barcode->SetFont(styled);
  QString text;
  for (const char* name : {"Invoice", "Detail1", "Label1", "Rich1", "Barcode1"}) {
    text += QStringLiteral("[%1]\n").arg(QString::fromLatin1(name)) + keys;
  }
  Apply(host, text);
  // Built after applying, because each row holds a copy of the font as it is at that moment.
  const struct {
    const char* what;
    vcl::TFont font;
    bool bold, italic, underline, strike_out;
  } cases[] = {
      {"report", host.report->Font(), false, false, true, false},
      {"band", host.detail->Font(), false, false, true, false},
      {"rich text", host.rich->Font(), false, false, true, false},
      {"barcode", host.barcode->Font(), false, false, true, false},
      {"text element", host.label->Font(), true, false, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.font.font.bold(), c.bold) << c.what;
    EXPECT_EQ(c.font.font.italic(), c.italic) << c.what;
    EXPECT_EQ(c.font.font.underline(), c.underline) << c.what;
    EXPECT_EQ(c.font.font.strikeOut(), c.strike_out) << c.what;
  }
}

// A negative height is in pixels: at 96 dots per inch, 16 * 72 / 96 gives 12 points. The label has
// only the height and gets 12; the expression has both keys and gets 20. The brush and pitch
// numbers are positions in their enumerations, such as 6 for a cross and 1 for clear.
TEST(VariantApply, FontHeightThenSizeAndBrushStyles) {
  VariantHost host;
  Apply(host, QStringLiteral("[Label1]\nFont.Height=-16\n[Expr1]\nFont.Height=-16\nFont.Size=20\nFont.Pitch=2\n"
                             "[Shape1]\nBRUSH.COLOR=255\nBRUSH.STYLE=6\n[Image1]\nBRUSH.STYLE=1\n"));
  EXPECT_EQ(vcl::FontPointSize(host.label->Font().font), 12);
  EXPECT_EQ(vcl::FontPointSize(host.expr->Font().font), 20) << "the size wins";
  EXPECT_EQ(host.expr->Font().pitch, vcl::fpFixed);
  EXPECT_EQ(host.shape->Brush().Color, 255);
  EXPECT_EQ(host.shape->Brush().Style, report::TBrushStyle::bsCross);
  EXPECT_EQ(host.image->BrushStyle(), report::TBrushStyle::bsClear);
}

// Applying a report section first removes both options and then adds those the file sets to true.
// A section with nothing but ZOOM=100 therefore turns both off. The rows accept 1 and yes as true,
// and F and .f. as false.
TEST(VariantApply, BothOptionsRemovedUnlessTheFileSetsThem) {
  const struct {
    const char* keys;
    bool first_page_header, last_page_footer;
  } cases[] = {
      {"ZOOM=100", false, false},
      {"FIRSTPAGEHEADER=1\nLASTPAGEFOOTER=F", true, false},
      {"FIRSTPAGEHEADER=.f.\nLASTPAGEFOOTER=yes", false, true},
      {"FIRSTPAGEHEADER=1\nLASTPAGEFOOTER=1", true, true},
  };
  for (const auto& c : cases) {
    VariantHost host;
    // Both start on, so a false result shows removal and not just an untouched default.
    host.report->Options().FirstPageHeader = true;
    host.report->Options().LastPageFooter = true;
    Apply(host, QStringLiteral("[Invoice]\n") + QString::fromLatin1(c.keys));
    EXPECT_EQ(host.report->Options().FirstPageHeader, c.first_page_header) << c.keys;
    EXPECT_EQ(host.report->Options().LastPageFooter, c.last_page_footer) << c.keys;
  }
}

// One file that cannot be read must not stop the rest of the variant. The text covers a folder
// given as a file, a readable file and a later section, then RTF and a missing file are tried
// separately.
TEST(VariantApply, LinesFilesLoadAndAnUnreadableOneAlerts) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("memo.txt"));
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds ANSI bytes, so the Cyrillic lines come out right only if the reader decodes
    // them the same way.
    file.write(vcl::ToAnsi(QStringLiteral("Первая\r\nвторая\r\n")));
  }
  std::vector<services::HintRequest> alerts;
  // Alerts are collected here instead of being shown, so their text and kind can be checked.
  const auto previous = services::SetHintSink([&alerts](const services::HintRequest& request) {
    alerts.push_back(request);
    return true;
  });
  VariantHost host;
  host.memo->SetLines({QStringLiteral("old")});
  host.rich->SetLines({QStringLiteral("old")});
  // A folder exists but cannot be read as a file.
  Apply(host, QStringLiteral("[Memo1]\nLINES=%1\n[Rich1]\nLINES=%2\n[Label1]\nCAPTION=after\n[DBText1]\nLINES=%1\n")
                  .arg(dir.path(), good));
  // Put back at once because the sink refers to the local list of alerts.
  services::SetHintSink(previous);

  // Two sections name the folder, but LINES means nothing to the database text, so only the memo
  // raises an alert.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("Не могу открыть файл\rСообщение")))
      << alerts[0].message.toStdString();
  // The message must go on after the fixed beginning, so the reason for the failure has to be in
  // it.
  EXPECT_GT(alerts[0].message.size(), QStringLiteral("Не могу открыть файл\rСообщение").size());
  EXPECT_EQ(alerts[0].header, QStringLiteral("Ошибка в TRepoEdit"));
  EXPECT_EQ(alerts[0].kind, services::TMsgDlgType::mtError);
  // The path is remembered even though loading failed, so the setting is not lost with the text.
  EXPECT_EQ(host.editor->GetDopParam(host.memo, QStringLiteral("LINES")), dir.path());
  EXPECT_TRUE(host.memo->Lines().isEmpty()) << "the text is cleared before loading";
  // Only the first two lines are compared, which allows for an empty line after the final line
  // break.
  EXPECT_EQ(host.rich->Lines().mid(0, 2), (QStringList{QStringLiteral("Первая"), QStringLiteral("вторая")}));
  EXPECT_EQ(host.label->Caption(), QStringLiteral("after")) << "reading went on";

  // A rich text reads an RTF file as RTF.
  const QString rtf = dir.filePath(QStringLiteral("text.rtf"));
  {
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi Plain \\b bold\\b0 end}");
  }
  Apply(host, QStringLiteral("[Rich1]\nLINES=%1\n").arg(rtf));
  // In RTF the space after a control word ends that word and is not text, so the space after \b0
  // vanishes and "bold" and "end" join.
  EXPECT_EQ(host.rich->Document().toPlainText(), QStringLiteral("Plain boldend"));

  // A memo's LINES file that does not exist keeps its text.
  host.memo->SetLines({QStringLiteral("kept")});
  // Unlike the folder above, a path that does not exist is skipped before the text is cleared.
  Apply(host, QStringLiteral("[Memo1]\nLINES=%1\n").arg(dir.filePath(QStringLiteral("none.txt"))));
  EXPECT_EQ(host.memo->Lines(), QStringList{QStringLiteral("kept")});
}

// A good picture is loaded first, so the broken file that follows has something to overwrite if it
// were not ignored.
TEST(VariantApply, PictureFilesAndDBImageAutoSize) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("p.png"));
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));
  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
  }
  VariantHost host;
  Apply(host, QStringLiteral("[Image1]\nPICTURE=%1\n[DBImage1]\nAutoSize=1\n").arg(picture));
  EXPECT_EQ(host.image->Picture().size(), QSize(3, 2));
  // The key is read for a database image although a saved section of that class does not contain
  // it.
  EXPECT_TRUE(host.db_image->Options().AutoSize);
  Apply(host, QStringLiteral("[Image1]\nPICTURE=%1\n").arg(broken));
  EXPECT_EQ(host.image->Picture().size(), QSize(3, 2)) << "a picture that cannot be read is ignored";
  // The parameter keeps the last path given, even though the picture shown is still that of the
  // earlier file.
  EXPECT_EQ(host.editor->GetDopParam(host.image, QStringLiteral("PICTURE")), broken);
}

// Only the value 1 brings the label to the front, which is index 10, the last of 11 siblings. With
// 2, 0, an unknown number or text it is at index 0.
TEST(VariantApply, NotFrontBackReordersSiblings) {
  const struct {
    const char* value;
    int expected_index;  // of Label1 among the detail band's elements
  } cases[] = {{"1", 10}, {"2", 0}, {"0", 0}, {"3", 0}, {"x", 0}};
  for (const auto& c : cases) {
    VariantHost host;
    Apply(host, QStringLiteral("[Label1]\nNotFrontBack=%1\n").arg(QString::fromLatin1(c.value)));
    const auto elements = host.detail->Printables();
    // The expected index 10 depends on the detail band having exactly 11 elements, so a change to
    // the fixture fails here first.
    ASSERT_EQ(elements.size(), 11u);
    EXPECT_EQ(std::find(elements.begin(), elements.end(), host.label) - elements.begin(), c.expected_index) << c.value;
  }
}

// Two treatments are checked. Measures are pulled into a range, such as a zoom of 100000 to the
// maximum and a pen width of 100000 to 100. Numbers outside an enumeration are ignored and the old
// value stays, as with paper size 99.
TEST(VariantApply, HostileValuesAreClampedOrIgnored) {
  VariantHost host;
  // A circle is set beforehand so that ignoring SHAPE=99 can be told from falling back to some
  // default shape.
  host.shape->SetShape(report::TQRShapeType::qrsCircle);
  Apply(host, QStringLiteral(
                  "[Invoice]\nZOOM=100000\nPAGE.COLUMNS=1000000\nPAGE.PAPERSIZE=99\nPAGE.ORIENTATION=-1\nUNITS=77\n"
                  "PAGE.TOPMARGIN=1E300\nPRINTERSETTINGS.OUTPUTBIN=200\nFont.Size=99999999\n"
                  "[Label1]\nLEFT=2147483647\nTOP=-2147483648\nWIDTH=-5\nHEIGHT=999999999\nFont.Height=-2147483648\n"
                  "Alignment=7\nFrame.Width=-3\nFrame.Style=99\n"
                  "[Shape1]\nSHAPE=99\nPEN.MODE=-1\nPEN.WIDTH=100000\nROUNDFACTOR=NAN\nBRUSH.STYLE=8\n"
                  "[Barcode1]\nBARCODETYPE=250\nBARWIDTH=1E308\nCODE128SUBSET=3\n"
                  "[Detail1]\nBANDTYPE=12\nFont.Charset=300\nFont.Pitch=3\n[SysData1]\nDATA=7\n"));
  EXPECT_EQ(host.report->Zoom(), report::kMaxZoom);
  EXPECT_EQ(host.report->Page().Columns(), 100);
  EXPECT_EQ(host.report->Page().PaperSize(), report::TQRPaperSize::A4);
  EXPECT_EQ(host.report->Units(), report::TQRUnit::MM);
  EXPECT_EQ(host.report->PrinterSettings().OutputBin, report::TQRBin::Auto);
  // 1E300 does not fit an integer, so it has to be limited before it is converted; the limit is
  // 10000.
  EXPECT_EQ(host.report->Page().TopMM(), 10000);
  EXPECT_LE(vcl::FontPointSize(host.report->Font().font), 1000);
  // The extreme positions are brought within 100000 either way, which leaves room to add a width
  // or height without overflowing an int.
  EXPECT_LE(host.label->Left(), 100000);
  EXPECT_GE(host.label->Top(), -100000);
  // A negative size becomes 0, not its absolute value.
  EXPECT_EQ(host.label->Width(), 0);
  EXPECT_LE(host.label->Height(), 100000);
  EXPECT_LE(vcl::FontPointSize(host.label->Font().font), 1000);
  EXPECT_EQ(host.label->Frame().Width, 0);
  EXPECT_EQ(host.shape->Shape(), report::TQRShapeType::qrsCircle);
  EXPECT_EQ(host.shape->Pen().Mode, report::TPenMode::pmCopy);
  EXPECT_EQ(host.shape->Pen().Width, 100);
  // Band type 12 names no band type, so the detail band stays one.
  EXPECT_EQ(host.detail->BandType(), report::TQRBandType::rbDetail);
  EXPECT_EQ(host.detail->Font().pitch, vcl::fpDefault);
  EXPECT_LE(host.barcode->BarWidth(), 10000);
}

// Changing a band's type also updates the group. Type 2 takes the footer out of the group; type 6
// makes the detail band a group footer, and as the group has none at that time, it is linked.
TEST(VariantApply, BandTypeLinksTheGroupFooter) {
  VariantHost host;
  Apply(host, QStringLiteral("[GroupFooter1]\nBANDTYPE=2\n"));
  EXPECT_EQ(host.group->FooterBand(), nullptr) << "no longer a group footer: unlinked";
  Apply(host, QStringLiteral("[Detail1]\nBANDTYPE=6\n"));
  EXPECT_EQ(host.group->FooterBand(), host.detail);
}

// The steps build on one another: each call starts from the footer left by the one before, so
// their order matters. A null group lets the function find one in the report, and a null band lets
// it choose the band.
TEST(GroupFooter, LinkingRules) {
  VariantHost host;
  auto* second_footer = host.Add<report::TQRBand>(QStringLiteral("Footer2"), host.report);
  // The type must be set before linking, since only a group-footer band can become the footer.
  second_footer->SetBandType(report::TQRBandType::rbGroupFooter);

  // With a band: a group-footer band not yet the footer becomes it.
  LinkGroupFooter(*host.report, nullptr, second_footer);
  EXPECT_EQ(host.group->FooterBand(), second_footer);
  // A band of another type that is not the footer changes nothing.
  LinkGroupFooter(*host.report, host.group, host.detail);
  EXPECT_EQ(host.group->FooterBand(), second_footer);
  // The footer, no longer of type group footer, is unlinked (band defaults
  // to the footer).
  second_footer->SetBandType(report::TQRBandType::rbSummary);
  LinkGroupFooter(*host.report, host.group, nullptr);
  EXPECT_EQ(host.group->FooterBand(), nullptr);
  // Without any band the first plain group-footer band becomes it.
  LinkGroupFooter(*host.report, nullptr, nullptr);
  EXPECT_EQ(host.group->FooterBand(), host.footer);

  // A report with neither bands nor group must simply return from the call, with no group to
  // dereference.
  VariantHost no_group({.with_elements = false});
  LinkGroupFooter(*no_group.report, nullptr, nullptr);  // no group: nothing
}

}  // namespace
}  // namespace tabulon::reports
