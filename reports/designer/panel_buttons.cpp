// Loading the selection into the tool window's controls: the rules decide
// which controls stay enabled (a disabled one is also emptied or
// released), then the first selected element's values are shown.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "platform/vcl/color_boxes.h"
#include "platform/vcl/menus.h"
#include "reports/designer/panel_rules.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {
namespace {

// Keeps InButtonsSetting raised while the controls are being loaded, so
// their change handlers do nothing; lowered on every way out.
class TButtonsSettingGuard {
 public:
  // Binds to the form's own counter by reference and raises it at once. A count rather than a flag
  // lets loads nest: an inner load goes from 1 to 2 and back to 1, so handlers stay quiet until
  // the outer one ends.
  explicit TButtonsSettingGuard(int& counter) : counter_(counter) { ++counter_; }
  ~TButtonsSettingGuard() { --counter_; }
  TButtonsSettingGuard(const TButtonsSettingGuard&) = delete;
  TButtonsSettingGuard& operator=(const TButtonsSettingGuard&) = delete;

 private:
  int& counter_;
};

// A disabled box is blanked with clear(), which empties the shown text, so no stale number stays
// visible. Zero would read as a real value.
void SetSpin(QSpinBox* box, bool on, int value) {
  box->setEnabled(on);
  if (on) {
    box->setValue(value);
  } else {
    box->clear();
  }
}

// The button is down only when it is both allowed and set, so a disabled button never shows the
// first element's state.
void SetCheck(QToolButton* button, bool on, bool down) {
  button->setEnabled(on);
  button->setChecked(on && down);
}

// Shows text whether or not it is in the list. An unknown text gives index -1; an editable box
// then still displays it through its edit field, while a fixed list shows nothing.
void SetComboText(QComboBox* box, bool on, const QString& text) {
  box->setEnabled(on);
  if (!on) {
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return;
  }
  // Written only when different, so typing in an editable box keeps its cursor.
  const int index = box->findText(text);
  // The index goes first because changing it rewrites the edit text of an editable box. In the
  // other order, moving to -1 would wipe the text just set.
  if (box->currentIndex() != index) box->setCurrentIndex(index);
  if (box->isEditable() && box->currentText() != text) box->setEditText(text);
}

// An index past the end becomes -1, an empty box: with 5 items, index 4 is shown and 5 is not. A
// caller may pass -1 itself to mean no choice.
void SetComboIndex(QComboBox* box, bool on, int index) {
  box->setEnabled(on);
  box->setCurrentIndex(on && index < box->count() ? index : -1);
}

// A colour box has no blank state here, so the caller names the colour to show while it is
// disabled.
void SetColor(vcl::TColorBox* box, bool on, vcl::TColor value, vcl::TColor empty) {
  box->setEnabled(on);
  box->SetSelected(on ? value : empty);
}

}  // namespace

// Reads the whole state once, then pushes it into the controls group by group. It writes nothing
// to the elements, so it can be called again after any edit to bring the window back in step with
// the selection.
void TQREditPanelForm::SetEditorButtons() {
  // Must come before the first control is touched: setValue, setChecked and setText emit change
  // signals, and unguarded handlers would treat loaded values as user input.
  const TButtonsSettingGuard guard(InButtonsSetting);
  // For an empty selection the state comes back with its defaults, before any control has been
  // allowed.
  const TPanelState s = ReadPanelState(Designer().FSelectedList.List(), Designer().Editor());
  using C = TPanelControl;

  BtnMinus->setEnabled(s.Enabled(C::Minus));
  NMinus->setEnabled(s.Enabled(C::Minus));

  const bool position = s.Enabled(C::Position);
  SetSpin(EditLeft, position, s.left);
  SetSpin(EditTop, position, s.top);
  SetSpin(EditWidth, position, s.width);
  SetSpin(EditHeight, position, s.height);
  for (QToolButton* image : {ImageLeft, ImageTop, ImageWidth, ImageHeight}) image->setEnabled(position);

  EditEnabled->setEnabled(s.Enabled(C::ElementEnabled));
  EditEnabled->setChecked(s.Enabled(C::ElementEnabled) && s.element_enabled);

  const bool font = s.Enabled(C::Font);
  BtnFont->setEnabled(font);
  SetComboText(EditFont, font, s.font_name);
  SetComboText(EditFontSize, font, font ? QString::number(s.font_size) : QString());
  SetCheck(BtnFontBold, font, s.bold);
  SetCheck(BtnFontItalic, font, s.italic);
  SetCheck(BtnFontUnderline, font, s.underline);
  SetCheck(BtnFontStrikeOut, font, s.strike_out);
  SetColor(EditFontColor, font, s.font_color, vcl::clBlack);

  // The exclusive group keeps one button down; released all, it is lifted.
  const bool text_align = s.Enabled(C::TextAlign);
  // While the group is exclusive, Qt refuses to uncheck its pressed button, so the old alignment
  // would stay down when the controls are disabled. Exclusivity returns once all three are set,
  // and clicks then switch between them as usual.
  text_align_group_->setExclusive(false);
  SetCheck(BtnAlignLeft, text_align, s.alignment == report::TAlignment::taLeftJustify);
  SetCheck(BtnAlignCenter, text_align, s.alignment == report::TAlignment::taCenter);
  SetCheck(BtnAlignRight, text_align, s.alignment == report::TAlignment::taRightJustify);
  text_align_group_->setExclusive(true);

  const bool frame = s.Enabled(C::Frame);
  SetCheck(BtnFrameLeft, frame, s.frame.DrawLeft);
  SetCheck(BtnFrameRight, frame, s.frame.DrawRight);
  SetCheck(BtnFrameTop, frame, s.frame.DrawTop);
  SetCheck(BtnFrameBottom, frame, s.frame.DrawBottom);
  EditFrameWidth->setEnabled(frame);
  if (frame) {
    EditFrameWidth->setValue(s.frame.Width);
  } else {
    EditFrameWidth->clear();
  }
  SetColor(EditFrameColor, frame, s.frame.Color, vcl::clWhite);
  // The enum's ordinal is used directly as the list index, so the items must stand in the order of
  // the enum. The same holds for the brush style and system data lists below.
  SetComboIndex(EditFrameStyle, frame, static_cast<int>(s.frame.Style));

  SetComboText(EditMask, s.Enabled(C::Mask), s.mask);
  SetCheck(BtnTransparent, s.Enabled(C::Transparent), s.transparent);
  SetCheck(BtnWordWrap, s.Enabled(C::WordWrap), s.word_wrap);
  SetCheck(BtnAutosize, s.Enabled(C::Autosize), s.autosize);
  SetCheck(BtnAutoStretch, s.Enabled(C::AutoStretch), s.auto_stretch);
  // The hint changes only while the button is enabled; a disabled button keeps its previous one.
  if (s.Enabled(C::AutoStretch)) {
    BtnAutoStretch->setToolTip(
        s.auto_stretch_hint == TAutoStretchHint::Text
            ? QString::fromUtf8("Расширять панель при расширении текста, если нужно, и если не авторазмер")
            : QString::fromUtf8("Автоматически сжать картинку до определенных размеров"));
  }
  SetCheck(BtnImageCenter, s.Enabled(C::ImageCenter), s.image_center);
  SetColor(EditColor, s.Enabled(C::Color), s.color, vcl::clBlack);
  SetColor(EditBrushColor, s.Enabled(C::Brush), s.brush.Color, vcl::clWhite);
  SetComboIndex(EditBrushStyle, s.Enabled(C::Brush), static_cast<int>(s.brush.Style));

  const bool band = s.Enabled(C::Band);
  // The state holds -1 for a band type the list does not offer, which leaves the box empty.
  SetComboIndex(EditBandType, band, s.band_type);
  SetCheck(BtnForceNewColumn, band, s.force_new_column);
  SetCheck(BtnForceNewPage, band, s.force_new_page);
  SetCheck(BtnAlignToBottom, band, s.align_to_bottom);
  SetComboIndex(EditSysDATA, s.Enabled(C::SysData), s.sys_data);
  SetCheck(BtnResetAfterPrint, s.Enabled(C::ResetAfterPrint), s.reset_after_print);

  BtnEditCaption->setEnabled(s.Enabled(C::EditCaptionButton));
  BtnDopParams->setEnabled(s.Enabled(C::DopParams));
  // The picture the button shows: 66 for barcodes, 38 for shapes and images.
  BtnDopParams->setProperty("Image", s.dop_params_image == TDopParamsImage::Barcode ? 66 : 38);
  const bool caption = s.Enabled(C::Caption);
  EditCaption->setEnabled(caption);
  // The box is emptied when disabled, and written only when the text differs, because setText
  // moves the cursor to the end and would disturb typing.
  const QString content = caption ? s.content : QString();
  if (EditCaption->text() != content) EditCaption->setText(content);

  BtnBringToFront->setEnabled(s.Enabled(C::ZOrder));
  BtnSendToBack->setEnabled(s.Enabled(C::ZOrder));
  for (QToolButton* button : {BtnAlLeft, BtnAlRight, BtnAlTop, BtnAlBottom, BtnAlHorSpace, BtnAlVertSpace,
                              BtnAlHorCenter, BtnAlVertCenter, BtnAlHORWIndCENTER, btnAlVertWindCenter}) {
    // Depends only on the kinds in the selection, not on how many elements it has: one band or
    // report in it turns all ten buttons off.
    button->setEnabled(s.Enabled(C::Alignment));
  }
}

}  // namespace tabulon::reports
