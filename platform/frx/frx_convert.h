// The conversion of a banded report (the report editor's variant, restored
// onto a TQuickRep) into the second engine's report model: the page setup,
// bands by type and their elements as memos, pictures, lines and shapes,
// data fields read through the "frDS" dataset link.
// A plain function over the report as it stands; GUI thread (the report is
// a widget tree).
#pragma once

#include <QString>

#include <functional>

#include "platform/barcode/st_barcode.h"
#include "platform/frx/frx_model.h"

namespace tabulon::report {
class TQuickRep;
class TQRPrintable;
}  // namespace tabulon::report

namespace tabulon::frx {

// The user names the converted report reads its data through.
inline constexpr const char* kConvertedDataSet = "frDS";
inline constexpr const char* kConvertedSubDataSet = "frSubDetailDS";

// The model of `report`: one page with its bands in child order (wild
// bands, which never print, are left out). Labels, memos and rich text
// become memo texts (a literal "[" written as the expression "['[']" so it
// prints as itself), data texts memos bound to the report's dataset link,
// expressions "[expression]" memos, system data memos with the run's
// values ([Page], [Date], [Time], [Line]), images pictures, shapes shapes
// or lines. Elements of other kinds go to the options' ConvertOther, or
// are left out.
struct TConvertOptions {
  // Converts an element of a kind this library does not know (the
  // program's own elements, such as its barcode): fills `object`, whose
  // name, bounds, frame and alignment are already set, and returns true;
  // false leaves the element out.
  std::function<bool(const report::TQRPrintable& element, TfrxObject& object)> ConvertOther;
};
[[nodiscard]] TfrxReportModel ConvertBandedReport(const report::TQuickRep& report, const TConvertOptions& options = {});

// The name a barcode object of the model gives `type` ("Code128").
[[nodiscard]] QString BarcodeTypeName(barcode::TStBarCodeType type);

}  // namespace tabulon::frx
