// What the tool window needs to know about a selected report element: its
// kind (text, rich text, band, report, barcode, shape, picture ...) and
// uniform access to the properties several classes share (font, frame,
// brush, content text). Free functions over live elements; they keep no
// pointers. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "platform/report/qr_types.h"
#include "platform/vcl/font.h"

namespace tabulon::vcl {
class TCustomControl;
}

namespace tabulon::reports {

class TRepoEdit;

// Kinds of an element as bits; one element has several (a data text is
// text, printable and a data text).
enum TPanelKind : uint32_t {
  pkText = 1U << 0,       // TQRLabel, TQRDBText, TQRMemo, TQRExpr, TQRSysData
  pkRich = 1U << 1,       // TQRRichText
  pkBand = 1U << 2,       // every band
  pkReport = 1U << 3,     // the report
  pkBarcode = 1U << 4,    // TREBarcode
  pkPrintable = 1U << 5,  // every printable element
  pkShape = 1U << 6,      // TQRShape, TQRShapeAH
  pkImage = 1U << 7,      // TQRImage
  pkDBImage = 1U << 8,    // TQRDBImage
  pkDBText = 1U << 9,     // TQRDBText
  pkExpr = 1U << 10,      // TQRExpr
  pkSysData = 1U << 11,   // TQRSysData
  pkMemo = 1U << 12,      // TQRMemo
  pkGroup = 1U << 13,     // TQRGroup
  pkNew = 1U << 14,       // placed in the designer: the name begins with "New_"
};
using TPanelKinds = uint32_t;

[[nodiscard]] TPanelKinds PanelKindsOf(const vcl::TCustomControl* element);

// The font of a text element, rich text, band, the report or a barcode.
[[nodiscard]] std::optional<vcl::TFont> ElementFont(const vcl::TCustomControl* element);
// Sets it; false when the element has no font.
bool SetElementFont(vcl::TCustomControl* element, const vcl::TFont& font);

// The frame of a printable element, band or the report.
[[nodiscard]] std::optional<report::TQRFrame> ElementFrame(const vcl::TCustomControl* element);
bool SetElementFrame(vcl::TCustomControl* element, const report::TQRFrame& frame);

// The background: a shape's brush, else the element's colour and brush style.
[[nodiscard]] report::TQRBrush ElementBrush(const vcl::TCustomControl* element);
void SetElementBrush(vcl::TCustomControl* element, const report::TQRBrush& brush);

// The name the content box shows for a shape type (ordinals 0 to 6; empty
// for the others).
[[nodiscard]] QString ShapeTypeName(report::TQRShapeType type);

// The content text of an element for the content box: nullopt for an
// element that has none (the box is then disabled). `editor` supplies the
// "Lines" and "Picture" parameters of memos, rich texts and images.
[[nodiscard]] std::optional<QString> ElementContent(vcl::TCustomControl* element, const TRepoEdit& editor);

}  // namespace tabulon::reports
