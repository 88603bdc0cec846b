// The rules and values tables of the tool window: controls each selected
// element allows, and the first selected element's values.
#include "reports/designer/panel_rules.h"

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "reports/designer/panel_elements.h"

namespace tabulon::reports {
namespace {

// Labels and rich text are separate bits because they are unrelated classes here, yet they share
// alignment, font and colour rules.
constexpr TPanelKinds kTextLike = pkText | pkRich;

// Whether an element of `kinds` allows `control`.
bool Allows(TPanelControl control, TPanelKinds kinds) {
  // Most rules ask for at least one fitting bit; those written with == 0 instead forbid certain
  // kinds and so also accept an element with no known kind. There is no default label, so a
  // compiler can warn when a new control has no rule.
  switch (control) {
    case TPanelControl::Minus: return (kinds & pkNew) != 0;
    case TPanelControl::TextAlign: return (kinds & kTextLike) != 0;
    case TPanelControl::Font: return (kinds & (kTextLike | pkBand | pkReport | pkBarcode)) != 0;
    case TPanelControl::Frame: return (kinds & (pkPrintable | pkBand | pkReport)) != 0;
    case TPanelControl::Mask: return (kinds & (pkDBText | pkExpr)) != 0;
    case TPanelControl::Transparent: return (kinds & pkPrintable) != 0;
    case TPanelControl::WordWrap: return (kinds & pkText) != 0;
    // Data images are left out here but are allowed to stretch; the values read below follow the
    // same split.
    case TPanelControl::Autosize: return (kinds & (pkText | pkImage)) != 0;
    case TPanelControl::AutoStretch: return (kinds & (pkText | pkImage | pkDBImage | pkRich)) != 0;
    case TPanelControl::Color: return (kinds & (kTextLike | pkBand | pkBarcode)) != 0;
    // An image has no content button, yet its content box stays open under the Caption rule, so
    // the file name can still be typed. A shape has neither.
    case TPanelControl::EditCaptionButton: return (kinds & (pkShape | pkImage)) == 0;
    case TPanelControl::DopParams: return (kinds & (pkBarcode | pkShape | pkImage)) != 0;
    case TPanelControl::Caption: return (kinds & pkShape) == 0;
    case TPanelControl::ImageCenter: return (kinds & (pkImage | pkDBImage)) != 0;
    case TPanelControl::Band: return (kinds & pkBand) != 0;
    case TPanelControl::SysData: return (kinds & pkSysData) != 0;
    case TPanelControl::ResetAfterPrint: return (kinds & pkExpr) != 0;
    case TPanelControl::ZOrder: return (kinds & pkReport) == 0;
    case TPanelControl::Alignment: return (kinds & (pkBand | pkReport)) == 0;
    // These apply to every element, so they fall out of the switch to the final true.
    case TPanelControl::ElementEnabled:
    case TPanelControl::Position:
    case TPanelControl::Brush:
    case TPanelControl::Count: break;
  }
  return true;
}

// Fills the state from one element, which must not be null. Values its class does not have keep
// the defaults of TPanelState; their controls are disabled by the rules, so those defaults are not
// shown as real values.
void ReadValues(vcl::TCustomControl* first, TPanelKinds kinds, const TRepoEdit& editor, TPanelState& state) {
  state.left = first->Left();
  state.top = first->Top();
  state.width = first->Width();
  state.height = first->Height();
  state.element_enabled = first->Enabled();
  if (auto font = ElementFont(first)) {
    state.font_name = font->font.family();
    state.font_size = vcl::FontPointSize(font->font);
    state.bold = font->font.bold();
    state.italic = font->font.italic();
    state.underline = font->font.underline();
    state.strike_out = font->font.strikeOut();
    state.font_color = font->color;
  }
  if (auto content = ElementContent(first, editor)) {
    state.content = *content;
  } else {
    // A second veto after the kind rules: they allow a plain band to have content, but it has none
    // to show. Only the first element is asked, so a label followed by a band keeps the box
    // enabled.
    state.enabled.reset(static_cast<size_t>(TPanelControl::Caption));
    state.enabled.reset(static_cast<size_t>(TPanelControl::EditCaptionButton));
  }
  if (auto frame = ElementFrame(first)) state.frame = *frame;
  if (const auto* printable = dynamic_cast<const report::TQRPrintable*>(first)) {
    state.alignment = printable->Alignment();
    state.transparent = printable->Transparent();
  }
  if (const auto* db_text = dynamic_cast<const report::TQRDBText*>(first)) state.mask = db_text->Mask();
  if (const auto* expr = dynamic_cast<const report::TQRExpr*>(first)) {
    // Expressions and data texts are the two classes with a mask, which matches the Mask rule.
    state.mask = expr->Mask();
    state.reset_after_print = expr->ResetAfterPrint();
  }
  // One branch at most runs, since each class keeps these switches in a different place: labels
  // and rich text as properties, images inside their options.
  if (const auto* label = dynamic_cast<const report::TQRCustomLabel*>(first)) {
    state.word_wrap = label->WordWrap();
    state.autosize = label->AutoSize();
    state.auto_stretch = label->AutoStretch();
  } else if (const auto* image = dynamic_cast<const report::TQRImage*>(first)) {
    state.autosize = image->Options().AutoSize;
    state.auto_stretch = image->Options().Stretch;
    state.image_center = image->Options().Center;
  } else if (const auto* db_image = dynamic_cast<const report::TQRDBImage*>(first)) {
    state.auto_stretch = db_image->Options().Stretch;
    state.image_center = db_image->Options().Center;
  } else if (const auto* rich = dynamic_cast<const report::TQRRichText*>(first)) {
    state.auto_stretch = rich->AutoStretch();
  }
  // The same kinds as in the Color rule. The report is missing here, and its colour is still
  // available through the brush.
  if ((kinds & (kTextLike | pkBand | pkBarcode)) != 0) state.color = first->Color();
  state.brush = ElementBrush(first);
  if (const auto* band = dynamic_cast<const report::TQRCustomBand*>(first)) {
    const int ordinal = static_cast<int>(band->BandType());
    // The last of the kBandTypeCount types is turned into -1. If the count were 10, ordinals 0 to
    // 8 would be kept and 9 would leave the list empty.
    state.band_type = ordinal < report::kBandTypeCount - 1 ? ordinal : -1;
    state.force_new_column = band->ForceNewColumn();
    state.force_new_page = band->ForceNewPage();
    state.align_to_bottom = band->AlignToBottom();
  }
  if (const auto* sys = dynamic_cast<const report::TQRSysData*>(first)) state.sys_data = static_cast<int>(sys->Data());
  state.auto_stretch_hint = (kinds & pkText) != 0 ? TAutoStretchHint::Text : TAutoStretchHint::Picture;
  state.dop_params_image = (kinds & pkBarcode) != 0 ? TDopParamsImage::Barcode : TDopParamsImage::Picture;
}

}  // namespace

// Combines the rules over the whole selection but takes values from its first element alone.
TPanelState ReadPanelState(const std::vector<vcl::TCustomControl*>& selection, const TRepoEdit& editor) {
  TPanelState state;
  if (selection.empty()) return state;
  // All controls start allowed and each element can only take some away. With a label and a shape
  // selected, Frame survives because both are printable, while the shape removes Font, WordWrap
  // and Caption. The order of the elements does not affect this part.
  state.enabled.set();
  for (const vcl::TCustomControl* element : selection) {
    const TPanelKinds kinds = PanelKindsOf(element);
    for (size_t i = 0; i < kPanelControlCount; ++i) {
      // A bit already cleared is not tested again, and nothing in the loop sets it back.
      if (state.enabled.test(i) && !Allows(static_cast<TPanelControl>(i), kinds)) state.enabled.reset(i);
    }
  }
  vcl::TCustomControl* first = selection.front();
  // Must follow the loop and the set() above, because it may clear the content bits for the first
  // element; run earlier, that veto would be overwritten.
  ReadValues(first, PanelKindsOf(first), editor, state);
  return state;
}

}  // namespace tabulon::reports
