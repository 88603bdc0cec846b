// The report expression builder: a modal dialog editing one expression
// text, with the fields of the data form's datasets, the function
// library's functions (with their "syntax|help" descriptions) and the named
// constants of the report's environment to insert; the field names a
// dataset offers there and in the designer's field list.
// Ownership: the dialog is made and freed by ExecuteExpressionBuilder; the
// options' pointers are only read while it runs. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tabulon::vcl {
class TComponent;
}
namespace tabulon::db {
class TDataSet;
}
namespace tabulon::report {
class TQREvEnvironment;
}

namespace tabulon::reports {

struct TExpressionBuilderOptions {
  QString Caption;                                        // the dialog's caption
  vcl::TComponent* DataForm = nullptr;                    // owner of the datasets whose fields are listed
  const report::TQREvEnvironment* Environment = nullptr;  // named constants listed (the global ones too)
  QWidget* Parent = nullptr;                              // the window the dialog stands over
};

// The field names a dataset offers for picking: its fields when it has any
// (open, or persistent fields), else its field definitions.
[[nodiscard]] QStringList DataSetFieldNames(const db::TDataSet& dataset);

// Shows the builder on `expression`; on OK puts the edited text into
// `expression` and returns true, else leaves it and returns false.
[[nodiscard]] bool ExecuteExpressionBuilder(QString& expression, const TExpressionBuilderOptions& options);

}  // namespace tabulon::reports
