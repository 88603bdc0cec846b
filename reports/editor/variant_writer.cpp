// Writing a variant: the report's section (editor switch, page, printer
// settings, options, look) and one section per band and printable element
// of the elements owner, each with its keys in the file's order.
#include <QWidget>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/variant_file.h"
#include "reports/editor/variant_keys.h"

namespace tabulon::reports {

namespace {

namespace k = variant_keys;
using report::TQRCustomBand;
using report::TQRPrintable;

// Collects the lines of one section; the section ends with an empty line.
class SectionWriter {
 public:
  // The header goes out on construction, so a writer must be created only once it is certain that
  // the section is wanted. A name of Band1 gives the line [Band1].
  SectionWriter(vcl::TStringList& lines, const QString& name) : lines_(lines) { lines_.Add(u'[' + name + u']'); }
  // The closing line comes from the destructor, so the scope of the writer decides where a section
  // ends. Two writers alive on the same list would mix their keys.
  ~SectionWriter() { lines_.Add(QString()); }
  // A copy would add a second closing line when it is destroyed, hence no copying.
  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  void Int(const char* key, int64_t value) { Put(key, k::IntValue(value)); }
  void Bool(const char* key, bool value) { Put(key, k::BoolValue(value)); }
  void Decimal(const char* key, double value) { Put(key, k::DecimalValue(value)); }
  void Text(const char* key, const QString& value) { Put(key, k::TextValue(value)); }
  // A colour is stored as its plain number, in the same form as any integer key.
  void Color(const char* key, vcl::TColor value) { Int(key, value); }
  template <class E>
  void Enum(const char* key, E value) {
    // The numeric value of the enumerator is what lands in the file, so renumbering an enum
    // changes the meaning of variants already saved.
    Int(key, static_cast<int64_t>(value));
  }

 private:
  void Put(const char* key, const QString& value) { lines_.Add(QLatin1StringView(key) + u'=' + value); }
  // Held by reference: the list must outlive the writer, because the destructor still appends to
  // it.
  vcl::TStringList& lines_;
};

// with_word_wrap decides whether the word wrap key appears at all, word_wrap gives its value.
// Passing {} leaves the key out, and word_wrap is then ignored.
struct FontKeyOptions {
  bool with_word_wrap = false;
  bool word_wrap = false;
};

void WriteFont(SectionWriter& w, const vcl::TFont& font, const FontKeyOptions& options) {
  // Both the height key and the size key are derived from this one point size, so the two cannot
  // disagree in the file.
  const int size = vcl::FontPointSize(font.font);
  w.Int(k::kFontCharset, font.charset);
  w.Color(k::kFontColor, font.color);
  w.Int(k::kFontHeight, k::FontHeightOfSize(size));
  w.Text(k::kFontName, font.font.family());
  w.Int(k::kFontPitch, font.pitch);
  w.Int(k::kFontSize, size);
  // This key sits between the font size and the style flags, which is why it is passed in as an
  // option and not written by the caller after the font.
  if (options.with_word_wrap) w.Bool(k::kWordWrap, options.word_wrap);
  w.Bool(k::kFontBold, font.font.bold());
  w.Bool(k::kFontItalic, font.font.italic());
  w.Bool(k::kFontUnderline, font.font.underline());
  w.Bool(k::kFontStrikeOut, font.font.strikeOut());
}

void WriteFrame(SectionWriter& w, const report::TQRFrame& frame) {
  w.Color(k::kFrameColor, frame.Color);
  w.Bool(k::kFrameDrawBottom, frame.DrawBottom);
  w.Bool(k::kFrameDrawLeft, frame.DrawLeft);
  w.Bool(k::kFrameDrawTop, frame.DrawTop);
  w.Bool(k::kFrameDrawRight, frame.DrawRight);
  w.Int(k::kFrameWidth, frame.Width);
  w.Enum(k::kFrameStyle, frame.Style);
}

// The upper-cased name of the control's parent; empty when the parent is
// no component (the editor's scroll box) or there is none.
QString ParentName(const QWidget& control) {
  // dynamic_cast of a null pointer yields null, so a missing parent and a parent of a foreign type
  // both end in the one test below.
  const auto* parent = dynamic_cast<const vcl::TComponent*>(control.parentWidget());
  return parent != nullptr ? parent->Name().toUpper() : QString();
}

// Class and parent names are upper-cased here while section headers keep the name as it is: a
// child of Band1 gets the parent BAND1 under a header [Band1]. Matching a parent to its section
// therefore has to ignore case.
void WriteTypeAndParent(SectionWriter& w, const vcl::TCustomControl& control) {
  w.Text(k::kType, control.ClassName().toUpper());
  w.Text(k::kParent, ParentName(control));
}

// Continues the section that WriteVariantIni has opened and in which it has already put the
// enabled key. Unlike bands and elements, the report gets no position or size keys, so it does not
// go through WriteStart.
void WriteReport(SectionWriter& w, const report::TQuickRep& rep) {
  const report::TQRPageSetup& page = rep.Page();
  w.Int(k::kZoom, rep.Zoom());
  w.Decimal(k::kPageBottomMargin, page.BottomMargin());
  w.Decimal(k::kPageLeftMargin, page.LeftMargin());
  w.Decimal(k::kPageTopMargin, page.TopMargin());
  w.Decimal(k::kPageRightMargin, page.RightMargin());
  w.Decimal(k::kPageColumnSpace, page.ColumnSpace());
  w.Decimal(k::kPageLength, page.Length());
  w.Decimal(k::kPageWidth, page.Width());
  w.Enum(k::kPageOrientation, page.Orientation());
  w.Enum(k::kPagePaperSize, page.PaperSize());
  w.Bool(k::kPageRuler, page.Ruler());
  w.Int(k::kPageColumns, page.Columns());
  w.Enum(k::kOutputBin, rep.PrinterSettings().OutputBin);
  w.Bool(k::kDuplex, rep.PrinterSettings().Duplex);
  w.Bool(k::kPrintIfEmpty, rep.PrintIfEmpty());
  w.Bool(k::kFirstPageHeader, rep.Options().FirstPageHeader);
  w.Bool(k::kLastPageFooter, rep.Options().LastPageFooter);
  w.Bool(k::kSnapToGrid, rep.SnapToGrid());
  w.Enum(k::kUnits, rep.Units());
  WriteTypeAndParent(w, rep);
  w.Color(k::kBrushColor, rep.Color());
  w.Enum(k::kBrushStyle, rep.BrushStyle());
  WriteFrame(w, rep.Frame());
  WriteFont(w, rep.Font(), {});
}

// Writes the keys that bands and printable elements have in common. The brush comes in as
// arguments because a shape takes it from its own Brush(), the others from their colour and brush
// style.
void WriteStart(SectionWriter& w, const vcl::TCustomControl& control, vcl::TColor brush_color,
                report::TBrushStyle brush_style) {
  w.Int(k::kTop, control.Top());
  w.Int(k::kLeft, control.Left());
  w.Int(k::kWidth, control.Width());
  w.Int(k::kHeight, control.Height());
  w.Bool(k::kEnabled, control.Enabled());
  WriteTypeAndParent(w, control);
  w.Color(k::kBrushColor, brush_color);
  w.Enum(k::kBrushStyle, brush_style);
}

// The common text keys come first, then those of the concrete class. The first matching cast wins,
// and a label of none of these classes gets just the common keys.
void WriteTextElement(SectionWriter& w, const TRepoEdit& editor, const report::TQRCustomLabel& label) {
  w.Color(k::kColor, label.Color());
  w.Enum(k::kAlignment, label.Alignment());
  w.Bool(k::kAutoSize, label.AutoSize());
  w.Bool(k::kStretch, label.AutoStretch());
  WriteFont(w, label.Font(), FontKeyOptions{.with_word_wrap = true, .word_wrap = label.WordWrap()});
  w.Bool(k::kTransparent, label.Transparent());
  if (dynamic_cast<const report::TQRLabel*>(&label) != nullptr) {
    w.Text(k::kCaption, label.Caption());
  } else if (const auto* db_text = dynamic_cast<const report::TQRDBText*>(&label)) {
    w.Text(k::kMask, db_text->Mask());
    w.Text(k::kDBTextField, db_text->DataField());
  } else if (dynamic_cast<const report::TQRMemo*>(&label) != nullptr) {
    // The lines are taken from the editor's parameter for this element, not from the memo itself.
    // The const_cast is there only to pass the element as the key of that lookup.
    w.Text(k::kLines,
           editor.GetDopParam(const_cast<report::TQRCustomLabel*>(&label), QLatin1StringView(kDopParamLines)));
  } else if (const auto* expr = dynamic_cast<const report::TQRExpr*>(&label)) {
    w.Text(k::kMask, expr->Mask());
    w.Text(k::kExpression, expr->Expression());
    w.Bool(k::kResetAfterPrint, expr->ResetAfterPrint());
  } else if (const auto* sys_data = dynamic_cast<const report::TQRSysData*>(&label)) {
    w.Text(k::kText, sys_data->Text());
    w.Enum(k::kData, sys_data->Data());
  }
}

void WriteBarcode(SectionWriter& w, const TREBarcode& bar) {
  w.Bool(k::kTransparent, bar.Transparent());
  WriteFont(w, bar.Font(), {});
  w.Color(k::kColor, bar.Color());
  w.Color(k::kBarColor, bar.BarColor());
  w.Enum(k::kBarCodeType, bar.BarCodeType());
  w.Bool(k::kAddCheckChar, bar.AddCheckChar());
  w.Bool(k::kBearerBars, bar.BearerBars());
  w.Bool(k::kShowCode, bar.ShowCode());
  w.Bool(k::kShowGuardChars, bar.ShowGuardChars());
  w.Bool(k::kTallGuardBars, bar.TallGuardbars());
  w.Decimal(k::kBarToSpaceRatio, bar.BarToSpaceRatio());
  w.Decimal(k::kBarWidth, bar.BarWidth());
  w.Enum(k::kCode128Subset, bar.Code128Subset());
  w.Text(k::kValue, bar.Value());
  w.Text(k::kSupplementalValue, bar.SupplementalValue());
  w.Bool(k::kCheckFormat, bar.CheckFormat());
  w.Bool(k::kNullsBefore, bar.NullsBefore());
}

void WritePrintable(SectionWriter& w, const TRepoEdit& editor, const TQRPrintable& element) {
  // Looked up before the other casts because the result is needed twice: for the brush in the
  // start keys and for the shape branch further down.
  const auto* shape = dynamic_cast<const report::TQRShape*>(&element);
  if (shape != nullptr) {
    WriteStart(w, element, shape->Brush().Color, shape->Brush().Style);
  } else {
    WriteStart(w, element, element.Color(), element.BrushStyle());
  }
  WriteFrame(w, element.Frame());
  auto* mutable_element = const_cast<TQRPrintable*>(&element);
  if (const auto* label = dynamic_cast<const report::TQRCustomLabel*>(&element)) {
    WriteTextElement(w, editor, *label);
  } else if (const auto* rich = dynamic_cast<const report::TQRRichText*>(&element)) {
    WriteFont(w, rich->Font(), {});
    w.Color(k::kColor, rich->Color());
    w.Enum(k::kAlignment, rich->Alignment());
    w.Bool(k::kStretch, rich->AutoStretch());
    w.Text(k::kLines, editor.GetDopParam(mutable_element, QLatin1StringView(kDopParamLines)));
  } else if (const auto* image = dynamic_cast<const report::TQRImage*>(&element)) {
    w.Bool(k::kTransparent, image->Transparent());
    w.Bool(k::kStretch, image->Options().Stretch);
    w.Bool(k::kAutoSize, image->Options().AutoSize);
    w.Bool(k::kCenter, image->Options().Center);
    // As with the lines of a memo, the picture text comes from the editor, not from the image
    // control.
    w.Text(k::kPicture, editor.GetDopParam(mutable_element, QLatin1StringView(kDopParamPicture)));
  } else if (const auto* db_image = dynamic_cast<const report::TQRDBImage*>(&element)) {
    w.Bool(k::kStretch, db_image->Options().Stretch);
    w.Bool(k::kCenter, db_image->Options().Center);
    w.Text(k::kDBImageField, db_image->DataField());
  } else if (shape != nullptr) {
    w.Enum(k::kShape, shape->Shape());
    w.Color(k::kPenColor, shape->Pen().Color);
    w.Enum(k::kPenMode, shape->Pen().Mode);
    w.Enum(k::kPenStyle, shape->Pen().Style);
    w.Int(k::kPenWidth, shape->Pen().Width);
    w.Decimal(k::kRoundFactor, shape->RoundFactor());
  } else if (const auto* bar = dynamic_cast<const TREBarcode*>(&element)) {
    WriteBarcode(w, *bar);
  }
}

// The band's colour is written twice, as brush colour through WriteStart and again under the plain
// colour key.
void WriteBand(SectionWriter& w, const TQRCustomBand& band) {
  WriteStart(w, band, band.Color(), band.BrushStyle());
  WriteFrame(w, band.Frame());
  WriteFont(w, band.Font(), {});
  w.Bool(k::kAlignToBottom, band.AlignToBottom());
  w.Color(k::kColor, band.Color());
  w.Bool(k::kForceNewColumn, band.ForceNewColumn());
  w.Bool(k::kForceNewPage, band.ForceNewPage());
  w.Enum(k::kBandType, band.BandType());
  // Only a group band carries an expression; for other bands the key is absent, not empty.
  if (const auto* group = dynamic_cast<const report::TQRGroup*>(&band)) w.Text(k::kExpression, group->Expression());
}

// Both conditions must hold. An element whose name starts with New_ is still written once it has a
// parent, and a parentless one with another name is written too. The prefix test is
// case-sensitive.
bool IsUnplacedNewElement(const vcl::TCustomControl& control) {
  return control.Parent() == nullptr && control.Name().startsWith(QLatin1StringView("New_"));
}

}  // namespace

// Builds the whole text in a list first and hands it to the ini in one go. The editor must have a
// report, since the pointer is dereferenced at once.
void WriteVariantIni(TRepoEdit& editor, vcl::TMemIniFile& ini, const VariantProgress& progress) {
  report::TQuickRep& rep = *editor.Report();
  vcl::TStringList lines;
  {
    // The inner block closes the report's section before the loop opens the next one.
    SectionWriter w(lines, rep.Name());
    w.Bool(k::kEnabled, editor.Enabled());
    // With the editor switched off, the variant consists of this one section holding nothing but
    // the enabled key.
    if (editor.Enabled()) WriteReport(w, rep);
  }
  if (editor.Enabled()) {
    const vcl::TComponent* owner = editor.GetElementsOwner();
    const int count = owner->ComponentCount();
    int shown = -1;
    for (int i = 0; i < count; ++i) {
      // Integer division, reported only when the value changes. Three components give 33, 66 and
      // 100; with 250, the first two both give 0 and only the first is reported. Starting shown at
      // -1 lets that 0 through. Skipped components count as well, so the last step reaches 100.
      const int percent = (i + 1) * 100 / count;
      if (progress && percent != shown) {
        shown = percent;
        progress(percent);
      }
      vcl::TComponent* component = owner->Components(i);
      // The report may be among the owner's components, and its section has already been written.
      if (component == &rep) continue;
      if (const auto* element = dynamic_cast<const TQRPrintable*>(component)) {
        // Tested before the writer is created, so that a skipped element leaves no bare header
        // behind.
        if (IsUnplacedNewElement(*element)) continue;
        SectionWriter w(lines, element->Name());
        WritePrintable(w, editor, *element);
      } else if (const auto* band = dynamic_cast<const TQRCustomBand*>(component)) {
        if (IsUnplacedNewElement(*band)) continue;
        SectionWriter w(lines, band->Name());
        WriteBand(w, *band);
      }
    }
  }
  // By now all writers are destroyed, so the list includes the closing line of the last section.
  ini.SetStrings(lines);
}

}  // namespace tabulon::reports
