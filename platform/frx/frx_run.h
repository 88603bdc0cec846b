// A page of the second engine's report model made into a banded report of
// the banded engine for one run: bands mapped onto the kernel's band
// types, objects onto its elements (memos whose "[expression]" parts are
// evaluated, pictures, lines, shapes, barcodes), data bands onto the
// datasets found by their user names. Internal to the library.
// Ownership: the returned report owns its bands and elements; the datasets
// are referenced and must outlive the run. GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "platform/frx/frx_model.h"

namespace tabulon::db {
class TDataSet;
}
namespace tabulon::report {
class TQuickRep;
}

namespace tabulon::frx {

class TfrxDataSet;

// What expressions of a run see: the datasets by their user names and
// the report's variables.
struct TfrxRunScope {
  // The enabled datasets of the report, in order.
  std::vector<TfrxDataSet*> data_sets;
  // Linked datasets by user name (those with a dataset behind them).
  std::vector<std::pair<QString, db::TDataSet*>> named;
  // Linked datasets, for field names without a dataset.
  std::vector<db::TDataSet*> linked;
  std::vector<TfrxVariable> variables;

  [[nodiscard]] static TfrxRunScope Of(const std::vector<TfrxDataSet*>& enabled,
                                       const std::vector<TfrxVariable>& variables);
  // The enabled dataset of `user_name` (letter case ignored); null when none.
  [[nodiscard]] TfrxDataSet* Find(const QString& user_name) const;
};

// A banded report of `page`; `scope` must outlive it.
[[nodiscard]] std::unique_ptr<report::TQuickRep> BuildBandedReport(const TfrxReportModel& model, const TfrxPage& page,
                                                                   const TfrxRunScope& scope);

// `expression` as the banded engine's evaluator reads it: a dataset's
// field written `Table."Field name"` becomes `[Table.Field name]`.
[[nodiscard]] QString NormalizeExpression(const QString& expression);

// A memo's text split into literal parts and "[expression]" parts (the
// brackets balanced, quotes inside respected); `is_expression` tells them
// apart.
struct TfrxTextPart {
  QString text;
  bool is_expression = false;
};
[[nodiscard]] std::vector<TfrxTextPart> SplitMemoText(const QString& text);

}  // namespace tabulon::frx
