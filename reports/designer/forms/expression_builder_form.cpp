// The expression builder's dialog: the expression, the fields of the data
// form's datasets, the library's functions and the named constants, and
// inserting the chosen one.
#include "reports/designer/forms/expression_builder_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/report/qr_expr.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

// Builds the dialog's three pages, fills them once in the constructor and turns the current item
// of the page shown into text for the expression edit. CreateControls must run before the Fill
// methods, which add their items to the lists it makes. Field and function items carry their
// working text in Qt::UserRole: a field its finished reference, a function its raw description.
// The insert button goes through InsertCurrent, which asks InsertionText what to put in;
// ShowFunction refreshes the two labels when the function row changes.
constexpr QSize kClientSize(520, 400);
// The page numbers serve both as insertTab positions and as the cases of InsertionText, so the
// pages have to be inserted in this order.
constexpr int kPageFields = 0;
constexpr int kPageFunctions = 1;
constexpr int kPageConstants = 2;

// Letters and digits are meant in the Unicode sense, so a Cyrillic name is plain too. "2nd" fails
// on its first character, "Unit price" on the space.
bool IsPlainName(const QString& name) {
  // The empty test comes first because name[0] needs a character to read.
  if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_')) return false;
  for (const QChar c : name) {
    if (!c.isLetterOrNumber() && c != u'_') return false;
  }
  return true;
}

// The child takes all the spare height (stretch 1) and the labels sit below it. The page starts
// without a parent: insertTab hands it to the tab widget, and the layout makes the child and the
// labels children of the page.
QWidget* PageWith(QWidget* child, QLabel* first_label = nullptr, QLabel* second_label = nullptr) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(child, 1);
  for (QLabel* label : {first_label, second_label}) {
    if (label != nullptr) layout->addWidget(label);
  }
  return page;
}

}  // namespace

// Cuts at the first bar only, so a later one stays in the help: "A|B|C" gives "A" and "B|C".
TFunctionDescription SplitFunctionDescription(const QString& description) {
  const qsizetype bar = description.indexOf(u'|');
  if (bar < 0) return {description, QString()};
  return {description.left(bar), description.mid(bar + 1)};
}

// One pair of brackets goes around the whole reference, not around each part: Orders and Price
// give Orders.Price, Orders and Unit price give [Orders.Unit price].
QString FieldReference(const QString& dataset, const QString& field) {
  const QString name = dataset.isEmpty() ? field : dataset + u'.' + field;
  const bool plain = IsPlainName(field) && (dataset.isEmpty() || IsPlainName(dataset));
  return plain ? name : QLatin1Char('[') + name + QLatin1Char(']');
}

TExpressionBuilderForm::TExpressionBuilderForm(vcl::TComponent* owner, const TExpressionBuilderOptions& options)
    : viewer::TModalDialogForm(owner, QStringLiteral("TExpressionBuilderForm"), kClientSize) {
  SetName(QStringLiteral("ExpressionBuilderForm"));
  setWindowTitle(options.Caption);
  CreateControls();
  FillFields(options.DataForm);
  FillFunctions();
  FillConstants(options.Environment);
}

void TExpressionBuilderForm::CreateControls() {
  viewer::NewLabel(this, "LabelExpression", QStringLiteral("Выражение:"), QRect(8, 8, 200, 16));
  EditExpression = viewer::NewEdit(this, "EditExpression", QRect(8, 26, 504, 22));

  ListFields = new QTreeWidget;
  ListFields->setObjectName(QStringLiteral("ListFields"));
  ListFields->setHeaderHidden(true);
  ListFunctions = new QListWidget;
  ListFunctions->setObjectName(QStringLiteral("ListFunctions"));
  LabelSyntax = new QLabel;
  LabelSyntax->setObjectName(QStringLiteral("LabelSyntax"));
  LabelSyntax->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelHelp = new QLabel;
  LabelHelp->setObjectName(QStringLiteral("LabelHelp"));
  LabelHelp->setWordWrap(true);
  ListConstants = new QTreeWidget;
  ListConstants->setObjectName(QStringLiteral("ListConstants"));
  ListConstants->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Выражение")});
  ListConstants->setRootIsDecorated(false);

  Pages = new QTabWidget(this);
  Pages->setObjectName(QStringLiteral("Pages"));
  Pages->setGeometry(8, 58, 420, 284);
  Pages->insertTab(kPageFields, PageWith(ListFields), QStringLiteral("Поля"));
  Pages->insertTab(kPageFunctions, PageWith(ListFunctions, LabelSyntax, LabelHelp), QStringLiteral("Функции"));
  Pages->insertTab(kPageConstants, PageWith(ListConstants), QStringLiteral("Константы"));

  ButtonInsert = NewButton({"ButtonInsert", QStringLiteral("Вставить"), QRect(436, 80, 76, 25)});
  NewBevel("Bevel1", QRect(0, 354, kClientSize.width(), 2));
  ButtonOk =
      NewButton({"ButtonOk", QStringLiteral("Принять"), QRect(342, 364, 80, 27), vcl::mrOk, ButtonRole::kDefault});
  ButtonCancel = NewButton(
      {"ButtonCancel", QStringLiteral("Отмена"), QRect(432, 364, 80, 27), vcl::mrCancel, ButtonRole::kCancel});

  connect(ButtonInsert, &QPushButton::clicked, this, [this] { InsertCurrent(); });
  connect(ListFunctions, &QListWidget::currentRowChanged, this, [this] { ShowFunction(); });
}

void TExpressionBuilderForm::FillFields(vcl::TComponent* data_form) {
  if (data_form == nullptr) return;
  for (int i = 0; i < data_form->ComponentCount(); ++i) {
    const auto* dataset = dynamic_cast<const db::TDataSet*>(data_form->Components(i));
    if (dataset == nullptr) continue;
    // The dataset's own row gets no UserRole data, so while it is current InsertionText returns an
    // empty string and nothing is inserted.
    auto* top = new QTreeWidgetItem(ListFields, {dataset->Name()});
    for (const QString& field : DataSetFieldNames(*dataset)) {
      auto* item = new QTreeWidgetItem(top, {field});
      item->setData(0, Qt::UserRole, FieldReference(dataset->Name(), field));
    }
  }
  ListFields->expandAll();
}

void TExpressionBuilderForm::FillFunctions() {
  for (const report::TQRLibraryEntry& entry : report::QRFunctionLibrary().Entries()) {
    auto* item = new QListWidgetItem(entry.Name, ListFunctions);
    item->setData(Qt::UserRole, entry.Description);
  }
}

void TExpressionBuilderForm::FillConstants(const report::TQREvEnvironment* environment) {
  // Lists one environment's names with their expressions, leaving out those the hiding environment
  // also holds; Find with a null result only asks whether the name is there.
  const auto add = [this](const report::TQREvEnvironment& from, const report::TQREvEnvironment* hiding) {
    for (const QString& name : from.Names()) {
      if (hiding != nullptr && hiding->Find(name, nullptr)) continue;
      QString expression;
      (void)from.Find(name, &expression);
      new QTreeWidgetItem(ListConstants, {name, expression});
    }
  };
  const report::TQREvEnvironment& global = report::QRGlobalEnvironment();
  // When the caller passes the global environment itself, it is listed once, by the second call
  // and with nothing hiding it; used as its own filter it would hide every name. With Rate in the
  // report and Rate and Tax in the global one, the rows are the report's Rate, then Tax.
  if (environment != nullptr && environment != &global) add(*environment, nullptr);
  add(global, environment != &global ? environment : nullptr);
  ListConstants->resizeColumnToContents(0);
}

void TExpressionBuilderForm::ShowFunction() {
  // With no current row an empty description is split, which clears both labels.
  const QListWidgetItem* item = ListFunctions->currentItem();
  const TFunctionDescription parts =
      SplitFunctionDescription(item != nullptr ? item->data(Qt::UserRole).toString() : QString());
  LabelSyntax->setText(parts.Syntax);
  LabelHelp->setText(parts.Help);
}

QString TExpressionBuilderForm::InsertionText() const {
  // Only the page shown counts; an item still current on another page is ignored.
  switch (Pages->currentIndex()) {
    case kPageFields: {
      const QTreeWidgetItem* item = ListFields->currentItem();
      return item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
    }
    case kPageFunctions: {
      const QListWidgetItem* item = ListFunctions->currentItem();
      return item != nullptr ? item->text() + QStringLiteral("()") : QString();
    }
    case kPageConstants: {
      const QTreeWidgetItem* item = ListConstants->currentItem();
      return item != nullptr ? item->text(0) : QString();
    }
    default: return QString();
  }
}

void TExpressionBuilderForm::InsertCurrent() {
  const QString text = InsertionText();
  // QLineEdit::insert deletes the selected text even when given an empty string, so nothing to
  // insert must end here.
  if (text.isEmpty()) return;
  EditExpression->insert(text);
  // The insertion leaves the cursor behind ")", so one step back puts it between the parentheses;
  // false moves it without selecting.
  if (Pages->currentIndex() == kPageFunctions) EditExpression->cursorBackward(false);
  EditExpression->setFocus();
}

}  // namespace tabulon::reports
