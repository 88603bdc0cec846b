// The shape editor: its controls, showing the preview shape's values and
// applying each control to the preview at once.
#include "reports/editor/forms/edit_shape_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "platform/db/value_text.h"
#include "platform/report/qr_printable.h"
#include "platform/rtl/number_text.h"
#include "platform/vcl/color_boxes.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

// Edits a shape through a live preview: the controls write to SeeImage as they change, and the
// caller copies the preview back if the dialog is accepted. The kind and rounding factor have
// handlers of their own, while mode, style, colour and width share ApplyPen. Data flows the other
// way in CheckButtons, which reads the preview into the controls with filling_ set so that the
// handlers do not write back. The controls do not follow the preview by themselves, so
// CheckButtons has to run after a shape is copied in.
constexpr QSize kClientSize(400, 260);
// A QSpinBox clamps to its range, so a pen of width 150 would be shown as 100.
constexpr int kMaxPenWidth = 100;
// Plus one for the separator this limits the text to 13 characters. The same 12 is written out by
// hand in the validator's pattern, so both have to change together.
constexpr int kRoundFactorPlaces = 12;

// The engine's shape kinds, in its order (the diagonals are not offered).
const QStringList kShapeNames = {QStringLiteral("Прямоугольник"),
                                 QStringLiteral("Круг"),
                                 QStringLiteral("Верт.Линия"),
                                 QStringLiteral("Гориз.Линия"),
                                 QStringLiteral("Линии Сверху и снизу"),
                                 QStringLiteral("Линии Справа и Слева"),
                                 QStringLiteral("Прямоуг. со скругл. концами")};
// The pen modes, in the framework's order.
const QStringList kPenModes = {
    QStringLiteral("Black"),       QStringLiteral("White"),      QStringLiteral("NOP"),
    QStringLiteral("NOT"),         QStringLiteral("Copy"),       QStringLiteral("NOTCopy"),
    QStringLiteral("MergePenNot"), QStringLiteral("MaskPenNot"), QStringLiteral("MergeNotPen"),
    QStringLiteral("MaskNomPen"),  QStringLiteral("Merge"),      QStringLiteral("NotMerge"),
    QStringLiteral("Mask"),        QStringLiteral("NotMask"),    QStringLiteral("XOR"),
    QStringLiteral("NotXOR")};
// The index is cast to TPenStyle in ApplyPen and back in CheckButtons, so the order must match
// that enumeration.
const QStringList kPenStyles = {QStringLiteral("Solid"),      QStringLiteral("Dash"),       QStringLiteral("Dot"),
                                QStringLiteral("DashDot"),    QStringLiteral("DashDotDot"), QStringLiteral("Clear"),
                                QStringLiteral("InsideFrame")};

}  // namespace

double RoundFactorFromText(const QString& text) { return db::ParseFloat(text).value_or(0); }

TEditShapeForm::TEditShapeForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TEditShapeForm"), kClientSize) {
  SetName(QStringLiteral("EditShapeForm"));
  setWindowTitle(QStringLiteral("Редактор фигуры"));
  CreateControls();
  // Qt selects the first item added to an empty list. The handler is already connected and
  // filling_ is false, so this also sets the preview to kind 0 before CheckButtons reads it.
  EditShapeType->addItems(kShapeNames);
  CheckButtons();
}

void TEditShapeForm::CreateControls() {
  // Created before the controls because their handlers write to it.
  SeeImage = new report::TQRShape(this);
  SeeImage->SetName(QStringLiteral("SeeImage"));
  SeeImage->SetParent(this);
  SeeImage->SetBounds(8, 8, 120, 120);

  viewer::NewLabel(this, nullptr, QStringLiteral("Тип:"), QRect(140, 10, 80, 18));
  // Left empty here; the constructor adds the names once the handlers are connected.
  EditShapeType = viewer::NewList(this, "EditShapeType", QRect(222, 8, 170, 22), {});
  viewer::NewLabel(this, nullptr, QStringLiteral("Режим:"), QRect(140, 38, 80, 18));
  EditMode = viewer::NewList(this, "EditMode", QRect(222, 36, 170, 22), kPenModes);
  viewer::NewLabel(this, nullptr, QStringLiteral("Стиль:"), QRect(140, 66, 80, 18));
  EditStyle = viewer::NewList(this, "EditStyle", QRect(222, 64, 170, 22), kPenStyles);
  viewer::NewLabel(this, nullptr, QStringLiteral("Цвет:"), QRect(140, 94, 80, 18));
  EditPenColor = new vcl::TColorBox(this);
  EditPenColor->setObjectName(QStringLiteral("EditPenColor"));
  EditPenColor->setGeometry(222, 92, 170, 22);
  EditPenColor->SetStyle(vcl::kDefaultColorBoxStyle | vcl::cbCustomColors);
  viewer::NewLabel(this, nullptr, QStringLiteral("Толщина:"), QRect(140, 122, 80, 18));
  EditWidth = new QSpinBox(this);
  EditWidth->setObjectName(QStringLiteral("EditWidth"));
  EditWidth->setGeometry(222, 120, 70, 22);
  EditWidth->setRange(0, kMaxPenWidth);
  viewer::NewLabel(this, nullptr, QStringLiteral("Фактор скругления\nуглов (для прямоуг.):"), QRect(140, 148, 150, 34));
  EditroundFactor = viewer::NewEdit(this, "EditroundFactor", QRect(292, 154, 100, 22));
  EditroundFactor->setMaxLength(kRoundFactorPlaces + 1);
  // Lets through digits with one point or comma and surrounding blanks, so a minus sign or letters
  // cannot be typed. Empty text passes too and counts as 0. The edit is the validator's parent and
  // frees it.
  EditroundFactor->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\s*[0-9]{0,12}([.,][0-9]{0,12})?\\s*")), EditroundFactor));

  NewBevel("Bevel1", QRect(0, 216, kClientSize.width(), 2));
  BitBtnOk =
      NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(222, 226, 80, 27), vcl::mrOk, ButtonRole::kDefault});
  BitBtnCancel = NewButton(
      {"BitBtnCancel", QStringLiteral("Отмена"), QRect(312, 226, 80, 27), vcl::mrCancel, ButtonRole::kCancel});

  connect(EditShapeType, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 means no selection, as for a diagonal, and leaves the preview's kind alone.
    if (!filling_ && index >= 0) SeeImage->SetShape(static_cast<report::TQRShapeType>(index));
  });
  connect(EditMode, &QComboBox::currentIndexChanged, this, [this] { ApplyPen(); });
  connect(EditStyle, &QComboBox::currentIndexChanged, this, [this] { ApplyPen(); });
  connect(EditPenColor, &QComboBox::currentIndexChanged, this, [this] { ApplyPen(); });
  connect(EditWidth, &QSpinBox::valueChanged, this, [this] { ApplyPen(); });
  connect(EditroundFactor, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!filling_) SeeImage->SetRoundFactor(RoundFactorFromText(text));
  });
}

void TEditShapeForm::ApplyPen() {
  if (filling_) return;
  // Starts from the current pen and overwrites it from the four pen controls, whichever of them
  // changed. A list with no selection is skipped, so that part of the pen keeps its value.
  report::TQRPen pen = SeeImage->Pen();
  if (EditMode->currentIndex() >= 0) pen.Mode = static_cast<report::TPenMode>(EditMode->currentIndex());
  if (EditStyle->currentIndex() >= 0) pen.Style = static_cast<report::TPenStyle>(EditStyle->currentIndex());
  if (EditPenColor->currentIndex() >= 0) pen.Color = EditPenColor->Selected();
  pen.Width = EditWidth->value();
  SeeImage->SetPen(pen);
}

void TEditShapeForm::CheckButtons() {
  // Without the flag the first setter would spoil the rest. With a preview pen of width 5 and the
  // box still at 1, setting the colour would run ApplyPen, which puts width 1 into the pen, and
  // the next line would then read 1 instead of 5.
  filling_ = true;
  const int shape = static_cast<int>(SeeImage->Shape());
  // A diagonal has no entry in the list: nothing is selected then.
  EditShapeType->setCurrentIndex(shape < EditShapeType->count() ? shape : -1);
  EditPenColor->SetSelected(SeeImage->Pen().Color);
  EditWidth->setValue(SeeImage->Pen().Width);
  EditStyle->setCurrentIndex(static_cast<int>(SeeImage->Pen().Style));
  EditMode->setCurrentIndex(static_cast<int>(SeeImage->Pen().Mode));
  // The edit cuts text longer than 13 characters. Since the handler is silenced, the preview keeps
  // its exact factor until the user types a new one.
  EditroundFactor->setText(vcl::ShortestFloatText(SeeImage->RoundFactor()));
  filling_ = false;
}

}  // namespace tabulon::reports
