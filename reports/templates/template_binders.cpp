// Binders of the report, its bands and its elements. Bounds: the pixel
// properties Left, Top, Width and Height (design pixels, as the engine
// keeps bounds) win; a Size.Left/Top/Width/Height in the report's units
// counts only for a coordinate the text gave no pixel value for. Page
// margins are in the report's units too, so they are set after every
// property is read (Units may come later in the text).
#include "reports/templates/template_binders.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/db/data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_page_setup.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "reports/templates/template_values.h"

namespace tabulon::reports::template_binders {
namespace {

using formtext::TFormFixups;
using formtext::TFormProperty;
using formtext::TFormValueKind;
using namespace template_values;  // NOLINT(google-build-using-namespace): the value helpers

// Turns the properties of a template's text, one per call, into setter calls on a report, band or
// element, and puts new components on their parents. BindReportProperty picks the binder by the
// component's class, and a binder returns false for a name it does not handle. Values that depend
// on another component or on the report's units are queued in TFormFixups and applied once the
// text has been read. The marks kept there for each control let a queued Size value see whether a
// pixel value was given too.
constexpr int kMaxPosition = 100000;
constexpr int kMaxExtent = 100000;
constexpr int kMaxColumns = 100;
// Kept in millimetres and divided by the size of the report's unit before use, so the limit is the
// same physical length whatever the unit.
constexpr double kMaxPageMM = 10000;

// Marks of the coordinates a pixel property gave.
enum BoundsMark : uint32_t { kLeftGiven = 1, kTopGiven = 2, kWidthGiven = 4, kHeightGiven = 8 };

// A reference to another component of the text, set once all exist.
template <class T, class Setter>
void Reference(const TFormProperty& property, TFormFixups& fixups, Setter setter) {
  // A component is named by an identifier, so a value of another kind, such as a quoted string,
  // goes to FailValue.
  if (property.Value.Kind != TFormValueKind::vaIdent) FailValue(property);
  const QString name = property.Value.Text;
  // Clearing a reference needs no lookup, so nil takes effect at once instead of being queued.
  if (Is(name, "nil")) {
    setter(nullptr);
    return;
  }
  // The name and setter are captured by value because the lambda runs after this call has
  // returned. When the lookup gives null, or a component that is not a T, the cast yields null and
  // the setter receives null, just as for nil.
  fixups.Add([name, setter](const TFormFixups::Lookup& lookup) { setter(dynamic_cast<T*>(lookup(name))); });
}

// Left/Top/Width/Height in pixels, or Size.* in the report's units.
bool BindBounds(vcl::TCustomControl& control, report::TQuickRep* (*report_of)(vcl::TCustomControl&),
                const TFormProperty& property, TFormFixups& fixups) {
  // One row per coordinate: its name in the text, its mark, its allowed range and its setter. Both
  // the pixel form and the Size form use the same row, so their limits cannot drift apart.
  struct Coordinate {
    const char* name;
    BoundsMark mark;
    int low;
    int high;
    void (*set)(vcl::TCustomControl&, int);
  };
  // Positions may be negative, while Width and Height start at 0.
  static const Coordinate kCoordinates[] = {
      {"Left", kLeftGiven, -kMaxPosition, kMaxPosition, [](vcl::TCustomControl& c, int v) { c.SetLeft(v); }},
      {"Top", kTopGiven, -kMaxPosition, kMaxPosition, [](vcl::TCustomControl& c, int v) { c.SetTop(v); }},
      {"Width", kWidthGiven, 0, kMaxExtent, [](vcl::TCustomControl& c, int v) { c.SetWidth(v); }},
      {"Height", kHeightGiven, 0, kMaxExtent, [](vcl::TCustomControl& c, int v) { c.SetHeight(v); }},
  };
  const std::optional<QString> size = SubName(property.Name, "Size");
  for (const Coordinate& c : kCoordinates) {
    if (Is(property.Name, c.name)) {
      c.set(control, AsInt(property, c.low, c.high));
      // The bits are combined, so each coordinate is remembered on its own: Left and Height given
      // in pixels make 1 | 8 = 9, and Size.Top and Size.Width still count.
      fixups.Marks(&control) |= c.mark;
      return true;
    }
    if (size && Is(*size, c.name)) {
      const double units = AsNumber(property);
      // The control and the fixups are captured by reference, so both must still exist when the
      // queue is run. The number itself was read beforehand and travels by value.
      fixups.Add([&control, &fixups, c, units, report_of](const TFormFixups::Lookup&) {
        // Tested when the queue runs, not when the value is queued, so a pixel value wins even if
        // it comes after the Size value in the text.
        if ((fixups.Marks(&control) & c.mark) != 0) return;
        report::TQuickRep* rep = report_of(control);
        // The units are asked for this late because the text may set them after the bounds. A
        // control without a report is measured in millimetres.
        const double mm = units * report::MMPerUnit(rep != nullptr ? rep->Units() : report::TQRUnit::MM);
        // Clamping comes before rounding, which keeps large values within what an int can hold: a
        // width of 250000 pixels becomes 100000 and one of -5 becomes 0. The pixel form passes the
        // same limits to AsInt instead.
        const double pixels =
            std::clamp(report::MMToPixels(mm), static_cast<double>(c.low), static_cast<double>(c.high));
        c.set(control, static_cast<int>(std::lround(pixels)));
      });
      return true;
    }
  }
  return false;
}

// ---- The report.

bool BindReport(report::TQuickRep& rep, const TFormProperty& property, TFormFixups& fixups) {
  const QString& name = property.Name;
  report::TQRPageSetup& page = rep.Page();
  if (const std::optional<QString> sub = SubName(name, "Page")) {
    // Margins, column space, length and width are in the report's units.
    const auto deferred = [&](void (report::TQRPageSetup::*set)(double), double limit_mm) {
      // The number is read now, while the property is at hand, and just the setting waits for the
      // fixups.
      const double value = AsNumber(property);
      report::TQuickRep* target = &rep;
      fixups.Add([target, set, value, limit_mm](const TFormFixups::Lookup&) {
        // Page settings are fetched again here so that Units() gives the unit the text ended up
        // with. With a unit of 25.4 mm the upper limit would be 10000 / 25.4, about 393.7 units; a
        // negative value becomes 0.
        report::TQRPageSetup& p = target->Page();
        (p.*set)(std::clamp(value, 0.0, limit_mm / report::MMPerUnit(p.Units())));
      });
      return true;
    };
    if (Is(*sub, "TopMargin")) return deferred(&report::TQRPageSetup::SetTopMargin, kMaxPageMM);
    if (Is(*sub, "BottomMargin")) return deferred(&report::TQRPageSetup::SetBottomMargin, kMaxPageMM);
    if (Is(*sub, "LeftMargin")) return deferred(&report::TQRPageSetup::SetLeftMargin, kMaxPageMM);
    if (Is(*sub, "RightMargin")) return deferred(&report::TQRPageSetup::SetRightMargin, kMaxPageMM);
    if (Is(*sub, "ColumnSpace")) return deferred(&report::TQRPageSetup::SetColumnSpace, kMaxPageMM);
    if (Is(*sub, "Length")) return deferred(&report::TQRPageSetup::SetLength, kMaxPageMM);
    if (Is(*sub, "Width")) return deferred(&report::TQRPageSetup::SetWidth, kMaxPageMM);
    if (Is(*sub, "Orientation")) {
      page.SetOrientation(AsEnum<report::TPrinterOrientation>(property, kOrientationNames));
    } else if (Is(*sub, "PaperSize")) {
      // Takes effect at once, whereas Page.Length and Page.Width are queued, so an explicit length
      // or width is applied after the paper size in whichever order the text has them.
      page.SetPaperSize(AsEnum<report::TQRPaperSize>(property, kPaperSizeNames));
    } else if (Is(*sub, "Columns")) {
      page.SetColumns(AsInt(property, 1, kMaxColumns));
    } else if (Is(*sub, "Ruler")) {
      page.SetRuler(AsBool(property));
    } else {
      return false;
    }
    return true;
  }
  if (const std::optional<QString> sub = SubName(name, "PrinterSettings")) {
    if (Is(*sub, "Copies")) {
      rep.PrinterSettings().Copies = AsInt(property, 1, 9999);
    } else if (Is(*sub, "Duplex")) {
      rep.PrinterSettings().Duplex = AsBool(property);
    } else if (Is(*sub, "OutputBin")) {
      rep.PrinterSettings().OutputBin = AsEnum<report::TQRBin>(property, kBinNames);
    } else {
      return false;
    }
    return true;
  }
  if (const std::optional<QString> sub = SubName(name, "Font")) {
    // The text gives a font part by part, one property per call. Changing a copy of the current
    // font and setting it back keeps the parts bound earlier, and an unknown part returns false
    // with the report's font untouched. Frames, pens and brushes are bound the same way.
    vcl::TFont font = rep.Font();
    if (!ApplyFont(font, *sub, property)) return false;
    rep.SetFont(font);
    return true;
  }
  if (const std::optional<QString> sub = SubName(name, "Frame")) {
    report::TQRFrame frame = rep.Frame();
    if (!ApplyFrame(frame, *sub, property)) return false;
    rep.SetFrame(frame);
    return true;
  }
  if (Is(name, "DataSet")) {
    Reference<db::TDataSet>(property, fixups, [target = &rep](db::TDataSet* d) { target->SetDataSet(d); });
  } else if (Is(name, "Units")) {
    // Set at once rather than queued, so the queued margins, page sizes and Size values find the
    // new unit.
    rep.SetUnits(AsEnum<report::TQRUnit>(property, kUnitNames));
  } else if (Is(name, "Zoom")) {
    rep.SetZoom(AsInt(property, report::kMinZoom, report::kMaxZoom));
  } else if (Is(name, "PrintIfEmpty")) {
    rep.SetPrintIfEmpty(AsBool(property));
  } else if (Is(name, "SnapToGrid")) {
    rep.SetSnapToGrid(AsBool(property));
  } else if (Is(name, "ReportTitle")) {
    rep.SetReportTitle(AsText(property));
  } else if (Is(name, "Options")) {
    // The property is a whole set, so all three flags are assigned from it: one that the set does
    // not hold is switched off, even if it was on before.
    rep.Options().FirstPageHeader = SetHas(property, "FirstPageHeader");
    rep.Options().LastPageFooter = SetHas(property, "LastPageFooter");
    rep.Options().Compression = SetHas(property, "Compression");
  } else if (Is(name, "Color")) {
    rep.SetColor(AsColor(property));
  } else {
    return false;
  }
  return true;
}

// ---- Bands.

report::TQuickRep* ReportOfBand(vcl::TCustomControl& control) {
  // The downcast is unchecked. It holds because BindBand alone hands this function to BindBounds,
  // together with a band.
  return static_cast<report::TQRCustomBand&>(control).ParentReport();
}

bool BindBand(report::TQRCustomBand& band, const TFormProperty& property, TFormFixups& fixups) {
  const QString& name = property.Name;
  // Bounds come first since they are common to every band class; the names tested after them
  // partly depend on the class.
  if (BindBounds(band, &ReportOfBand, property, fixups)) return true;
  if (const std::optional<QString> sub = SubName(name, "Font")) {
    vcl::TFont font = band.Font();
    if (!ApplyFont(font, *sub, property)) return false;
    band.SetFont(font);
    return true;
  }
  if (const std::optional<QString> sub = SubName(name, "Frame")) {
    report::TQRFrame frame = band.Frame();
    if (!ApplyFrame(frame, *sub, property)) return false;
    band.SetFrame(frame);
    return true;
  }
  // At most the pointers that fit the band's class are non-null. The tests below pair them with
  // the name, so Expression on a plain band, for example, ends in the final false.
  auto* group = dynamic_cast<report::TQRGroup*>(&band);
  auto* sub_detail = dynamic_cast<report::TQRSubDetail*>(&band);
  auto* child = dynamic_cast<report::TQRChildBand*>(&band);
  if (Is(name, "BandType")) {
    // A group, sub-detail or child band has its type by its class.
    const auto type = AsEnum<report::TQRBandType>(property, kBandTypeNames);
    // The value is converted before the class is tested, so it is checked even where the type is
    // then ignored.
    if (dynamic_cast<report::TQRBand*>(&band) != nullptr) band.SetBandType(type);
  } else if (Is(name, "Color")) {
    band.SetColor(AsColor(property));
  } else if (Is(name, "Enabled")) {
    band.SetEnabled(AsBool(property));
  } else if (Is(name, "ForceNewPage")) {
    band.SetForceNewPage(AsBool(property));
  } else if (Is(name, "ForceNewColumn")) {
    band.SetForceNewColumn(AsBool(property));
  } else if (Is(name, "AlignToBottom")) {
    band.SetAlignToBottom(AsBool(property));
  } else if (Is(name, "HasChild")) {
    // The child band names this one as its ParentBand, which links them.
    (void)AsBool(property);
  } else if (child != nullptr && Is(name, "ParentBand")) {
    // Queued because the parent band may stand later in the text than its child.
    Reference<report::TQRCustomBand>(property, fixups, [child](report::TQRCustomBand* b) { child->SetParentBand(b); });
  } else if (group != nullptr && Is(name, "Expression")) {
    group->SetExpression(AsText(property));
  } else if (group != nullptr && Is(name, "FooterBand")) {
    Reference<report::TQRCustomBand>(property, fixups, [group](report::TQRCustomBand* b) { group->SetFooterBand(b); });
  } else if (group != nullptr && Is(name, "Master")) {
    // The report as master is the default (no sub-detail).
    Reference<vcl::TComponent>(
        property, fixups, [group](vcl::TComponent* c) { group->SetMaster(dynamic_cast<report::TQRSubDetail*>(c)); });
  } else if (sub_detail != nullptr && Is(name, "DataSet")) {
    Reference<db::TDataSet>(property, fixups, [sub_detail](db::TDataSet* d) { sub_detail->SetDataSet(d); });
  } else if (sub_detail != nullptr && Is(name, "Master")) {
    // Looked up as a plain component and then narrowed, so naming the report itself as master
    // gives null.
    Reference<vcl::TComponent>(property, fixups, [sub_detail](vcl::TComponent* c) {
      sub_detail->SetMaster(dynamic_cast<report::TQRSubDetail*>(c));
    });
  } else if (sub_detail != nullptr && Is(name, "HeaderBand")) {
    Reference<report::TQRCustomBand>(property, fixups,
                                     [sub_detail](report::TQRCustomBand* b) { sub_detail->SetHeaderBand(b); });
  } else if (sub_detail != nullptr && Is(name, "FooterBand")) {
    Reference<report::TQRCustomBand>(property, fixups,
                                     [sub_detail](report::TQRCustomBand* b) { sub_detail->SetFooterBand(b); });
  } else if (sub_detail != nullptr && Is(name, "PrintIfEmpty")) {
    sub_detail->SetPrintIfEmpty(AsBool(property));
  } else {
    return false;
  }
  return true;
}

// ---- Elements.

report::TQuickRep* ReportOfElement(vcl::TCustomControl& control) {
  // Unchecked like ReportOfBand, and valid because BindElement passes its own printable element.
  return static_cast<report::TQRPrintable&>(control).ParentReport();
}

// A picture's bytes as the framework writes them: the picture class's name
// as a short string, then the image (some classes put its size first).
QImage PictureOf(const QByteArray& data) {
  QByteArray bytes = data;
  if (!bytes.isEmpty()) {
    const int length = static_cast<unsigned char>(bytes.at(0));
    // The first byte is the length of the class name: 7 followed by "TBitmap" drops 8 bytes.
    // Requiring a 'T' next keeps bare image data whole, since a BMP file starts with "BM" and a
    // PNG has 'P' as its second byte. The length test also makes sure that byte 1 exists.
    if (length > 0 && length < bytes.size() && bytes.at(1) == 'T') bytes = bytes.mid(1 + length);
  }
  QImage image = QImage::fromData(bytes);
  // A second try skips four bytes for classes that write the size first. It runs just when the
  // first try fails and bytes remain after those four; if it fails too, the caller gets a null
  // image.
  if (image.isNull() && bytes.size() > 4) image = QImage::fromData(bytes.mid(4));
  return image;
}

// Works on the caller's copy of the options. The caller sets the copy back on the element when the
// result is true, which lets TQRImage and TQRDBImage share this code.
bool BindPictureOptions(report::TQRPictureOptions& options, const TFormProperty& property) {
  if (Is(property.Name, "Stretch")) {
    options.Stretch = AsBool(property);
  } else if (Is(property.Name, "Center")) {
    options.Center = AsBool(property);
  } else if (Is(property.Name, "AutoSize")) {
    options.AutoSize = AsBool(property);
  } else {
    return false;
  }
  return true;
}

// Reached from BindElement after the bounds and the common properties have been tried, so it deals
// with what labels add. Names of the derived label classes are accepted when the matching cast
// below succeeds.
bool BindLabel(report::TQRCustomLabel& label, const TFormProperty& property, TFormFixups& fixups) {
  const QString& name = property.Name;
  if (const std::optional<QString> sub = SubName(name, "Font")) {
    vcl::TFont font = label.Font();
    if (!ApplyFont(font, *sub, property)) return false;
    label.SetFont(font);
    return true;
  }
  auto* db_text = dynamic_cast<report::TQRDBText*>(&label);
  auto* expr = dynamic_cast<report::TQRExpr*>(&label);
  auto* sys_data = dynamic_cast<report::TQRSysData*>(&label);
  auto* memo = dynamic_cast<report::TQRMemo*>(&label);
  if (Is(name, "Caption")) {
    label.SetCaption(AsText(property));
  } else if (Is(name, "AutoSize")) {
    label.SetAutoSize(AsBool(property));
  } else if (Is(name, "AutoStretch")) {
    label.SetAutoStretch(AsBool(property));
  } else if (Is(name, "WordWrap")) {
    label.SetWordWrap(AsBool(property));
  } else if (db_text != nullptr && Is(name, "DataSet")) {
    Reference<db::TDataSet>(property, fixups, [db_text](db::TDataSet* d) { db_text->SetDataSet(d); });
  } else if (db_text != nullptr && Is(name, "DataField")) {
    db_text->SetDataField(AsText(property));
  } else if (db_text != nullptr && Is(name, "Mask")) {
    db_text->SetMask(AsText(property));
  } else if (expr != nullptr && Is(name, "Expression")) {
    expr->SetExpression(AsText(property));
  } else if (expr != nullptr && Is(name, "Mask")) {
    expr->SetMask(AsText(property));
  } else if (expr != nullptr && Is(name, "ResetAfterPrint")) {
    expr->SetResetAfterPrint(AsBool(property));
  } else if (sys_data != nullptr && Is(name, "Data")) {
    sys_data->SetData(AsEnum<report::TQRSysDataType>(property, kSysDataNames));
  } else if (sys_data != nullptr && Is(name, "Text")) {
    sys_data->SetText(AsText(property));
  } else if (memo != nullptr && Is(name, "Lines.Strings")) {
    memo->SetLines(AsStrings(property));
  } else {
    return false;
  }
  return true;
}

// Tries the bounds, then a shape's own properties, then those common to all elements, and last
// those of labels, rich text and images. The first match ends the search.
bool BindElement(report::TQRPrintable& element, const TFormProperty& property, TFormFixups& fixups) {
  const QString& name = property.Name;
  if (BindBounds(element, &ReportOfElement, property, fixups)) return true;
  // A name not matched in this block goes on to the common properties below, so a shape still gets
  // its Frame or Color.
  if (auto* shape = dynamic_cast<report::TQRShape*>(&element)) {
    if (const std::optional<QString> sub = SubName(name, "Pen")) {
      report::TQRPen pen = shape->Pen();
      if (!ApplyPen(pen, *sub, property)) return false;
      shape->SetPen(pen);
      return true;
    }
    if (const std::optional<QString> sub = SubName(name, "Brush")) {
      report::TQRBrush brush = shape->Brush();
      if (!ApplyBrush(brush, *sub, property)) return false;
      shape->SetBrush(brush);
      return true;
    }
    if (Is(name, "Shape")) {
      shape->SetShape(AsEnum<report::TQRShapeType>(property, kShapeNames));
      return true;
    }
    if (Is(name, "RoundFactor")) {
      shape->SetRoundFactor(AsNumber(property));
      return true;
    }
  }
  if (const std::optional<QString> sub = SubName(name, "Frame")) {
    report::TQRFrame frame = element.Frame();
    if (!ApplyFrame(frame, *sub, property)) return false;
    element.SetFrame(frame);
    return true;
  }
  if (Is(name, "Color")) {
    element.SetColor(AsColor(property));
    return true;
  }
  if (Is(name, "Enabled")) {
    element.SetEnabled(AsBool(property));
    return true;
  }
  if (Is(name, "Alignment")) {
    element.SetAlignment(AsEnum<report::TAlignment>(property, kAlignmentNames));
    return true;
  }
  if (Is(name, "Transparent")) {
    element.SetTransparent(AsBool(property));
    return true;
  }
  // From here on each class gives the final answer for its elements: a name it does not know
  // returns false without trying the other classes.
  if (auto* label = dynamic_cast<report::TQRCustomLabel*>(&element)) return BindLabel(*label, property, fixups);
  if (auto* rich = dynamic_cast<report::TQRRichText*>(&element)) {
    if (const std::optional<QString> sub = SubName(name, "Font")) {
      vcl::TFont font = rich->Font();
      if (!ApplyFont(font, *sub, property)) return false;
      rich->SetFont(font);
    } else if (Is(name, "Lines.Strings")) {
      rich->SetLines(AsStrings(property));
    } else if (Is(name, "AutoStretch")) {
      rich->SetAutoStretch(AsBool(property));
    } else {
      return false;
    }
    return true;
  }
  if (auto* image = dynamic_cast<report::TQRImage*>(&element)) {
    report::TQRPictureOptions options = image->Options();
    if (BindPictureOptions(options, property)) {
      image->SetOptions(options);
      return true;
    }
    if (Is(name, "Picture.Data")) {
      if (property.Value.Kind != TFormValueKind::vaBinary) FailValue(property);
      // A picture Qt cannot read leaves the element without one.
      const QImage picture = PictureOf(property.Value.Binary);
      // The property counts as handled even when the image is null, so unreadable picture data
      // does not fail the load here.
      if (!picture.isNull()) image->SetPicture(picture);
      return true;
    }
    return false;
  }
  if (auto* db_image = dynamic_cast<report::TQRDBImage*>(&element)) {
    report::TQRPictureOptions options = db_image->Options();
    // When the name is not an option the copy is dropped unused and the data properties are tried.
    if (BindPictureOptions(options, property)) {
      db_image->SetOptions(options);
    } else if (Is(name, "DataSet")) {
      Reference<db::TDataSet>(property, fixups, [db_image](db::TDataSet* d) { db_image->SetDataSet(d); });
    } else if (Is(name, "DataField")) {
      db_image->SetDataField(AsText(property));
    } else {
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

// Returns false for a component that is neither report, band nor element; datasets and the report
// editor are dealt with by BindDataProperty.
bool BindReportProperty(vcl::TComponent& component, const TFormProperty& property, TFormFixups& fixups) {
  if (auto* rep = dynamic_cast<report::TQuickRep*>(&component)) return BindReport(*rep, property, fixups);
  if (auto* band = dynamic_cast<report::TQRCustomBand*>(&component)) return BindBand(*band, property, fixups);
  if (auto* element = dynamic_cast<report::TQRPrintable*>(&component)) return BindElement(*element, property, fixups);
  return false;
}

// Bands and elements are recognised before the general case, because they accept just one kind of
// parent and would otherwise be placed on any widget.
bool PlaceReportChild(vcl::TComponent& parent, vcl::TComponent& child) {
  if (auto* band = dynamic_cast<report::TQRCustomBand*>(&child)) {
    auto* rep = dynamic_cast<report::TQuickRep*>(&parent);
    if (rep == nullptr) return false;
    band->SetParent(rep);
    return true;
  }
  if (auto* element = dynamic_cast<report::TQRPrintable*>(&child)) {
    auto* band = dynamic_cast<report::TQRCustomBand*>(&parent);
    if (band == nullptr) return false;
    // The report is taken from the band, so the band has to be on its report before its elements
    // are placed; otherwise they get whatever ParentReport gives at that moment.
    element->SetParentReport(band->ParentReport());
    element->SetParent(band);
    return true;
  }
  auto* control = dynamic_cast<vcl::TCustomControl*>(&child);
  // The cast gives null when the parent is not a widget, and the child is then left unplaced with
  // a false result.
  auto* widget = qobject_cast<QWidget*>(parent.AsObject());
  if (control == nullptr || widget == nullptr) return false;
  control->SetParent(widget);
  return true;
}

}  // namespace tabulon::reports::template_binders
