// The conversion of a banded report (the report editor's variant, restored
// onto a TQuickRep) into the second engine's report model: the page setup,
// bands by type and their elements as memos, pictures, lines and shapes,
// data fields read through the "frDS" dataset link.
// A plain function over the report as it stands; GUI thread (the report is
// a widget tree).
#pragma once

#include "platform/frx/frx_model.h"

namespace tabulon::report {
class TQuickRep;
}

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
// or lines. Elements of other kinds are left out.
[[nodiscard]] TfrxReportModel ConvertBandedReport(const report::TQuickRep& report);

}  // namespace tabulon::frx
