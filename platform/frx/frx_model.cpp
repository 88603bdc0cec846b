// Class names of band and object kinds, and the report model's variables.
#include "platform/frx/frx_model.h"

#include <array>
#include <utility>

namespace tabulon::frx {
namespace {

// Maps band and object kinds to their class names and back, and keeps the report's variables by
// name. Both directions search the same two tables, so a kind added there can be written and read
// at once. Names, of classes and variables alike, are compared as a whole and without regard to
// case.
constexpr std::array<std::pair<TfrxBandKind, const char*>, 15> kBandNames{{
    {TfrxBandKind::ReportTitle, "TfrxReportTitle"},
    {TfrxBandKind::ReportSummary, "TfrxReportSummary"},
    {TfrxBandKind::PageHeader, "TfrxPageHeader"},
    {TfrxBandKind::PageFooter, "TfrxPageFooter"},
    {TfrxBandKind::ColumnHeader, "TfrxColumnHeader"},
    {TfrxBandKind::ColumnFooter, "TfrxColumnFooter"},
    {TfrxBandKind::Header, "TfrxHeader"},
    {TfrxBandKind::Footer, "TfrxFooter"},
    {TfrxBandKind::MasterData, "TfrxMasterData"},
    {TfrxBandKind::DetailData, "TfrxDetailData"},
    {TfrxBandKind::SubdetailData, "TfrxSubdetailData"},
    {TfrxBandKind::GroupHeader, "TfrxGroupHeader"},
    {TfrxBandKind::GroupFooter, "TfrxGroupFooter"},
    {TfrxBandKind::Child, "TfrxChild"},
    {TfrxBandKind::Overlay, "TfrxOverlay"},
}};

// The array size must equal the number of rows; a larger one would leave trailing pairs with a
// null name.
constexpr std::array<std::pair<TfrxObjectKind, const char*>, 5> kObjectNames{{
    {TfrxObjectKind::Memo, "TfrxMemoView"},
    {TfrxObjectKind::Picture, "TfrxPictureView"},
    {TfrxObjectKind::Line, "TfrxLineView"},
    {TfrxObjectKind::Shape, "TfrxShapeView"},
    {TfrxObjectKind::Barcode, "TfrxBarCodeView"},
}};

template <class Kind, size_t N>
QString NameOf(const std::array<std::pair<Kind, const char*>, N>& table, Kind kind) {
  for (const auto& [k, name] : table) {
    if (k == kind) return QString::fromLatin1(name);
  }
  // A kind without a row gives an empty name.
  return QString();
}

// On a match `kind` must point to a variable; without one it is left untouched, so callers may use
// it only after true.
template <class Kind, size_t N>
bool KindOf(const std::array<std::pair<Kind, const char*>, N>& table, const QString& name, Kind* kind) {
  for (const auto& [k, text] : table) {
    if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

}  // namespace

QString BandClassName(TfrxBandKind kind) { return NameOf(kBandNames, kind); }
bool BandKindFromClassName(const QString& class_name, TfrxBandKind* kind) {
  return KindOf(kBandNames, class_name, kind);
}
QString ObjectClassName(TfrxObjectKind kind) { return NameOf(kObjectNames, kind); }
bool ObjectKindFromClassName(const QString& class_name, TfrxObjectKind* kind) {
  return KindOf(kObjectNames, class_name, kind);
}

// Replaces the expression of the first match and keeps the spelling stored there: setting "TOTAL"
// updates an existing "Total". Otherwise the variable is added at the end.
void TfrxReportModel::SetVariable(const QString& name, const QString& expression) {
  for (TfrxVariable& variable : Variables) {
    if (variable.Name.compare(name, Qt::CaseInsensitive) == 0) {
      variable.Expression = expression;
      return;
    }
  }
  Variables.push_back({name, expression});
}

// The file reader appends variables without looking for duplicates, so a name can occur twice; the
// first one wins here. The pointer leads into Variables and should not be kept once that list
// changes.
const TfrxVariable* TfrxReportModel::FindVariable(const QString& name) const {
  for (const TfrxVariable& variable : Variables) {
    if (variable.Name.compare(name, Qt::CaseInsensitive) == 0) return &variable;
  }
  return nullptr;
}

}  // namespace tabulon::frx
