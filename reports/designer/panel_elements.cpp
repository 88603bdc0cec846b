// Kinds of report elements and the shared properties the tool window reads
// and writes across element classes.
#include "reports/designer/panel_elements.h"

#include <array>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

using report::TQRCustomBand;
using report::TQRCustomLabel;
using report::TQRPrintable;
using report::TQRRichText;
using report::TQRShape;
using report::TQuickRep;

// Builds the bits from the element's runtime class and name. A label placed in the designer gives
// pkNew | pkPrintable | pkText; a null element gives 0.
TPanelKinds PanelKindsOf(const vcl::TCustomControl* element) {
  TPanelKinds kinds = 0;
  if (element == nullptr) return kinds;
  // The prefix is case sensitive: "New_Label1" counts, "new_Label1" does not. The bit is
  // independent of the class and is set before any class test.
  if (element->Name().startsWith(QLatin1String("New_"))) kinds |= pkNew;
  if (const auto* printable = dynamic_cast<const TQRPrintable*>(element)) {
    kinds |= pkPrintable;
    // The label family adds its specific bits on top of pkText, so a TQRExpr is pkPrintable |
    // pkText | pkExpr. The other printable classes below are alternatives and add one bit each.
    if (dynamic_cast<const TQRCustomLabel*>(printable) != nullptr) {
      kinds |= pkText;
      if (dynamic_cast<const report::TQRDBText*>(printable) != nullptr) kinds |= pkDBText;
      if (dynamic_cast<const report::TQRExpr*>(printable) != nullptr) kinds |= pkExpr;
      if (dynamic_cast<const report::TQRSysData*>(printable) != nullptr) kinds |= pkSysData;
      if (dynamic_cast<const report::TQRMemo*>(printable) != nullptr) kinds |= pkMemo;
    } else if (dynamic_cast<const TQRRichText*>(printable) != nullptr) {
      kinds |= pkRich;
    } else if (dynamic_cast<const TQRShape*>(printable) != nullptr) {
      kinds |= pkShape;
    } else if (dynamic_cast<const report::TQRImage*>(printable) != nullptr) {
      kinds |= pkImage;
    } else if (dynamic_cast<const report::TQRDBImage*>(printable) != nullptr) {
      kinds |= pkDBImage;
    } else if (dynamic_cast<const TREBarcode*>(printable) != nullptr) {
      kinds |= pkBarcode;
    }
    // A printable that matches none of these classes keeps just pkPrintable, and the band and
    // report tests are skipped.
    return kinds;
  }
  if (dynamic_cast<const TQRCustomBand*>(element) != nullptr) {
    kinds |= pkBand;
    // A group is a band first, so it carries both bits and follows every rule that applies to
    // bands.
    if (dynamic_cast<const report::TQRGroup*>(element) != nullptr) kinds |= pkGroup;
  } else if (dynamic_cast<const TQuickRep*>(element) != nullptr) {
    kinds |= pkReport;
  }
  return kinds;
}

// Returns a copy, so changing it has no effect on the element until it goes back through
// SetElementFont. A null element fails every cast and gives nullopt.
std::optional<vcl::TFont> ElementFont(const vcl::TCustomControl* element) {
  if (const auto* label = dynamic_cast<const TQRCustomLabel*>(element)) return label->Font();
  if (const auto* rich = dynamic_cast<const TQRRichText*>(element)) return rich->Font();
  if (const auto* band = dynamic_cast<const TQRCustomBand*>(element)) return band->Font();
  if (const auto* rep = dynamic_cast<const TQuickRep*>(element)) return rep->Font();
  if (const auto* code = dynamic_cast<const TREBarcode*>(element)) return code->Font();
  return std::nullopt;
}

// Tests the same classes as ElementFont, and the two must stay in step: a class added only to the
// getter would show its font but ignore changes. The Font rule in the panel rules names the same
// kinds.
bool SetElementFont(vcl::TCustomControl* element, const vcl::TFont& font) {
  if (auto* label = dynamic_cast<TQRCustomLabel*>(element)) {
    label->SetFont(font);
  } else if (auto* rich = dynamic_cast<TQRRichText*>(element)) {
    rich->SetFont(font);
  } else if (auto* band = dynamic_cast<TQRCustomBand*>(element)) {
    band->SetFont(font);
  } else if (auto* rep = dynamic_cast<TQuickRep*>(element)) {
    rep->SetFont(font);
  } else if (auto* code = dynamic_cast<TREBarcode*>(element)) {
    code->SetFont(font);
  } else {
    return false;
  }
  return true;
}

// Barcodes, shapes and images need no case of their own, since they are printable. Other controls
// and null give nullopt.
std::optional<report::TQRFrame> ElementFrame(const vcl::TCustomControl* element) {
  if (const auto* printable = dynamic_cast<const TQRPrintable*>(element)) return printable->Frame();
  if (const auto* band = dynamic_cast<const TQRCustomBand*>(element)) return band->Frame();
  if (const auto* rep = dynamic_cast<const TQuickRep*>(element)) return rep->Frame();
  return std::nullopt;
}

// The counterpart of ElementFrame with the same three classes. It replaces the whole frame, so to
// change one side a caller reads the frame, alters it and writes it back.
bool SetElementFrame(vcl::TCustomControl* element, const report::TQRFrame& frame) {
  if (auto* printable = dynamic_cast<TQRPrintable*>(element)) {
    printable->SetFrame(frame);
  } else if (auto* band = dynamic_cast<TQRCustomBand*>(element)) {
    band->SetFrame(frame);
  } else if (auto* rep = dynamic_cast<TQuickRep*>(element)) {
    rep->SetFrame(frame);
  } else {
    return false;
  }
  return true;
}

// A shape returns its own brush untouched. For the rest a brush is put together from two separate
// properties, colour and style. A null element gives a default brush, and a control outside the
// report classes gives its colour with the default style.
report::TQRBrush ElementBrush(const vcl::TCustomControl* element) {
  if (const auto* shape = dynamic_cast<const TQRShape*>(element)) return shape->Brush();
  report::TQRBrush brush;
  if (element == nullptr) return brush;
  brush.Color = element->Color();
  if (const auto* printable = dynamic_cast<const TQRPrintable*>(element)) {
    brush.Style = printable->BrushStyle();
  } else if (const auto* band = dynamic_cast<const TQRCustomBand*>(element)) {
    brush.Style = band->BrushStyle();
  } else if (const auto* rep = dynamic_cast<const TQuickRep*>(element)) {
    brush.Style = rep->BrushStyle();
  }
  return brush;
}

// Splits the brush the same way ElementBrush joins it, so reading and writing back changes
// nothing.
void SetElementBrush(vcl::TCustomControl* element, const report::TQRBrush& brush) {
  if (element == nullptr) return;
  if (auto* shape = dynamic_cast<TQRShape*>(element)) {
    shape->SetBrush(brush);
    // Leaves early so that the shape's colour property is not touched; its background lives in the
    // brush alone.
    return;
  }
  element->SetColor(brush.Color);
  if (auto* printable = dynamic_cast<TQRPrintable*>(element)) {
    printable->SetBrushStyle(brush.Style);
  } else if (auto* band = dynamic_cast<TQRCustomBand*>(element)) {
    band->SetBrushStyle(brush.Style);
  } else if (auto* rep = dynamic_cast<TQuickRep*>(element)) {
    rep->SetBrushStyle(brush.Style);
  }
}

QString ShapeTypeName(report::TQRShapeType type) {
  // The position in the table is the ordinal of the shape type, so reordering either one would
  // show wrong names.
  static const std::array<const char*, 7> kNames = {"Прямоугольник",
                                                    "Круг",
                                                    "Верт.Линия",
                                                    "Гориз.Линия",
                                                    "Линии Сверху и снизу",
                                                    "Линии Справа и Слева",
                                                    "Прямоуг. со скругл. концами"};
  // As an unsigned number a negative value becomes very large, so the single comparison below
  // rejects both ends: 6 gives the last name, 7 and -1 give an empty string.
  const auto ordinal = static_cast<size_t>(type);
  return ordinal < kNames.size() ? QString::fromUtf8(kNames[ordinal]) : QString();
}

// Chooses by class which property counts as content: a field name, an expression, a caption or a
// stored parameter. The panel rules turn the content controls off on nullopt.
std::optional<QString> ElementContent(vcl::TCustomControl* element, const TRepoEdit& editor) {
  // The specific label classes must be asked before TQRCustomLabel further down. They derive from
  // it, so an earlier label test would return their caption instead of the field or expression.
  if (const auto* db_text = dynamic_cast<const report::TQRDBText*>(element)) return db_text->DataField();
  if (const auto* db_image = dynamic_cast<const report::TQRDBImage*>(element)) return db_image->DataField();
  if (const auto* expr = dynamic_cast<const report::TQRExpr*>(element)) return expr->Expression();
  if (const auto* sys = dynamic_cast<const report::TQRSysData*>(element)) return sys->Text();
  if (const auto* group = dynamic_cast<const report::TQRGroup*>(element)) return group->Expression();
  if (dynamic_cast<const report::TQRMemo*>(element) != nullptr ||
      dynamic_cast<const TQRRichText*>(element) != nullptr) {
    // The content comes from the parameter the editor keeps for this element, not from the
    // element's own text. The images below work the same way.
    return editor.GetDopParam(element, QLatin1String(kDopParamLines));
  }
  if (dynamic_cast<const report::TQRImage*>(element) != nullptr) {
    return editor.GetDopParam(element, QLatin1String(kDopParamPicture));
  }
  // For a shape this is a display name only; the rules keep the content box disabled for it.
  if (const auto* shape = dynamic_cast<const TQRShape*>(element)) return ShapeTypeName(shape->Shape());
  if (const auto* label = dynamic_cast<const TQRCustomLabel*>(element)) return label->Caption();
  if (const auto* code = dynamic_cast<const TREBarcode*>(element)) return code->Value();
  // Reached by plain bands, the report and null.
  return std::nullopt;
}

}  // namespace tabulon::reports
