// Every element and band class, with seeded random values, saved as a
// variant and applied back onto a bare report (which creates them all)
// and onto a report that has them: every stored property comes back.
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

// Flags print as 0 or 1 in the order bold, italic, underline, strikeout, so "style=1010" is bold
// and underlined. Two lines per font let a failed comparison show whether the face or the style
// differs.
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

// The four digits are the top, bottom, left and right sides: "1010" draws top and left. Reports,
// bands and elements share this format.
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

// The parent is compared by name because source and target live on different forms and their
// pointers can never match. This is what catches an element restored onto the wrong band. A parent
// that is no component, or none at all, gives an empty name.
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

// Bands are handled first and return early, then elements branch by class. A component that is
// neither gives an empty list. The editor passed in must be the one attached to the component's
// own report, since the file paths of memos, rich text and images are asked from it. A property
// added to the variant file needs a line here and a random value in Randomize, or its loss would
// go unnoticed.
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
      // The footer link is compared by name too, which shows that the restored group points at a
      // footer of the same name on its own form.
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
  // All text elements share this base, so the common text properties are written once and the
  // casts below add what each subclass has of its own.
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
    // What is compared is the path the editor keeps for the memo under "LINES", not text loaded
    // from a file.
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
    // Only two options are written for a database image, against three for a plain image;
    // Randomize leaves the third one false.
    s << QStringLiteral("%1%2").arg(o.Stretch).arg(o.Center) << db_image->DataField()
      << QStringLiteral("brush=%1").arg(static_cast<int>(element->BrushStyle()));
  } else if (auto* shape = dynamic_cast<report::TQRShape*>(element)) {
    const auto& p = shape->Pen();
    // The brush colour stands in for the control colour that AddControl skips for shapes.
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
    // Ratio and width go through Num with 15 significant digits, so noise past that precision does
    // not fail the comparison. The five digits in the middle are flags.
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

// The report's own bounds, parent and enabled state are not part of this snapshot, so it covers
// page, printer, options, units, colours, frame and font only.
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
  // The seed fixes the whole sequence of draws, so a failing seed can be repeated with the same
  // standard library. Another library may map the same generator output to other values.
  explicit Randomizer(uint32_t seed) : gen_(seed) {}
  // Both ends are included, so callers pass the last valid value, not a count.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
  bool Bool() { return Int(0, 1) == 1; }
  vcl::TColor Color() {
    // About half of the colours are system colours and half plain RGB, so both kinds pass through
    // the file.
    return Bool() ? vcl::SystemColor(Int(0, 30)) : vcl::RGB(Int(0, 255), Int(0, 255), Int(0, 255));
  }
  // The pieces hold characters that matter in an ini-style file: equals sign, brackets, semicolon,
  // comma, line break and non-Latin letters. The fixed "t" and "z" keep the text from being empty
  // and keep a break off either end. Breaks are CR LF pairs because that is the only form reading
  // gives back; a lone LF would return changed.
  QString Text() {
    static const QString pieces[] = {QStringLiteral("Итого"), QStringLiteral("sum"), QStringLiteral("№ 5"),
                                     QStringLiteral("\r\n"),  QStringLiteral("a=b"), QStringLiteral("[x]"),
                                     QStringLiteral("Ёж;"),   QStringLiteral("0,5")};
    QString t = QStringLiteral("t");
    // Zero to five pieces are added, so the result ranges from "tz" to something like
    // "ta=b\r\n[x]z".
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
  // Values in a braced list are drawn left to right, so the order of draws here is fixed by the
  // language.
  report::TQRFrame Frame() {
    return report::TQRFrame{
        Color(), Bool(), Bool(), Bool(), Bool(), Int(0, 10), static_cast<report::TPenStyle>(Int(0, 6))};
  }
  // The left edge may be negative, so the sign has to survive the file. Width and height start at
  // 1, which avoids empty controls.
  void Control(vcl::TCustomControl& c) {
    c.SetBounds(Int(-50, 500), Int(0, 200), Int(1, 300), Int(1, 100));
    c.SetEnabled(Bool());
    c.SetColor(Color());
  }

 private:
  std::mt19937 gen_;
};

// The host must have been built with its elements, because the band and element pointers are used
// without a check and are null on a bare one. All values come from one generator in sequence, so
// inserting a draw changes every later value for the same seed.
void Randomize(Randomizer& r, VariantHost& h) {
  auto& rep = *h.report;
  rep.SetZoom(r.Int(10, 500));
  auto& p = rep.Page();
  // Dividing a whole number by 10.0 gives one decimal place: 125 becomes 12.5.
  p.SetTopMargin(r.Int(0, 300) / 10.0);
  p.SetBottomMargin(r.Int(0, 300) / 10.0);
  p.SetLeftMargin(r.Int(0, 300) / 10.0);
  p.SetRightMargin(r.Int(0, 300) / 10.0);
  p.SetColumnSpace(r.Int(0, 100) / 10.0);
  // The upper end is included, so the paper size with index kPaperSizeCount - 1 is never drawn
  // here.
  p.SetPaperSize(static_cast<report::TQRPaperSize>(r.Int(0, report::kPaperSizeCount - 2)));
  // About half of the draws set explicit dimensions after the paper size; the others keep what the
  // paper size left. Both kinds of page are thus saved.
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

  // The casts give the braced list one element type, without which the loop would not compile: the
  // group is a TQRGroup and the other two are TQRBand.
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
  // Only the detail band changes its type. The footer stays rbGroupFooter, as the group links to
  // it.
  h.detail->SetBandType(static_cast<report::TQRBandType>(r.Int(0, 4)));
  h.group->SetExpression(r.Text());

  for (report::TQRCustomLabel* label :
       std::initializer_list<report::TQRCustomLabel*>{h.label, h.db_text, h.expr, h.sys_data, h.memo}) {
    r.Control(*label);
    label->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
    label->SetFrame(r.Frame());
    label->SetAlignment(static_cast<report::TAlignment>(r.Int(0, 2)));
    // Held at false so that a label fitting itself to its text cannot replace the random bounds
    // set above.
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
  // The folder is meant not to exist, so there is no file to load and the path itself is what
  // makes the round trip. Rich text and the image below use the same device.
  h.editor->SetDopParam(h.memo, QStringLiteral("LINES"), QStringLiteral("/no/such/") + r.Text());

  // Transparency is not drawn for rich text, yet the snapshot still compares it, so the default
  // value has to come back as well.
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
  // The third flag is fixed because the snapshot does not read it for this class.
  h.db_image->SetOptions({r.Bool(), r.Bool(), false});
  h.db_image->SetDataField(r.Text());

  // Both shape classes are filled through the common base; the class name line of the snapshot
  // tells them apart.
  for (report::TQRShape* shape :
       {static_cast<report::TQRShape*>(h.shape), static_cast<report::TQRShape*>(h.shape_ah)}) {
    r.Control(*shape);
    shape->SetFrame(r.Frame());
    // Control has also set a control colour, but for shapes the snapshot looks at this brush
    // instead.
    shape->SetBrush({r.Color(), static_cast<report::TBrushStyle>(r.Int(0, 7))});
    shape->SetShape(static_cast<report::TQRShapeType>(r.Int(0, 8)));
    shape->SetPen({r.Color(), static_cast<report::TPenStyle>(r.Int(0, 6)), static_cast<report::TPenMode>(r.Int(0, 15)),
                   r.Int(0, 10)});
    // Hundredths from 0 to 0.5, for example 37 becomes 0.37, which has no exact binary form and so
    // tests the decimal text.
    shape->SetRoundFactor(r.Int(0, 50) / 100.0);
  }

  auto* bar = h.barcode;
  r.Control(*bar);
  bar->SetBrushStyle(static_cast<report::TBrushStyle>(r.Int(0, 7)));
  bar->SetFrame(r.Frame());
  bar->SetTransparent(r.Bool());
  bar->SetFont(r.Font());
  bar->SetBarColor(r.Color());
  // The count less one is the last index, so every bar code type can be drawn.
  bar->SetBarCodeType(static_cast<barcode::TStBarCodeType>(r.Int(0, barcode::kBarCodeTypeCount - 1)));
  bar->SetAddCheckChar(r.Bool());
  bar->SetBearerBars(r.Bool());
  bar->SetShowCode(r.Bool());
  bar->SetShowGuardChars(r.Bool());
  bar->SetTallGuardbars(r.Bool());
  bar->SetBarToSpaceRatio(r.Int(20, 30) / 10.0);
  bar->SetBarWidth(r.Int(5, 300) / 10.0);
  bar->SetCode128Subset(static_cast<barcode::TStCode128CodeSubset>(r.Int(0, 2)));
  // The value is arbitrary text not matched to the type drawn above, so saving and restoring must
  // carry it unchanged even where that type could not encode it.
  bar->SetValue(r.Text());
  bar->SetSupplementalValue(r.Text());
  bar->SetCheckFormat(r.Bool());
  bar->SetNullsBefore(r.Bool());
}

// These must stay equal to the names VariantHost gives its bands and elements. A component added
// there is compared only once its name is listed here.
const char* kComponentNames[] = {"Group1", "GroupFooter1", "Detail1", "Label1",   "DBText1", "Expr1",    "SysData1",
                                 "Memo1",  "Rich1",        "Image1",  "DBImage1", "Shape1",  "ShapeAH1", "Barcode1"};

// For each seed one host is filled and saved, then two fresh hosts restore the same variant. They
// find it because every VariantHost uses the same report and variant names, and each seed
// overwrites the file of the one before.
TEST(VariantApply, EveryClassRoundTripsWithRandomValues) {
  // Declared before the hosts so that it outlives them and both saving and restoring use the
  // temporary folder.
  TempVariantFolder folder;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    // A new generator for each seed keeps the seeds independent of each other.
    Randomizer random(seed);
    VariantHost source;
    Randomize(random, source);
    source.editor->SaveReport();
    for (bool bare : {true, false}) {
      SCOPED_TRACE(bare ? "onto the bare report" : "onto existing components");
      // The populated target starts with default values, so a property that restoring skips shows
      // up as a difference.
      VariantHost target({.with_elements = !bare});
      target.editor->RestoreReport();
      EXPECT_EQ(ReportSnapshot(*target.report), ReportSnapshot(*source.report));
      for (const char* name : kComponentNames) {
        vcl::TComponent* original = source.form->FindComponent(QString::fromLatin1(name));
        vcl::TComponent* restored = target.form->FindComponent(QString::fromLatin1(name));
        // A missing component ends the whole test here, since the snapshot below needs an object
        // to read.
        ASSERT_NE(restored, nullptr) << name;
        EXPECT_EQ(Snapshot(*target.editor, *restored), Snapshot(*source.editor, *original)) << name;
      }
      // Bands keep their order on the report, elements theirs on the band.
      QStringList source_order, target_order;
      for (auto* band : source.report->Bands()) source_order << band->Name();
      for (auto* band : target.report->Bands()) target_order << band->Name();
      // Joining the names makes a missing, extra or swapped band visible in a single readable
      // failure.
      EXPECT_EQ(target_order.join(u' ').toStdString(), source_order.join(u' ').toStdString());
    }
  }
}

}  // namespace
}  // namespace tabulon::reports
