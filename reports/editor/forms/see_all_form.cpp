// The element list: the line of each band and element and picking one by
// the name its line starts with.
#include "reports/editor/forms/see_all_form.h"

#include <QListWidget>
#include <QPushButton>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {
namespace {

// Turns the bands and printable elements of an owner component into text lines and maps a chosen
// line back to its component. SeeAllLine builds one line, the SeeAllLines overloads collect them,
// and the form refills its list from ThEditor on each show. A pick goes the other way: the name is
// cut from the line's text and looked up in the same elements owner, so building and picking must
// agree on the line format. UserVibor is set just before the form closes with mrOk.
constexpr QSize kClientSize(440, 360);
// Ends the name in each line. The pick cuts at the first occurrence, so "Label1 : Фигура
// (x:8,y:20)" gives "Label1", and a caption that holds the same text does no harm because it
// stands further right.
const QString kNameSeparator = QStringLiteral(" : ");

template <class T>
bool Is(const vcl::TComponent& component) {
  return dynamic_cast<const T*>(&component) != nullptr;
}

// The reference cast throws std::bad_cast for a component that is no TQRCustomLabel, so call this
// only for kinds that derive from it.
QString WithCaption(const QString& kind, const vcl::TComponent& component) {
  return kind + QStringLiteral(" - ") + dynamic_cast<const report::TQRCustomLabel&>(component).Caption();
}

// The kind text; the checks run in this order so that a subclass (the
// full-height line) is told before its base class (the shape).
QString KindText(const vcl::TComponent& c) {
  using namespace report;
  if (Is<TQRLabel>(c)) return WithCaption(QStringLiteral("Текст"), c);
  if (Is<TQRDBText>(c)) return WithCaption(QStringLiteral("Поле"), c);
  if (Is<TQRMemo>(c)) return WithCaption(QStringLiteral("Текст, загр. из файла"), c);
  if (Is<TQRImage>(c)) return QStringLiteral("Рисунок, загр. из файла");
  if (Is<TQRDBImage>(c)) return QStringLiteral("Рисунок - поле");
  if (Is<TQRShapeAH>(c)) return QStringLiteral("Вертикальная линия сверху донизу");
  if (Is<TQRShape>(c)) return QStringLiteral("Фигура");
  if (Is<TQRExpr>(c)) return WithCaption(QStringLiteral("Сводные цифры"), c);
  if (Is<TQRSysData>(c)) return WithCaption(QStringLiteral("Системные цифры"), c);
  if (Is<TQRGroup>(c)) return QStringLiteral("Панель для группировки");
  if (Is<TQRBand>(c)) return QStringLiteral("Панель для вывода");
  if (Is<TQRSubDetail>(c)) return QStringLiteral("Панель детализации");
  if (Is<TQRRichText>(c)) return QStringLiteral("Rich-текст");
  // A band or element of a kind not tested above still gets its line, with the name and position
  // but no kind text.
  return QString();
}

}  // namespace

QString SeeAllLine(const vcl::TComponent& component) {
  const auto* control = dynamic_cast<const vcl::TCustomControl*>(&component);
  if (control == nullptr || !(Is<report::TQRCustomBand>(component) || Is<report::TQRPrintable>(component))) {
    return QString();
  }
  return component.Name() + kNameSeparator + KindText(component) + QStringLiteral("    (x:") +
         QString::number(control->Left()) + QStringLiteral(",y:") + QString::number(control->Top()) +
         QStringLiteral(")");
}

QStringList SeeAllLines(const vcl::TComponent& owner) {
  QStringList lines;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const vcl::TComponent* component = owner.Components(i);
    if (component == nullptr) continue;
    QString line = SeeAllLine(*component);
    // A listed component's line holds at least the separator and the position, so an empty line
    // can only mean "not listed".
    if (!line.isEmpty()) lines.append(std::move(line));
  }
  return lines;
}

QStringList SeeAllLines(TRepoEdit& editor) {
  const vcl::TComponent* owner = editor.GetElementsOwner();
  return owner != nullptr ? SeeAllLines(*owner) : QStringList();
}

TSeeAllForm::TSeeAllForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TSeeAllForm"), kClientSize) {
  SetName(QStringLiteral("SeeAllForm"));
  setWindowTitle(QStringLiteral("Список редактируемых компонентов"));

  Spis = new QListWidget(this);
  Spis->setObjectName(QStringLiteral("Spis"));
  Spis->setGeometry(8, 8, kClientSize.width() - 16, kClientSize.height() - 52);
  Spis->setSelectionMode(QAbstractItemView::SingleSelection);

  BitBtnOk = NewButton({"BitBtnOk", QStringLiteral("Выбор"),
                        QRect(kClientSize.width() - 108, kClientSize.height() - 36, 100, 27), vcl::mrNone,
                        ButtonRole::kDefault});
  // The button carries mrNone, so the result comes from BitBtnOkClick, which sets mrOk only once
  // an element is picked.
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(Spis, &QListWidget::itemDoubleClicked, this, [this] { BitBtnOkClick(); });
}

void TSeeAllForm::showEvent(QShowEvent* event) {
  FillList();
  viewer::TModalDialogForm::showEvent(event);
}

void TSeeAllForm::FillList() {
  Spis->clear();
  // An editor without a report has nothing to list (and would raise).
  if (ThEditor != nullptr && ThEditor->Report() != nullptr) Spis->addItems(SeeAllLines(*ThEditor));
}

void TSeeAllForm::BitBtnOkClick() {
  const int row = Spis->currentRow();
  const QListWidgetItem* item = Spis->currentItem();
  // Row -1 (no current line) and row 0 both leave the form open; row 1 is the first that picks. An
  // item can be current without being selected, hence the extra test.
  if (row <= 0 || item == nullptr || !item->isSelected() || ThEditor == nullptr || ThEditor->Report() == nullptr) {
    return;
  }
  const QString line = item->text();
  const qsizetype separator = line.indexOf(kNameSeparator);
  const QString name = separator >= 0 ? line.left(separator) : line;
  UserVibor = ThEditor->GetElementsOwner()->FindComponent(name);
  SetModalResult(vcl::mrOk);
}

}  // namespace tabulon::reports
