// Applying variants: every class round-trips with random values onto a
// bare report (created) and onto one that has the components; which
// sections create components and which have no effect; the font-style
// and report-option rules; LINES files; hostile values; group footers.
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

// ---- Snapshots: every stored property as "name=value" lines.

QString Num(double v) { return QString::number(v, 'g', 15); }

void AddFont(QStringList& s, const vcl::TFont& f) {
  s << QStringLiteral("font=%1/%2/%3/%4/%5")
           .arg(f.font.family())
           .arg(vcl::FontPointSize(f.font))
           .arg(f.color)
           .arg(f.charset)
           .arg(f.pitch)
    << QStringLiteral("style=%1%2%3%4")
           .arg(f.font.bold())
           .arg(f.font.italic())
           .arg(f.font.underline())
           .arg(f.font.strikeOut());
}

void AddFrame(QStringList& s, const report::TQRFrame& f) {
  s << QStringLiteral("frame=%1/%2%3%4%5/%6/%7")
           .arg(f.Color)
           .arg(f.DrawTop)
           .arg(f.DrawBottom)
           .arg(f.DrawLeft)
           .arg(f.DrawRight)
           .arg(f.Width)
           .arg(static_cast<int>(f.Style));
}

void AddControl(QStringList& s, const vcl::TCustomControl& c) {
  s << QStringLiteral("class=") + c.ClassName()
    << QStringLiteral("bounds=%1,%2,%3,%4").arg(c.Left()).arg(c.Top()).arg(c.Width()).arg(c.Height())
    << QStringLiteral("enabled=%1").arg(c.Enabled())
    // A shape's background is its brush; its control colour is not stored.
    << (dynamic_cast<const report::TQRShape*>(&c) ? QString() : QStringLiteral("color=%1").arg(c.Color()))
    << QStringLiteral("parent=") + (dynamic_cast<vcl::TComponent*>(c.parentWidget())
                                        ? dynamic_cast<vcl::TComponent*>(c.parentWidget())->Name()
                                        : QString());
}

QStringList SnapshotLines(TRepoEdit& editor, vcl::TComponent& component) {
  QStringList s;
  if (auto* band = dynamic_cast<TQRCustomBand*>(&component)) {
    AddControl(s, *band);
    AddFrame(s, band->Frame());
    AddFont(s, band->Font());
    s << QStringLiteral("band=%1/%2/%3/%4/%5")
             .arg(static_cast<int>(band->BandType()))
             .arg(static_cast<int>(band->BrushStyle()))
             .arg(band->AlignToBottom())
             .arg(band->ForceNewColumn())
             .arg(band->ForceNewPage());
    if (auto* group = dynamic_cast<report::TQRGroup*>(band)) {
      s << QStringLiteral("expression=") + group->Expression()
        << QStringLiteral("footer=") + (group->FooterBand() ? group->FooterBand()->Name() : QString());
    }
    return s;
  }
  auto* element = dynamic_cast<TQRPrintable*>(&component);
  if (element == nullptr) return s;
  AddControl(s, *element);
  AddFrame(s, element->Frame());
  s << QStringLiteral("align=%1").arg(static_cast<int>(element->Alignment()))
    << QStringLiteral("transparent=%1").arg(element->Transparent());
  if (auto* label = dynamic_cast<report::TQRCustomLabel*>(element)) {
    AddFont(s, label->Font());
    s << QStringLiteral("text=%1/%2/%3/%4")
             .arg(label->AutoSize())
             .arg(label->AutoStretch())
             .arg(label->WordWrap())
             .arg(label->Caption())
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
    if (auto* db_text = dynamic_cast<report::TQRDBText*>(label)) s << db_text->Mask() << db_text->DataField();
    if (auto* expr = dynamic_cast<report::TQRExpr*>(label))
      s << expr->Mask() << expr->Expression() << QString::number(expr->ResetAfterPrint());
    if (auto* sys = dynamic_cast<report::TQRSysData*>(label))
      s << sys->Text() << QString::number(static_cast<int>(sys->Data()));
    if (dynamic_cast<report::TQRMemo*>(label)) s << editor.GetDopParam(label, QStringLiteral("LINES"));
  } else if (auto* rich = dynamic_cast<report::TQRRichText*>(element)) {
    AddFont(s, rich->Font());
    s << QString::number(rich->AutoStretch()) << editor.GetDopParam(rich, QStringLiteral("LINES"))
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
  } else if (auto* image = dynamic_cast<report::TQRImage*>(element)) {
    const auto& o = image->Options();
    s << QStringLiteral("%1%2%3").arg(o.Stretch).arg(o.Center).arg(o.AutoSize)
      << editor.GetDopParam(image, QStringLiteral("PICTURE"))
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
  } else if (auto* db_image = dynamic_cast<report::TQRDBImage*>(element)) {
    const auto& o = db_image->Options();
    s << QStringLiteral("%1%2").arg(o.Stretch).arg(o.Center) << db_image->DataField()
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
  } else if (auto* shape = dynamic_cast<report::TQRShape*>(element)) {
    const auto& p = shape->Pen();
    s << QStringLiteral("shape=%1 brush=%2/%3 pen=%4/%5/%6/%7 round=%8")
             .arg(static_cast<int>(shape->Shape()))
             .arg(shape->Brush().Color)
             .arg(static_cast<int>(shape->Brush().Style))
             .arg(p.Color)
             .arg(static_cast<int>(p.Mode))
             .arg(static_cast<int>(p.Style))
             .arg(p.Width)
             .arg(Num(shape->RoundFactor()));
  } else if (auto* bar = dynamic_cast<TREBarcode*>(element)) {
    AddFont(s, bar->Font());
    s << QStringLiteral("bar=%1/%2/%3%4%5%6%7/%8/%9")
             .arg(bar->BarColor())
             .arg(static_cast<int>(bar->BarCodeType()))
             .arg(bar->AddCheckChar())
             .arg(bar->BearerBars())
             .arg(bar->ShowCode())
             .arg(bar->ShowGuardChars())
             .arg(bar->TallGuardbars())
             .arg(Num(bar->BarToSpaceRatio()))
             .arg(Num(bar->BarWidth()))
      << QStringLiteral("%1/%2/%3/%4%5")
             .arg(static_cast<int>(bar->Code128Subset()))
             .arg(bar->Value())
             .arg(bar->SupplementalValue())
             .arg(bar->CheckFormat())
             .arg(bar->NullsBefore())
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
  }
  return s;
}

// One text of all lines, so that a failure prints readable values.
std::string Snapshot(TRepoEdit& editor, vcl::TComponent& component) {
  return SnapshotLines(editor, component).join(u'\n').toStdString();
}

std::string ReportSnapshot(const report::TQuickRep& r) {
  QStringList s;
  const auto& p = r.Page();
  s << QStringLiteral("zoom=%1").arg(r.Zoom())
    << QStringLiteral("margins=%1/%2/%3/%4/%5")
           .arg(Num(p.TopMargin()), Num(p.BottomMargin()), Num(p.LeftMargin()), Num(p.RightMargin()),
                Num(p.ColumnSpace()))
    << QStringLiteral("paper=%1/%2/%3/%4")
           .arg(static_cast<int>(p.PaperSize()))
           .arg(Num(p.Length()))
           .arg(Num(p.Width()))
           .arg(static_cast<int>(p.Orientation()))
    << QStringLiteral("ruler=%1 columns=%2").arg(p.Ruler()).arg(p.Columns())
    << QStringLiteral("printer=%1/%2")
           .arg(static_cast<int>(r.PrinterSettings().OutputBin))
           .arg(r.PrinterSettings().Duplex)
    << QStringLiteral("flags=%1%2%3%4")
           .arg(r.PrintIfEmpty())
           .arg(r.Options().FirstPageHeader)
           .arg(r.Options().LastPageFooter)
           .arg(r.SnapToGrid())
    << QStringLiteral("units=%1").arg(static_cast<int>(r.Units())) << QStringLiteral("color=%1").arg(r.Color())
    << QStringLiteral("brush=%1").arg(static_cast<int>(r.BrushStyle()));
  AddFrame(s, r.Frame());
  AddFont(s, r.Font());
  return s.join(u'\n').toStdString();
}

// ---- Random values.

class Randomizer {
 public:
  explicit Randomizer(uint32_t seed) : gen_(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
  bool Bool() { return Int(0, 1) == 1; }
  vcl::TColor Color() {
    return Bool() ? vcl::SystemColor(Int(0, 30)) : vcl::RGB(Int(0, 255), Int(0, 255), Int(0, 255));
  }
  QString Text() {
    static const QString pieces[] = {QStringLiteral("Итого"), QStringLiteral("sum"), QStringLiteral("№ 5"),
                                     QStringLiteral("\r\n"),  QStringLiteral("a=b"), QStringLiteral("[x]"),
                                     QStringLiteral("Ёж;"),   QStringLiteral("0,5")};
    QString t = QStringLiteral("t");
    for (int i = Int(0, 5); i > 0; --i) t += pieces[Int(0, 7)];
    return t + QStringLiteral("z");
  }
  vcl::TFont Font() {
    static const char* families[] = {"Arial", "Times New Roman", "Courier New"};
    vcl::TFont f{QFont(QString::fromLatin1(families[Int(0, 2)]), Int(6, 36)), Color(),
                 static_cast<vcl::TFontCharset>(Int(0, 255)), static_cast<vcl::TFontPitch>(Int(0, 2))};
    f.font.setBold(Bool());
    f.font.setItalic(Bool());
    f.font.setUnderline(Bool());
    f.font.setStrikeOut(Bool());
    return f;
  }
  report::TQRFrame Frame() {
    return report::TQRFrame{
        Color(), Bool(), Bool(), Bool(), Bool(), Int(0, 10), static_cast<report::TPenStyle>(Int(0, 6))};
  }
  void Control(vcl::TCustomControl& c) {
    c.SetBounds(Int(-50, 500), Int(0, 200), Int(1, 300), Int(1, 100));
    c.SetEnabled(Bool());
    c.SetColor(Color());
  }

 private:
  std::mt19937 gen_;
};

void Randomize(Randomizer& r, VariantHost& h) {
  auto& rep = *h.report;
  rep.SetZoom(r.Int(10, 500));
  auto& p = rep.Page();
  p.SetTopMargin(r.Int(0, 300) / 10.0);
  p.SetBottomMargin(r.Int(0, 300) / 10.0);
  p.SetLeftMargin(r.Int(0, 300) / 10.0);
  p.SetRightMargin(r.Int(0, 300) / 10.0);
  p.SetColumnSpace(r.Int(0, 100) / 10.0);
  p.SetPaperSize(static_cast<report::TQRPaperSize>(r.Int(0, report::kPaperSizeCount - 2)));
  if (r.Bool()) {
    p.SetLength(r.Int(1000, 4000) / 10.0);
    p.SetWidth(r.Int(1000, 3000) / 10.0);
  }
  p.SetOrientation(static_cast<report::TPrinterOrientation>(r.Int(0, 1)));
  p.SetRuler(r.Bool());
  p.SetColumns(r.Int(1, 5));
  rep.PrinterSettings().OutputBin = static_cast<report::TQRBin>(r.Int(0, 13));
  rep.PrinterSettings().Duplex = r.Bool();
  rep.SetPrintIfEmpty(r.Bool());
  rep.Options().FirstPageHeader = r.Bool();
  rep.Options().LastPageFooter = r.Bool();
  rep.SetSnapToGrid(r.Bool());
  rep.SetColor(r.Color());
  rep.SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  rep.SetFrame(r.Frame());
  rep.SetFont(r.Font());

  for (TQRCustomBand* band : {static_cast<TQRCustomBand*>(h.group), static_cast<TQRCustomBand*>(h.footer),
                              static_cast<TQRCustomBand*>(h.detail)}) {
    r.Control(*band);
    band->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
    band->SetFrame(r.Frame());
    band->SetFont(r.Font());
    band->SetAlignToBottom(r.Bool());
    band->SetForceNewColumn(r.Bool());
    band->SetForceNewPage(r.Bool());
  }
  h.detail->SetBandType(static_cast<report::TQRBandType>(r.Int(0, 4)));
  h.group->SetExpression(r.Text());

  for (report::TQRCustomLabel* label :
       std::initializer_list<report::TQRCustomLabel*>{h.label, h.db_text, h.expr, h.sys_data, h.memo}) {
    r.Control(*label);
    label->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
    label->SetFrame(r.Frame());
    label->SetAlignment(static_cast<report::TAlignment>(r.Int(0, 2)));
    label->SetAutoSize(false);
    label->SetAutoStretch(r.Bool());
    label->SetWordWrap(r.Bool());
    label->SetTransparent(r.Bool());
    label->SetFont(r.Font());
  }
  h.label->SetCaption(r.Text());
  h.db_text->SetMask(r.Text());
  h.db_text->SetDataField(r.Text());
  h.expr->SetMask(r.Text());
  h.expr->SetExpression(r.Text());
  h.expr->SetResetAfterPrint(r.Bool());
  h.sys_data->SetText(r.Text());
  h.sys_data->SetData(static_cast<report::TQRSysDataType>(r.Int(0, 6)));
  h.editor->SetDopParam(h.memo, QStringLiteral("LINES"), QStringLiteral("/no/such/") + r.Text());

  r.Control(*h.rich);
  h.rich->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  h.rich->SetFrame(r.Frame());
  h.rich->SetFont(r.Font());
  h.rich->SetAlignment(static_cast<report::TAlignment>(r.Int(0, 2)));
  h.rich->SetAutoStretch(r.Bool());
  h.editor->SetDopParam(h.rich, QStringLiteral("LINES"), QStringLiteral("/no/such/") + r.Text());

  r.Control(*h.image);
  h.image->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  h.image->SetFrame(r.Frame());
  h.image->SetTransparent(r.Bool());
  h.image->SetOptions({r.Bool(), r.Bool(), r.Bool()});
  h.editor->SetDopParam(h.image, QStringLiteral("PICTURE"), QStringLiteral("/no/such/") + r.Text());

  r.Control(*h.db_image);
  h.db_image->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  h.db_image->SetFrame(r.Frame());
  h.db_image->SetOptions({r.Bool(), r.Bool(), false});
  h.db_image->SetDataField(r.Text());

  for (report::TQRShape* shape :
       {static_cast<report::TQRShape*>(h.shape), static_cast<report::TQRShape*>(h.shape_ah)}) {
    r.Control(*shape);
    shape->SetFrame(r.Frame());
    shape->SetBrush({r.Color(), static_cast<report::TBrushStyle>(r.Int(0, 7))});
    shape->SetShape(static_cast<report::TQRShapeType>(r.Int(0, 8)));
    shape->SetPen({r.Color(), static_cast<report::TPenStyle>(r.Int(0, 6)), static_cast<report::TPenMode>(r.Int(0, 15)),
                   r.Int(0, 10)});
    shape->SetRoundFactor(r.Int(0, 50) / 100.0);
  }

  auto* bar = h.barcode;
  r.Control(*bar);
  bar->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  bar->SetFrame(r.Frame());
  bar->SetTransparent(r.Bool());
  bar->SetFont(r.Font());
  bar->SetBarColor(r.Color());
  bar->SetBarCodeType(static_cast<barcode::TStBarCodeType>(r.Int(0, barcode::kBarCodeTypeCount - 1)));
  bar->SetAddCheckChar(r.Bool());
  bar->SetBearerBars(r.Bool());
  bar->SetShowCode(r.Bool());
  bar->SetShowGuardChars(r.Bool());
  bar->SetTallGuardbars(r.Bool());
  bar->SetBarToSpaceRatio(r.Int(20, 30) / 10.0);
  bar->SetBarWidth(r.Int(5, 300) / 10.0);
  bar->SetCode128Subset(static_cast<barcode::TStCode128CodeSubset>(r.Int(0, 2)));
  bar->SetValue(r.Text());
  bar->SetSupplementalValue(r.Text());
  bar->SetCheckFormat(r.Bool());
  bar->SetNullsBefore(r.Bool());
}

const char* kComponentNames[] = {"Group1", "GroupFooter1", "Detail1", "Label1",   "DBText1", "Expr1",    "SysData1",
                                 "Memo1",  "Rich1",        "Image1",  "DBImage1", "Shape1",  "ShapeAH1", "Barcode1"};

TEST(VariantApply, EveryClassRoundTripsWithRandomValues) {
  TempVariantFolder folder;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    Randomizer random(seed);
    VariantHost source;
    Randomize(random, source);
    source.editor->SaveReport();
    for (bool bare : {true, false}) {
      SCOPED_TRACE(bare ? "onto the bare report" : "onto existing components");
      VariantHost target({.with_elements = !bare});
      target.editor->RestoreReport();
      EXPECT_EQ(ReportSnapshot(*target.report), ReportSnapshot(*source.report));
      for (const char* name : kComponentNames) {
        vcl::TComponent* original = source.form->FindComponent(QString::fromLatin1(name));
        vcl::TComponent* restored = target.form->FindComponent(QString::fromLatin1(name));
        ASSERT_NE(restored, nullptr) << name;
        EXPECT_EQ(Snapshot(*target.editor, *restored), Snapshot(*source.editor, *original)) << name;
      }
      // Bands keep their order on the report, elements theirs on the band.
      QStringList source_order, target_order;
      for (auto* band : source.report->Bands()) source_order << band->Name();
      for (auto* band : target.report->Bands()) target_order << band->Name();
      EXPECT_EQ(target_order.join(u' ').toStdString(), source_order.join(u' ').toStdString());
    }
  }
}

// ---- Applying INI text directly.

void Apply(VariantHost& host, const QString& text) {
  vcl::TStringList lines;
  lines.SetText(text);
  vcl::TMemIniFile ini;
  ini.SetStrings(lines);
  ApplyVariantIni(*host.editor, ini);
}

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
    VariantHost host;
    const int before = host.form->ComponentCount();
    Apply(host, QString::fromLatin1(c.text));
    auto* created = dynamic_cast<vcl::TCustomControl*>(host.form->FindComponent(QString::fromLatin1(c.name)));
    if (c.created_class == nullptr) {
      EXPECT_EQ(created, nullptr);
      EXPECT_EQ(host.form->ComponentCount(), before);
      continue;
    }
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->ClassName(), QString::fromLatin1(c.created_class));
    EXPECT_EQ(created->Name(), QString::fromLatin1(c.name));
    EXPECT_EQ(created->Owner(), host.form.get());
    EXPECT_EQ(dynamic_cast<vcl::TComponent*>(created->parentWidget())->Name(), QString::fromLatin1(c.parent));
    if (auto* element = dynamic_cast<TQRPrintable*>(created)) {
      EXPECT_EQ(element->ParentReport(), host.report);
    }
  }
}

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

TEST(VariantApply, FontStyleRules) {
  // Every component starts bold and italic; the file sets only underline.
  const QString keys = QStringLiteral("Font.Style.IsUnderline=1\nFont.Style.IsItalic=0\n");
  VariantHost host;
  vcl::TFont styled{QFont(QStringLiteral("Arial"), 9), vcl::clBlack, vcl::DEFAULT_CHARSET};
  styled.font.setBold(true);
  styled.font.setItalic(true);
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
    host.report->Options().FirstPageHeader = true;
    host.report->Options().LastPageFooter = true;
    Apply(host, QStringLiteral("[Invoice]\n") + QString::fromLatin1(c.keys));
    EXPECT_EQ(host.report->Options().FirstPageHeader, c.first_page_header) << c.keys;
    EXPECT_EQ(host.report->Options().LastPageFooter, c.last_page_footer) << c.keys;
  }
}

TEST(VariantApply, LinesFilesLoadAndAnUnreadableOneAlerts) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("memo.txt"));
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vcl::ToAnsi(QStringLiteral("Первая\r\nвторая\r\n")));
  }
  std::vector<services::HintRequest> alerts;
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
  services::SetHintSink(previous);

  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("Не могу открыть файл\rСообщение")))
      << alerts[0].message.toStdString();
  EXPECT_GT(alerts[0].message.size(), QStringLiteral("Не могу открыть файл\rСообщение").size());
  EXPECT_EQ(alerts[0].header, QStringLiteral("Ошибка в TRepoEdit"));
  EXPECT_EQ(alerts[0].kind, services::TMsgDlgType::mtError);
  EXPECT_EQ(host.editor->GetDopParam(host.memo, QStringLiteral("LINES")), dir.path());
  EXPECT_TRUE(host.memo->Lines().isEmpty()) << "the text is cleared before loading";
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
  EXPECT_EQ(host.rich->Document().toPlainText(), QStringLiteral("Plain boldend"));

  // A memo's LINES file that does not exist keeps its text.
  host.memo->SetLines({QStringLiteral("kept")});
  Apply(host, QStringLiteral("[Memo1]\nLINES=%1\n").arg(dir.filePath(QStringLiteral("none.txt"))));
  EXPECT_EQ(host.memo->Lines(), QStringList{QStringLiteral("kept")});
}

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
  EXPECT_TRUE(host.db_image->Options().AutoSize);
  Apply(host, QStringLiteral("[Image1]\nPICTURE=%1\n").arg(broken));
  EXPECT_EQ(host.image->Picture().size(), QSize(3, 2)) << "a picture that cannot be read is ignored";
  EXPECT_EQ(host.editor->GetDopParam(host.image, QStringLiteral("PICTURE")), broken);
}

TEST(VariantApply, NotFrontBackReordersSiblings) {
  const struct {
    const char* value;
    int expected_index;  // of Label1 among the detail band's elements
  } cases[] = {{"1", 10}, {"2", 0}, {"0", 0}, {"3", 0}, {"x", 0}};
  for (const auto& c : cases) {
    VariantHost host;
    Apply(host, QStringLiteral("[Label1]\nNotFrontBack=%1\n").arg(QString::fromLatin1(c.value)));
    const auto elements = host.detail->Printables();
    ASSERT_EQ(elements.size(), 11u);
    EXPECT_EQ(std::find(elements.begin(), elements.end(), host.label) - elements.begin(), c.expected_index) << c.value;
  }
}

TEST(VariantApply, HostileValuesAreClampedOrIgnored) {
  VariantHost host;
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
  EXPECT_EQ(host.report->Page().TopMM(), 10000);
  EXPECT_LE(vcl::FontPointSize(host.report->Font().font), 1000);
  EXPECT_LE(host.label->Left(), 100000);
  EXPECT_GE(host.label->Top(), -100000);
  EXPECT_EQ(host.label->Width(), 0);
  EXPECT_LE(host.label->Height(), 100000);
  EXPECT_LE(vcl::FontPointSize(host.label->Font().font), 1000);
  EXPECT_EQ(host.label->Frame().Width, 0);
  EXPECT_EQ(host.shape->Shape(), report::TQRShapeType::qrsCircle);
  EXPECT_EQ(host.shape->Pen().Mode, report::TPenMode::pmCopy);
  EXPECT_EQ(host.shape->Pen().Width, 100);
  EXPECT_EQ(host.detail->BandType(), report::TQRBandType::rbDetail);
  EXPECT_EQ(host.detail->Font().pitch, vcl::fpDefault);
  EXPECT_LE(host.barcode->BarWidth(), 10000);
}

TEST(VariantApply, BandTypeLinksTheGroupFooter) {
  VariantHost host;
  Apply(host, QStringLiteral("[GroupFooter1]\nBANDTYPE=2\n"));
  EXPECT_EQ(host.group->FooterBand(), nullptr) << "no longer a group footer: unlinked";
  Apply(host, QStringLiteral("[Detail1]\nBANDTYPE=6\n"));
  EXPECT_EQ(host.group->FooterBand(), host.detail);
}

TEST(GroupFooter, LinkingRules) {
  VariantHost host;
  auto* second_footer = host.Add<report::TQRBand>(QStringLiteral("Footer2"), host.report);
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

  VariantHost no_group({.with_elements = false});
  LinkGroupFooter(*no_group.report, nullptr, nullptr);  // no group: nothing
}

}  // namespace
}  // namespace tabulon::reports
