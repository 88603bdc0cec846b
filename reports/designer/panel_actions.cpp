// The tool window's control actions: each value control changes its
// property on every selected element it applies to (nothing while the
// selection is being loaded), then the handles are placed again and, where
// the property changes what the tool window shows, the selection reloaded.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolButton>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/panel_elements.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/message_form.h"

namespace tabulon::reports {
namespace {

using report::TQRCustomBand;
using report::TQRCustomLabel;
using report::TQRPrintable;

// Connects a value signal to a handler that runs only outside
// SetEditorButtons, with errors going to the framework's handler.
template <typename Sender, typename Signal, typename Handler>
void OnValue(TQREditPanelForm* form, Sender* sender, Signal signal, Handler handler) {
  // The form is the context object, so the connection ends with it. The lambda accepts and drops
  // whatever arguments the signal carries; the handlers read the controls themselves.
  QObject::connect(sender, signal, form, [form, handler](auto&&...) {
    // Filling the controls sends the same signals as a user's edit. Without this test the values
    // just loaded would be written back to every selected element they apply to.
    if (form->InButtonsSetting > 0) return;
    vcl::RunGuarded(handler);
  });
}

template <typename Handler>
void OnClick(TQREditPanelForm* form, QToolButton* button, Handler handler) {
  // No InButtonsSetting test is needed: clicked comes from a user's click or from click(), not
  // from setChecked, so loading the buttons' states does not send it.
  QObject::connect(button, &QToolButton::clicked, form, [handler] { vcl::RunGuarded(handler); });
}

template <typename Handler>
void OnItem(vcl::TMenuItem* item, Handler handler) {
  item->OnClick.Code = [handler](vcl::TComponent*) { vcl::RunGuarded(handler); };
}

}  // namespace

// Returns a copy of the list, so a handler's loop keeps its footing if the selection changes
// meanwhile; the elements behind the pointers are not copied.
std::vector<vcl::TCustomControl*> TQREditPanelForm::Selection() const { return Designer().FSelectedList.List(); }

void TQREditPanelForm::PlaceHandles() { Designer().SetRectCoord(); }

// For changes that can alter other properties the controls show: the handles go to the new bounds,
// then the controls are read again from the selection.
void TQREditPanelForm::Refresh() {
  Designer().SetRectCoord();
  SetEditorButtons();
}

void TQREditPanelForm::ConnectControls() {
  OnClick(this, BtnCancel, [this] { BtnCancelClick(); });
  // Menu items that mirror a button press it with click(), so both share one handler, and a
  // disabled button turns the menu item down as well.
  OnItem(N5, [this] { BtnCancel->click(); });
  OnItem(N6, [this] { BtnParam->click(); });
  OnItem(N14, [this] { BtnSeeAll->click(); });
  OnItem(NClearVariant, [this] { SpeedButtonClearClick(); });
  OnItem(NDeleteVariant, [this] { BtnDeleteClick(); });
  OnItem(N10, [this] { PopupMenuAddButton->popup(QCursor::pos()); });
  OnItem(NMinus, [this] { BtnMinus->click(); });
  OnItem(N19, [this] { N19Click(); });
  OnItem(N11, [this] { BtnZoomIn->click(); });
  OnItem(N21, [this] { btnZoomOut->click(); });
  OnItem(NShowEnabled, [this] { NShowEnabledClick(); });
  OnItem(N16, [this] { N16Click(); });
  OnItem(N15, [this] { N15Click(); });
  OnItem(NHideButtons, [this] { NHideButtonsClick(); });

  OnValue(this, EditLeft, &QSpinBox::valueChanged, [this] { EditPositionChange(0); });
  OnValue(this, EditTop, &QSpinBox::valueChanged, [this] { EditPositionChange(1); });
  OnValue(this, EditWidth, &QSpinBox::valueChanged, [this] { EditPositionChange(2); });
  OnValue(this, EditHeight, &QSpinBox::valueChanged, [this] { EditPositionChange(3); });
  // The image buttons only step the spin box; its valueChanged then runs EditPositionChange. At
  // the box's limit the value stays as it is, no signal comes and no element changes.
  OnClick(this, ImageLeft, [this] { EditLeft->setValue(EditLeft->value() - 1); });
  OnClick(this, ImageTop, [this] { EditTop->setValue(EditTop->value() - 1); });
  OnClick(this, ImageWidth, [this] { EditWidth->setValue(EditWidth->value() + 1); });
  OnClick(this, ImageHeight, [this] { EditHeight->setValue(EditHeight->value() + 1); });

  OnValue(this, EditEnabled, &QCheckBox::toggled, [this] { EditEnabledClick(); });
  OnValue(this, EditCaption, &QLineEdit::textChanged, [this] { EditCaptionChange(); });
  OnClick(this, BtnEditCaption, [this] { BtnEditCaptionClick(); });
  OnClick(this, BtnDopParams, [this] { BtnDopParamsClick(); });
  OnClick(this, BtnZoomIn, [this] { ZoomBy(10); });
  OnClick(this, btnZoomOut, [this] { ZoomBy(-10); });
  OnClick(this, BtnFont, [this] { BtnFontClick(); });
  // textActivated comes from the user's choice, not from text being typed, so a half-entered font
  // name or size does not reach the handlers.
  OnValue(this, EditFont, &QComboBox::textActivated, [this] { EditFontChange(); });
  OnValue(this, EditFontSize, &QComboBox::textActivated, [this] { EditFontSizeChange(); });
  for (QToolButton* button : {BtnFontBold, BtnFontItalic, BtnFontUnderline, BtnFontStrikeOut}) {
    // Each lambda keeps its own button, which lets one handler tell the four switches apart.
    OnValue(this, button, &QToolButton::toggled, [this, button] { FontStyleClick(button); });
  }
  OnValue(this, EditFontColor, &QComboBox::currentIndexChanged, [this] { EditFontColorChange(); });
  for (QToolButton* button : {BtnAlignLeft, BtnAlignCenter, BtnAlignRight}) {
    OnValue(this, button, &QToolButton::toggled, [this, button] {
      // When one alignment button goes down and another comes up, both send toggled; only the one
      // going down acts, so a choice is applied once.
      if (button->isChecked()) TextAlignClick();
    });
  }
  for (QToolButton* button : {BtnFrameLeft, BtnFrameRight, BtnFrameTop, BtnFrameBottom}) {
    OnValue(this, button, &QToolButton::toggled, [this, button] { FrameClick(button); });
  }
  OnValue(this, EditFrameWidth, &QSpinBox::valueChanged, [this] { EditFrameWidthChange(); });
  OnValue(this, EditFrameColor, &QComboBox::currentIndexChanged, [this] { EditFrameColorChange(); });
  OnValue(this, EditFrameStyle, &QComboBox::currentIndexChanged, [this] { EditFrameStyleChange(); });
  // Unlike the font boxes, this one acts on every change of its text, typed or picked.
  OnValue(this, EditMask, &QComboBox::currentTextChanged, [this] { EditMaskChange(); });
  OnValue(this, BtnTransparent, &QToolButton::toggled, [this] { BtnTransparentClick(); });
  OnValue(this, BtnWordWrap, &QToolButton::toggled, [this] { BtnWordWrapClick(); });
  OnValue(this, BtnAutosize, &QToolButton::toggled, [this] { BtnAutosizeClick(); });
  OnValue(this, BtnAutoStretch, &QToolButton::toggled, [this] { BtnAutoStretchClick(); });
  OnValue(this, EditColor, &QComboBox::currentIndexChanged, [this] { EditColorChange(); });
  OnValue(this, EditBrushColor, &QComboBox::currentIndexChanged, [this] { EditBrushColorChange(); });
  OnValue(this, EditBrushStyle, &QComboBox::currentIndexChanged, [this] { EditBrushStyleChange(); });
  OnValue(this, BtnImageCenter, &QToolButton::toggled, [this] { BtnImageCenterClick(); });
  OnValue(this, EditBandType, &QComboBox::currentIndexChanged, [this] { EditBandTypeChange(); });
  for (QToolButton* button : {BtnForceNewColumn, BtnForceNewPage, BtnAlignToBottom}) {
    OnValue(this, button, &QToolButton::toggled, [this, button] { BandSwitchClick(button); });
  }
  OnValue(this, EditSysDATA, &QComboBox::currentIndexChanged, [this] { EditSysDATAChange(); });
  OnValue(this, BtnResetAfterPrint, &QToolButton::toggled, [this] { BtnResetAfterPrintClick(); });
  OnClick(this, BtnBringToFront, [this] { BtnBringToFrontClick(); });
  OnClick(this, BtnSendToBack, [this] { BtnSendToBackClick(); });
  OnClick(this, BtnMinus, [this] { BtnMinusClick(); });
  // Connected to clicked, which toggle() does not send; NShowEnabledClick depends on that and
  // calls the handler itself.
  OnClick(this, EditHideDisabled, [this] { EditHideDisabledClick(); });

  const std::pair<QToolButton*, TPanelAlign> aligns[] = {
      {BtnAlLeft, TPanelAlign::Left},
      {BtnAlRight, TPanelAlign::Right},
      {BtnAlTop, TPanelAlign::Top},
      {BtnAlBottom, TPanelAlign::Bottom},
      {BtnAlHorSpace, TPanelAlign::HorSpace},
      {BtnAlVertSpace, TPanelAlign::VertSpace},
      {BtnAlHorCenter, TPanelAlign::HorCenter},
      {BtnAlVertCenter, TPanelAlign::VertCenter},
      {BtnAlHORWIndCENTER, TPanelAlign::HorWindowCenter},
      {btnAlVertWindCenter, TPanelAlign::VertWindowCenter},
  };
  for (const auto& [button, align] : aligns) {
    // The lambda captures its own copy of the kind, as the table is gone once this method returns.
    const TPanelAlign kind = align;
    OnClick(this, button, [this, kind] { AlignClick(kind); });
  }
}

// which is 0 for left, 1 for top, 2 for width and 3 for height; it picks both the box and the
// setter. Every selected element gets the same absolute value, not a shift: entering 50 for the
// left puts elements at 10 and 30 both at 50.
void TQREditPanelForm::EditPositionChange(int which) {
  const QSpinBox* boxes[] = {EditLeft, EditTop, EditWidth, EditHeight};
  const int value = boxes[which]->value();
  for (vcl::TCustomControl* e : Selection()) {
    switch (which) {
      case 0: e->SetLeft(value); break;
      case 1: e->SetTop(value); break;
      case 2: e->SetWidth(value); break;
      default: e->SetHeight(value); break;
    }
  }
  // A move needs only the handles placed again. After a new width or height the pending events are
  // handled first, so that Refresh reads the elements as those events leave them; processEvents
  // can run other handlers in the meantime.
  if (which < 2) {
    PlaceHandles();
  } else {
    QApplication::processEvents();
    Refresh();
  }
}

void TQREditPanelForm::EditEnabledClick() {
  for (vcl::TCustomControl* e : Selection()) {
    e->SetEnabled(EditEnabled->isChecked());
    // Called after SetEnabled, so that the marker is updated for the new state.
    TRepoDesigner::UpdateEnabledMarker(e);
  }
}

// Writes the text into the property that stands for it in the element's class: a data field, an
// expression, a file path, a caption or a barcode value. An empty selection has no first element
// to take the class from, hence the early return.
void TQREditPanelForm::EditCaptionChange() {
  const std::vector<vcl::TCustomControl*> selection = Selection();
  if (selection.empty()) return;
  const QString text = EditCaption->text();
  const QString class_name = selection.front()->ClassName();
  TRepoEdit& editor = Designer().Editor();
  for (vcl::TCustomControl* e : selection) {
    // Only elements of exactly the first one's class are changed, so a field name meant for a data
    // text does not end up as the caption of a label selected with it.
    if (e->ClassName() != class_name) continue;
    // A cast also matches derived classes, so the general TQRCustomLabel test has to stay behind
    // the special ones. Moved up, it would catch any of them that derive from it and set a caption
    // instead of a field or an expression.
    if (auto* db_text = dynamic_cast<report::TQRDBText*>(e)) {
      db_text->SetDataField(text);
    } else if (auto* db_image = dynamic_cast<report::TQRDBImage*>(e)) {
      db_image->SetDataField(text);
    } else if (auto* expr = dynamic_cast<report::TQRExpr*>(e)) {
      expr->SetExpression(text);
    } else if (auto* group = dynamic_cast<report::TQRGroup*>(e)) {
      group->SetExpression(text);
    } else if (auto* sys = dynamic_cast<report::TQRSysData*>(e)) {
      sys->SetText(text);
    } else if (auto* memo = dynamic_cast<report::TQRMemo*>(e)) {
      // The path is stored on every change, whether or not such a file exists. The lines are
      // replaced only once the text names an existing file, so they stay as they are while a path
      // is being typed or after it is cleared.
      editor.SetDopParam(e, QLatin1String(kDopParamLines), text);
      if (!text.isEmpty() && QFile::exists(text)) {
        vcl::TStringList lines;
        lines.LoadFromFile(text);
        QStringList list;
        for (int i = 0; i < lines.Count(); ++i) list.append(lines.Strings(i));
        memo->SetLines(list);
      }
    } else if (auto* rich = dynamic_cast<report::TQRRichText*>(e)) {
      // Same rule as for the memo: the path is stored first, and the content changes only when the
      // file exists.
      editor.SetDopParam(e, QLatin1String(kDopParamLines), text);
      if (!text.isEmpty() && QFile::exists(text)) rich->LoadFromFile(text);
    } else if (auto* image = dynamic_cast<report::TQRImage*>(e)) {
      editor.SetDopParam(e, QLatin1String(kDopParamPicture), text);
      // The path stays stored whatever LoadPicture returns.
      if (!text.isEmpty() && QFile::exists(text)) static_cast<void>(image->LoadPicture(text));
    } else if (auto* label = dynamic_cast<TQRCustomLabel*>(e)) {
      label->SetCaption(text);
    } else if (auto* code = dynamic_cast<TREBarcode*>(e)) {
      code->SetValue(text);
    }
  }
  // update() only queues a repaint; processEvents carries it out, so Refresh reads the elements
  // after whatever the pending events changed.
  for (vcl::TCustomControl* e : selection) e->update();
  QApplication::processEvents();
  Refresh();
}

// The step is added to the current zoom: at 100, a delta of -10 asks for 90. No limit is applied
// here; SetZoom gets the sum as it is.
void TQREditPanelForm::ZoomBy(int delta) {
  report::TQuickRep* rep = Designer().Report();
  if (rep == nullptr) return;
  rep->SetZoom(rep->Zoom() + delta);
  // A button click carries no position over the report, so the status bar gets the designer's
  // stored OldX and OldY.
  Designer().UpdateStatusBar(QPoint(Designer().OldX, Designer().OldY), rep);
  PlaceHandles();
}

// Reads each element's font, changes the family and writes the font back, so in a mixed selection
// every element keeps its own size, style and colour. Elements for which ElementFont gives nothing
// are skipped.
void TQREditPanelForm::EditFontChange() {
  const QString name = EditFont->currentText();
  for (vcl::TCustomControl* e : Selection()) {
    if (auto font = ElementFont(e)) {
      font->font.setFamily(name);
      SetElementFont(e, *font);
    }
  }
  PlaceHandles();
}

void TQREditPanelForm::EditFontSizeChange() {
  // A size that is no whole number goes to the framework's error handler.
  const int size = vcl::StrToInt(EditFontSize->currentText());
  for (vcl::TCustomControl* e : Selection()) {
    if (auto font = ElementFont(e)) {
      font->font.setPointSize(size);
      SetElementFont(e, *font);
    }
  }
  PlaceHandles();
}

// Gives all selected elements the button's new state instead of inverting each one: with one bold
// and one plain element, pressing Bold makes both bold. The other three styles stay as each
// element has them.
void TQREditPanelForm::FontStyleClick(QToolButton* button) {
  const bool down = button->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    auto font = ElementFont(e);
    if (!font) continue;
    if (button == BtnFontBold) {
      font->font.setBold(down);
    } else if (button == BtnFontItalic) {
      font->font.setItalic(down);
    } else if (button == BtnFontUnderline) {
      font->font.setUnderline(down);
    } else {
      // The last branch takes every button not named above, so a further style button needs its
      // own test before it.
      font->font.setStrikeOut(down);
    }
    SetElementFont(e, *font);
  }
  PlaceHandles();
}

// Colour does not change an element's bounds, so the handles stay where they are, unlike after a
// change of family, size or style.
void TQREditPanelForm::EditFontColorChange() {
  const vcl::TColor color = EditFontColor->Selected();
  for (vcl::TCustomControl* e : Selection()) {
    if (auto font = ElementFont(e)) {
      font->color = color;
      SetElementFont(e, *font);
    }
  }
}

void TQREditPanelForm::TextAlignClick() {
  // Right alignment is what remains when neither of the other two buttons is down.
  const report::TAlignment alignment = BtnAlignLeft->isChecked()     ? report::TAlignment::taLeftJustify
                                       : BtnAlignCenter->isChecked() ? report::TAlignment::taCenter
                                                                     : report::TAlignment::taRightJustify;
  for (vcl::TCustomControl* e : Selection()) {
    // The kind test stands in for a checked cast: whatever PanelKindsOf reports as pkText or
    // pkRich must derive from TQRPrintable, or the static_cast is undefined behaviour.
    if ((PanelKindsOf(e) & (pkText | pkRich)) != 0) static_cast<TQRPrintable*>(e)->SetAlignment(alignment);
  }
}

// Switches one side of the frame; the other sides, the width, the colour and the style stay as
// each element has them, because its own frame is read first and written back whole.
void TQREditPanelForm::FrameClick(QToolButton* button) {
  const bool down = button->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    auto frame = ElementFrame(e);
    if (!frame) continue;
    if (button == BtnFrameLeft) {
      frame->DrawLeft = down;
    } else if (button == BtnFrameRight) {
      frame->DrawRight = down;
    } else if (button == BtnFrameTop) {
      frame->DrawTop = down;
    } else {
      frame->DrawBottom = down;
    }
    SetElementFrame(e, *frame);
  }
  PlaceHandles();
}

void TQREditPanelForm::EditFrameWidthChange() {
  for (vcl::TCustomControl* e : Selection()) {
    if (auto frame = ElementFrame(e)) {
      frame->Width = EditFrameWidth->value();
      SetElementFrame(e, *frame);
    }
  }
}

void TQREditPanelForm::EditFrameColorChange() {
  for (vcl::TCustomControl* e : Selection()) {
    if (auto frame = ElementFrame(e)) {
      frame->Color = EditFrameColor->Selected();
      SetElementFrame(e, *frame);
    }
  }
}

void TQREditPanelForm::EditFrameStyleChange() {
  const int index = EditFrameStyle->currentIndex();
  // Qt gives index -1 when nothing is chosen, which must not be cast to a style.
  if (index < 0) return;
  for (vcl::TCustomControl* e : Selection()) {
    if (auto frame = ElementFrame(e)) {
      // The index is cast directly, so the box's entries must stand in the order of the TPenStyle
      // values.
      frame->Style = static_cast<report::TPenStyle>(index);
      SetElementFrame(e, *frame);
    }
  }
}

void TQREditPanelForm::EditMaskChange() {
  const QString mask = EditMask->currentText();
  for (vcl::TCustomControl* e : Selection()) {
    // Elements other than data texts and expressions are passed over.
    if (auto* db_text = dynamic_cast<report::TQRDBText*>(e)) db_text->SetMask(mask);
    if (auto* expr = dynamic_cast<report::TQRExpr*>(e)) expr->SetMask(mask);
  }
  // The signals this reload sends are held back by the InButtonsSetting test in OnValue, so it
  // does not lead back here.
  SetEditorButtons();
}

void TQREditPanelForm::BtnTransparentClick() {
  for (vcl::TCustomControl* e : Selection()) {
    if (auto* printable = dynamic_cast<TQRPrintable*>(e)) printable->SetTransparent(BtnTransparent->isChecked());
  }
  // A transparent element shows what lies behind it, so the whole report is repainted and not just
  // the selected elements.
  if (report::TQuickRep* rep = Designer().Report()) rep->update();
}

void TQREditPanelForm::BtnWordWrapClick() {
  for (vcl::TCustomControl* e : Selection()) {
    if (auto* label = dynamic_cast<TQRCustomLabel*>(e)) label->SetWordWrap(BtnWordWrap->isChecked());
  }
}

void TQREditPanelForm::BtnAutosizeClick() {
  const bool down = BtnAutosize->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    if (auto* image = dynamic_cast<report::TQRImage*>(e)) {
      // The picture options are set as a whole, so they are read first; starting from a fresh
      // structure would reset the element's other options.
      report::TQRPictureOptions options = image->Options();
      options.AutoSize = down;
      image->SetOptions(options);
    } else if (auto* label = dynamic_cast<TQRCustomLabel*>(e)) {
      label->SetAutoSize(down);
    }
    e->update();
  }
  // Automatic sizing can change the width and height, so the controls are reloaded along with the
  // handles.
  Refresh();
}

// One button drives two different settings: Stretch in the options of pictures, AutoStretch of
// rich texts and labels. Any other element is passed over.
void TQREditPanelForm::BtnAutoStretchClick() {
  const bool down = BtnAutoStretch->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    if (auto* image = dynamic_cast<report::TQRImage*>(e)) {
      report::TQRPictureOptions options = image->Options();
      options.Stretch = down;
      image->SetOptions(options);
    } else if (auto* db_image = dynamic_cast<report::TQRDBImage*>(e)) {
      report::TQRPictureOptions options = db_image->Options();
      options.Stretch = down;
      db_image->SetOptions(options);
    } else if (auto* rich = dynamic_cast<report::TQRRichText*>(e)) {
      rich->SetAutoStretch(down);
    } else if (auto* label = dynamic_cast<TQRCustomLabel*>(e)) {
      label->SetAutoStretch(down);
    }
  }
}

void TQREditPanelForm::EditColorChange() {
  const vcl::TColor color = EditColor->Selected();
  for (vcl::TCustomControl* e : Selection()) {
    // The kinds are bit flags, and one shared bit is enough for the colour to apply; elements of
    // other kinds keep theirs.
    if ((PanelKindsOf(e) & (pkText | pkRich | pkBand | pkBarcode)) != 0) e->SetColor(color);
  }
}

void TQREditPanelForm::EditBrushColorChange() {
  for (vcl::TCustomControl* e : Selection()) {
    // Unlike ElementFont and ElementFrame, ElementBrush has no empty result to test, so
    // SetElementBrush is called for every selected element.
    report::TQRBrush brush = ElementBrush(e);
    brush.Color = EditBrushColor->Selected();
    SetElementBrush(e, brush);
    e->update();
  }
}

void TQREditPanelForm::EditBrushStyleChange() {
  const int index = EditBrushStyle->currentIndex();
  if (index < 0) return;
  for (vcl::TCustomControl* e : Selection()) {
    report::TQRBrush brush = ElementBrush(e);
    // As with the pen style, the box's entries must follow the order of the enum; index -1 has
    // already been turned away.
    brush.Style = static_cast<report::TBrushStyle>(index);
    SetElementBrush(e, brush);
    e->update();
  }
}

void TQREditPanelForm::BtnImageCenterClick() {
  const bool down = BtnImageCenter->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    if (auto* image = dynamic_cast<report::TQRImage*>(e)) {
      // Works on a copy of the options and sets it back whole, which keeps AutoSize and Stretch as
      // they were.
      report::TQRPictureOptions options = image->Options();
      options.Center = down;
      image->SetOptions(options);
    } else if (auto* db_image = dynamic_cast<report::TQRDBImage*>(e)) {
      report::TQRPictureOptions options = db_image->Options();
      options.Center = down;
      db_image->SetOptions(options);
    }
  }
}

void TQREditPanelForm::EditBandTypeChange() {
  const int index = EditBandType->currentIndex();
  if (index < 0) return;
  // The entries of the box must stand in the order of the TQRBandType values.
  const auto type = static_cast<report::TQRBandType>(index);
  // Groups and the type rbGroupHeader belong together: a band is changed only if it is both a
  // TQRGroup and getting that type, or neither. A refused band brings up a message and the loop
  // goes on, so a mixed selection may change in part and show one message per refused band.
  const bool group_position = type == report::TQRBandType::rbGroupHeader;
  for (vcl::TCustomControl* e : Selection()) {
    auto* band = dynamic_cast<TQRCustomBand*>(e);
    if (band == nullptr) continue;
    const bool is_group = dynamic_cast<report::TQRGroup*>(band) != nullptr;
    if (is_group && !group_position) {
      services::ShowErrorMessage(QString::fromUtf8("Нельзя панели \"Группа\" присвоить другой тип!"), QString());
      continue;
    }
    if (!is_group && group_position) {
      services::ShowErrorMessage(QString::fromUtf8("Нельзя присвоить тип \"Группа\" панели не типа \"Группа\"!"),
                                 QString());
      continue;
    }
    band->SetBandType(type);
  }
  PlaceHandles();
}

// Sets one of three switches on the selected bands; other elements are skipped, and any button but
// the first two is taken as BtnAlignToBottom.
void TQREditPanelForm::BandSwitchClick(QToolButton* button) {
  const bool down = button->isChecked();
  for (vcl::TCustomControl* e : Selection()) {
    auto* band = dynamic_cast<TQRCustomBand*>(e);
    if (band == nullptr) continue;
    if (button == BtnForceNewColumn) {
      band->SetForceNewColumn(down);
    } else if (button == BtnForceNewPage) {
      band->SetForceNewPage(down);
    } else {
      band->SetAlignToBottom(down);
    }
  }
}

void TQREditPanelForm::EditSysDATAChange() {
  const int index = EditSysDATA->currentIndex();
  if (index < 0) return;
  for (vcl::TCustomControl* e : Selection()) {
    // The index is the data kind itself, so the box must list its entries in the order of
    // TQRSysDataType.
    if (auto* sys = dynamic_cast<report::TQRSysData*>(e)) sys->SetData(static_cast<report::TQRSysDataType>(index));
  }
  PlaceHandles();
}

void TQREditPanelForm::BtnResetAfterPrintClick() {
  for (vcl::TCustomControl* e : Selection()) {
    // Only expressions have this setting; the rest of the selection is left alone.
    if (auto* expr = dynamic_cast<report::TQRExpr*>(e)) expr->SetResetAfterPrint(BtnResetAfterPrint->isChecked());
  }
}

void TQREditPanelForm::BtnBringToFrontClick() {
  // Each element is raised above the ones before it, so the last in the list ends on top: A, B, C
  // leaves C in front.
  for (vcl::TCustomControl* e : Selection()) e->BringToFront();
}

void TQREditPanelForm::BtnSendToBackClick() {
  // The order turns around here: after A, B, C have been sent back in turn, C lies furthest back.
  for (vcl::TCustomControl* e : Selection()) e->SendToBack();
}

// Leaves the deletion to the designer's own action; the menu item NMinus gets here too, through
// the button's click.
void TQREditPanelForm::BtnMinusClick() { Designer().OnDeleteItemClick(); }

void TQREditPanelForm::AlignClick(TPanelAlign align) {
  // The result is dropped, as the handles are placed again in either case.
  static_cast<void>(AlignElements(align, Selection()));
  PlaceHandles();
}

void TQREditPanelForm::EditHideDisabledClick() {
  // Despite the button's name, checked means that disabled elements are shown.
  const bool shown = EditHideDisabled->isChecked();
  // Keeps the menu item's tick in step with the button, whichever of the two was used.
  NShowEnabled->setChecked(shown);
  vcl::TComponent* owner = Designer().Editor().GetElementsOwner();
  // Goes through all components of the elements' owner, not just the selection. Enabled controls
  // are left as they are, so switching back and forth affects only the disabled ones.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* control = dynamic_cast<vcl::TCustomControl*>(owner->Components(i));
    if (control == nullptr || control->Enabled()) continue;
    // The report and its bands stay visible even when disabled, because hiding a parent widget
    // would also hide the enabled elements on it.
    if (dynamic_cast<report::TQuickRep*>(control) != nullptr || dynamic_cast<TQRCustomBand*>(control) != nullptr) {
      continue;
    }
    control->setVisible(shown);
  }
}

void TQREditPanelForm::NShowEnabledClick() {
  // toggle() flips the button without sending clicked, to which its handler is connected, so the
  // handler is called by hand on the next line. It has to come second, since it reads the new
  // state.
  EditHideDisabled->toggle();
  EditHideDisabledClick();
}

}  // namespace tabulon::reports
