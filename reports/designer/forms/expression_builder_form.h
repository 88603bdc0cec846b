// TExpressionBuilderForm: the expression builder's dialog: the expression
// text, pages with the datasets' fields, the library's functions and the
// named constants, and a button putting the chosen item in at the cursor.
// Ownership: made and freed by ExecuteExpressionBuilder (or its creator);
// its widgets belong to it. GUI thread only.
#pragma once

#include <QString>

#include "reports/designer/forms/expression_builder.h"
#include "viewer/dialogs/modal_dialog_form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tabulon::reports {

// A function description "syntax|help" in its two parts; a description
// without "|" is all syntax.
struct TFunctionDescription {
  QString Syntax;
  QString Help;
  bool operator==(const TFunctionDescription&) const = default;
};
[[nodiscard]] TFunctionDescription SplitFunctionDescription(const QString& description);

// How an expression names a field: "Dataset.Field", or the field name alone
// when the dataset has no name; in brackets when a part is no plain name
// (letters, digits and "_", not starting with a digit).
[[nodiscard]] QString FieldReference(const QString& dataset, const QString& field);

class TExpressionBuilderForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  TExpressionBuilderForm(vcl::TComponent* owner, const TExpressionBuilderOptions& options);

  QLineEdit* EditExpression = nullptr;
  QTabWidget* Pages = nullptr;
  // Datasets at the top level, each with its fields.
  QTreeWidget* ListFields = nullptr;
  // The library's functions by name; the labels show the current one's
  // syntax and help.
  QListWidget* ListFunctions = nullptr;
  QLabel* LabelSyntax = nullptr;
  QLabel* LabelHelp = nullptr;
  // Named constants: name and expression; the report's, then the global
  // ones it does not hide.
  QTreeWidget* ListConstants = nullptr;
  QPushButton* ButtonInsert = nullptr;
  QPushButton* ButtonOk = nullptr;
  QPushButton* ButtonCancel = nullptr;

  // What "Вставить" puts in for the current item of the page shown (a
  // field reference, "NAME()" or a constant's name); empty when there is
  // nothing to insert.
  [[nodiscard]] QString InsertionText() const;
  // Puts InsertionText in at the cursor of the expression, replacing the
  // selection; a function's cursor ends between its parentheses.
  void InsertCurrent();

 private:
  void CreateControls();
  void FillFields(vcl::TComponent* data_form);
  void FillFunctions();
  void FillConstants(const report::TQREvEnvironment* environment);
  void ShowFunction();
};

}  // namespace tabulon::reports
