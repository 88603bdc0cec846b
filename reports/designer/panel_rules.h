// The tool window's reading of a selection, without widgets: which groups
// of controls stay enabled (every selected element must allow a control)
// and the values of the first selected element they show. SetEditorButtons
// puts the result into the controls. A plain value; the elements are only
// read while ReadPanelState runs. GUI thread only (elements are widgets).
#pragma once

#include <QString>

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/report/qr_types.h"

namespace tabulon::vcl {
class TCustomControl;
}

namespace tabulon::reports {

class TRepoEdit;

// Groups of controls enabled and disabled together.
enum class TPanelControl : uint8_t {
  Minus,              // BtnMinus and the menu's "Удалить"
  ElementEnabled,     // EditEnabled
  Position,           // the four position and size boxes and their images
  Font,               // BtnFont, EditFont, EditFontSize, the style buttons, EditFontColor
  TextAlign,          // BtnAlignLeft, BtnAlignCenter, BtnAlignRight
  Frame,              // frame buttons, EditFrameWidth, EditFrameColor, EditFrameStyle
  Mask,               // EditMask
  Transparent,        // BtnTransparent
  WordWrap,           // BtnWordWrap
  Autosize,           // BtnAutosize
  AutoStretch,        // BtnAutoStretch
  Color,              // EditColor
  EditCaptionButton,  // BtnEditCaption
  DopParams,          // BtnDopParams
  Caption,            // EditCaption
  ImageCenter,        // BtnImageCenter
  Brush,              // EditBrushColor, EditBrushStyle
  Band,               // EditBandType and the three band buttons
  SysData,            // EditSysDATA
  ResetAfterPrint,    // BtnResetAfterPrint
  ZOrder,             // BtnBringToFront, BtnSendToBack
  Alignment,          // the ten alignment buttons
  Count
};
inline constexpr size_t kPanelControlCount = static_cast<size_t>(TPanelControl::Count);

// Which hint and image BtnAutoStretch carries.
enum class TAutoStretchHint : uint8_t { Text, Picture };
// Which image BtnDopParams carries.
enum class TDopParamsImage : uint8_t { Barcode, Picture };

struct TPanelState {
  std::bitset<kPanelControlCount> enabled;
  [[nodiscard]] bool Enabled(TPanelControl control) const { return enabled.test(static_cast<size_t>(control)); }

  // Values of the first selected element (meaningful where enabled).
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool element_enabled = false;
  QString font_name;
  int font_size = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  vcl::TColor font_color = vcl::clBlack;
  QString content;
  report::TQRFrame frame;
  report::TAlignment alignment = report::TAlignment::taLeftJustify;
  QString mask;
  bool transparent = false;
  bool word_wrap = false;
  bool autosize = false;
  bool auto_stretch = false;
  bool image_center = false;
  vcl::TColor color = vcl::clBlack;
  report::TQRBrush brush;
  int band_type = -1;  // list position; -1 none
  bool force_new_column = false;
  bool force_new_page = false;
  bool align_to_bottom = false;
  int sys_data = -1;  // list position; -1 none
  bool reset_after_print = false;
  TAutoStretchHint auto_stretch_hint = TAutoStretchHint::Text;
  TDopParamsImage dop_params_image = TDopParamsImage::Picture;
};

// Reads `selection` (in selection order; empty: everything disabled).
[[nodiscard]] TPanelState ReadPanelState(const std::vector<vcl::TCustomControl*>& selection, const TRepoEdit& editor);

}  // namespace tabulon::reports
