// The barcode element's editor "Редактор штрих-кодов": its controls, showing
// the preview element's properties and setting each option on the preview
// as its control changes; copying properties between two elements.
#include "reports/designer/forms/edit_barcode_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cmath>

#include "platform/db/value_text.h"
#include "platform/rtl/number_text.h"
#include "platform/vcl/application.h"
#include "platform/vcl/color_boxes.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/forms/expression_builder.h"
#include "services/gui/modal_responder.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

using barcode::TStBarCodeType;
using barcode::TStCode128CodeSubset;

// Builds a modal editor around a live barcode element that serves both as preview and as the store
// of the edited values. Control changes go through signal handlers straight into that element, and
// CheckButtons carries its properties the other way, into the controls. The shared flag filling_
// separates the two directions: while it is set, the handlers write nothing back.
// CopyBarcodeProperties moves the same set of properties between any two elements, and
// BarcodeMeasureFromText decides which typed measures count.
constexpr QSize kClientSize(548, 376);

// The symbologies in their order (index = type).
const QStringList kTypeNames = {QStringLiteral("UPC_A"),  QStringLiteral("UPC_E"),           QStringLiteral("EAN_8"),
                                QStringLiteral("EAN_13"), QStringLiteral("Interleaved2of5"), QStringLiteral("Codabar"),
                                QStringLiteral("Code11"), QStringLiteral("Code39"),          QStringLiteral("Code93"),
                                QStringLiteral("Code128")};

// An edit taking a positive decimal with "." or "," as the mark.
QLineEdit* NewMeasureEdit(QWidget* parent, const char* name, const QRect& bounds, const QString& text) {
  QLineEdit* edit = viewer::NewEdit(parent, name, bounds);
  edit->setMaxLength(16);
  // The pattern allows seven digits, a mark and six decimals, 14 characters in all, which leaves
  // two of the 16 for spaces. It also lets through an empty text, a lone mark and zero, so the
  // handlers still have to check the value with BarcodeMeasureFromText. The edit is the
  // validator's parent and frees it.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*[0-9]{0,7}([.,][0-9]{0,6})?\\s*")), edit));
  edit->setText(text);
  return edit;
}

vcl::TColorBox* NewColorBox(QWidget* parent, const char* name, const QRect& bounds) {
  auto* box = new vcl::TColorBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(bounds);
  box->SetStyle(vcl::kDefaultColorBoxStyle | vcl::cbCustomColors);
  return box;
}

}  // namespace

// Copies content, symbology, colours, font and options, but not the name, parent or bounds, so the
// target keeps its place. A property added to the editor has to be added here as well, or it is
// lost in the copy.
void CopyBarcodeProperties(const TREBarcode& from, TREBarcode& to) {
  to.SetValue(from.Value());
  to.SetSupplementalValue(from.SupplementalValue());
  to.SetBarCodeType(from.BarCodeType());
  to.SetCode128Subset(from.Code128Subset());
  to.SetColor(from.Color());
  to.SetBarColor(from.BarColor());
  to.SetFont(from.Font());
  to.SetBarToSpaceRatio(from.BarToSpaceRatio());
  to.SetBarWidth(from.BarWidth());
  to.SetAddCheckChar(from.AddCheckChar());
  to.SetShowCode(from.ShowCode());
  to.SetShowGuardChars(from.ShowGuardChars());
  to.SetTallGuardbars(from.TallGuardbars());
  to.SetBearerBars(from.BearerBars());
  // Leading zeros switch the check format on: copied first, so the source's
  // own check format is what stays.
  to.SetNullsBefore(from.NullsBefore());
  to.SetCheckFormat(from.CheckFormat());
}

std::optional<double> BarcodeMeasureFromText(const QString& text) {
  const std::optional<double> value = db::ParseFloat(text);
  // Zero, negative, infinite and NaN values count as no measure, just like text that does not
  // parse: "0" gives nullopt, "2.5" gives 2.5. Callers can therefore pass on a present value
  // without checking its range.
  if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
  return value;
}

TEditBarCodeForm::TEditBarCodeForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TEditBarCodeForm"), kClientSize) {
  SetName(QStringLiteral("EditBarCodeForm"));
  setWindowTitle(QStringLiteral("Редактор штрих-кодов"));
  // The order matters: ConnectControls needs the controls to exist, and CheckButtons comes last to
  // replace their initial texts, such as "1" and "12", with the preview's real values.
  CreateControls();
  ConnectControls();
  CheckButtons();
}

void TEditBarCodeForm::CreateControls() {
  // The form owns the preview. It must exist before CheckButtons runs and before a handler fires,
  // since both dereference it unchecked.
  EditBarcode = new TREBarcode(this);
  EditBarcode->SetName(QStringLiteral("EditBarcode"));
  EditBarcode->SetParent(this);
  EditBarcode->SetBounds(8, 8, 240, 112);

  viewer::NewLabel(this, "Label1", QStringLiteral("Значение:"), QRect(260, 8, 250, 16));
  EditValue = viewer::NewEdit(this, "EditValue", QRect(260, 26, 250, 22));
  ButtonValue = NewButton({"ButtonValue", QStringLiteral("..."), QRect(514, 26, 26, 22)});
  viewer::NewLabel(this, "Label2", QStringLiteral("Дополнительный код:"), QRect(260, 54, 250, 16));
  EditSupplementalvalue = viewer::NewEdit(this, "EditSupplementalvalue", QRect(260, 72, 250, 22));
  ButtonSupplementalvalue = NewButton({"ButtonSupplementalvalue", QStringLiteral("..."), QRect(514, 72, 26, 22)});

  viewer::NewLabel(this, "Label3", QStringLiteral("Тип кодировки :"), QRect(260, 104, 110, 16));
  // The list index is cast to and from TStBarCodeType, so kTypeNames must keep the order of that
  // enum.
  EditType = viewer::NewList(this, "EditType", QRect(372, 100, 168, 22), kTypeNames);
  // Both radio buttons have the form as parent, which makes Qt treat them as one exclusive group.
  // Another radio button placed directly on the form would join it.
  ButtonA = new QRadioButton(QStringLiteral("Вариант кода (Code 128)     A"), this);
  ButtonA->setObjectName(QStringLiteral("ButtonA"));
  ButtonA->setGeometry(260, 130, 224, 20);
  ButtonB = new QRadioButton(QStringLiteral("B"), this);
  ButtonB->setObjectName(QStringLiteral("ButtonB"));
  ButtonB->setGeometry(492, 130, 48, 20);

  EditColor = NewColorBox(this, "EditColor", QRect(8, 130, 150, 22));
  EditColor->setToolTip(QStringLiteral("Цвет фона"));
  ButtonFont = NewButton({"ButtonFont", QStringLiteral("Шрифт..."), QRect(166, 129, 82, 24)});
  viewer::NewLabel(this, "Label4", QStringLiteral("Цвет штрих-кода:"), QRect(8, 160, 150, 16));
  EditBarColor = NewColorBox(this, "EditBarColor", QRect(8, 178, 150, 22));
  viewer::NewLabel(this, "Label5", QStringLiteral("Коэффициент заполнения:"), QRect(8, 214, 164, 16));
  EditSpaceRatio = NewMeasureEdit(this, "EditSpaceRatio", QRect(176, 211, 72, 22), QStringLiteral("1"));
  viewer::NewLabel(this, "Label6", QStringLiteral("Ширина штрихкода:"), QRect(8, 242, 164, 16));
  EditWidth = NewMeasureEdit(this, "EditWidth", QRect(176, 239, 72, 22), QStringLiteral("12"));

  CreateOptionBoxes();

  NewBevel("Bevel1", QRect(0, 330, kClientSize.width(), 2));
  // Only this button and the cancel button are given a modal result; the others act through their
  // clicked handlers.
  BitBtnOk =
      NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(370, 340, 80, 27), vcl::mrOk, ButtonRole::kDefault});
  BitBtnCancel = NewButton(
      {"BitBtnCancel", QStringLiteral("Отмена"), QRect(460, 340, 80, 27), vcl::mrCancel, ButtonRole::kCancel});
}

void TEditBarCodeForm::CreateOptionBoxes() {
  struct Box {
    // Address of the form's member pointer, so that the loop below can store the new box in it.
    QCheckBox** field;
    const char* name;
    QString text;
  };
  const Box boxes[] = {
      {&CheckAddCheckChar, "CheckAddCheckChar", QStringLiteral("Добавлять символьные метки    ")},
      {&CheckNullBefore, "CheckNullBefore", QStringLiteral("Недостающие нули - спереди")},
      {&CheckShowCode, "CheckShowCode", QStringLiteral("Выводить символы цифрового кода")},
      {&CheckShowGuardChars, "CheckShowGuardChars", QStringLiteral("Выводить символы защиты")},
      {&CheckTallGuardBars, "CheckTallGuardBars", QStringLiteral("Выделять зоны защиты")},
      {&CheckBearerBars, "CheckBearerBars", QStringLiteral("Выводить ограничительные линии")},
      {&CheckFormat, "CheckFormat", QStringLiteral("Контролировать формат")},
  };
  // Rows are 23 apart: seven boxes start at 160 to 298 and the last ends at 317, above the bevel
  // at 330. One more row would start at 321 and run across it.
  int top = 160;
  for (const Box& box : boxes) {
    *box.field = viewer::NewCheckBox(this, box.name, box.text, QRect(260, top, 280, 19));
    top += 23;
  }
}

void TEditBarCodeForm::ConnectControls() {
  // Each control sets its option on the preview, unless CheckButtons is
  // filling the controls from it.
  // Each box sets the option of its name.
  using Setter = void (*)(TREBarcode & code, bool on);
  // Pairs a box with a plain function pointer. The lambdas in the table capture nothing, which is
  // what allows the conversion.
  struct Toggle {
    QCheckBox* box;
    Setter set;
  };
  const Toggle toggles[] = {
      {CheckAddCheckChar, [](TREBarcode& code, bool on) { code.SetAddCheckChar(on); }},
      {CheckShowCode, [](TREBarcode& code, bool on) { code.SetShowCode(on); }},
      {CheckShowGuardChars, [](TREBarcode& code, bool on) { code.SetShowGuardChars(on); }},
      {CheckTallGuardBars, [](TREBarcode& code, bool on) { code.SetTallGuardbars(on); }},
      {CheckBearerBars, [](TREBarcode& code, bool on) { code.SetBearerBars(on); }},
      {CheckFormat, [](TREBarcode& code, bool on) { code.SetCheckFormat(on); }},
  };
  for (const Toggle& toggle : toggles) {
    // The setter is copied into the lambda because the toggles array is gone by the time a signal
    // arrives.
    connect(toggle.box, &QCheckBox::toggled, this, [this, set = toggle.set](bool on) {
      if (!filling_) set(*EditBarcode, on);
    });
  }
  // Kept out of the table because this setter can change a second option, whose box then has to
  // follow.
  connect(CheckNullBefore, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    EditBarcode->SetNullsBefore(on);
    // Leading zeros may have switched the check format on.
    filling_ = true;
    // Done under filling_, so that ticking the box to match the element does not call
    // SetCheckFormat again.
    CheckFormat->setChecked(EditBarcode->CheckFormat());
    filling_ = false;
  });

  connect(EditValue, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!filling_) EditBarcode->SetValue(text);
  });
  connect(EditSupplementalvalue, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!filling_) EditBarcode->SetSupplementalValue(text);
  });
  // The builder's result is put into the edit, whose textChanged handler then updates the preview;
  // the button needs no write of its own.
  connect(ButtonValue, &QPushButton::clicked, this, [this] { EditExpression(*EditValue); });
  connect(ButtonSupplementalvalue, &QPushButton::clicked, this, [this] { EditExpression(*EditSupplementalvalue); });

  connect(EditType, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt reports index -1 when nothing is selected, which is no valid type.
    if (!filling_ && index >= 0) EditBarcode->SetBarCodeType(static_cast<TStBarCodeType>(index));
  });
  connect(ButtonA, &QRadioButton::toggled, this, [this](bool on) {
    // Switching from one button to the other fires toggled on both; only the one turned on may set
    // the subset.
    if (!filling_ && on) EditBarcode->SetCode128Subset(TStCode128CodeSubset::csCodeA);
  });
  connect(ButtonB, &QRadioButton::toggled, this, [this](bool on) {
    if (!filling_ && on) EditBarcode->SetCode128Subset(TStCode128CodeSubset::csCodeB);
  });

  connect(EditColor, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) EditBarcode->SetColor(EditColor->Selected());
  });
  connect(EditBarColor, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) EditBarcode->SetBarColor(EditBarColor->Selected());
  });
  connect(ButtonFont, &QPushButton::clicked, this, [this] { ChooseFont(); });

  // Text that is no positive number (being typed, or emptied) leaves the
  // element's value as it is.
  connect(EditSpaceRatio, &QLineEdit::textChanged, this, [this](const QString& text) {
    // While "0.5" is typed, "0" is not positive and leaves the preview alone; the full text then
    // sets 0.5.
    const std::optional<double> ratio = BarcodeMeasureFromText(text);
    if (!filling_ && ratio) EditBarcode->SetBarToSpaceRatio(*ratio);
  });
  connect(EditWidth, &QLineEdit::textChanged, this, [this](const QString& text) {
    const std::optional<double> width = BarcodeMeasureFromText(text);
    if (!filling_ && width) EditBarcode->SetBarWidth(*width);
  });
}

void TEditBarCodeForm::EditExpression(QLineEdit& edit) {
  // The builder works on a copy, so the edit and the preview stay unchanged unless it returns
  // true.
  QString expression = edit.text();
  const TExpressionBuilderOptions options{QStringLiteral("Введите выражение"), DataForm, Environment, vcl::MainForm()};
  if (ExecuteExpressionBuilder(expression, options)) edit.setText(expression);
}

void TEditBarCodeForm::ChooseFont() {
  QFontDialog dialog(this);
  dialog.setObjectName(QStringLiteral("FontDialog"));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setCurrentFont(EditBarcode->Font().font);
  if (services::ExecModal(dialog) != QDialog::Accepted) return;
  // Starts from the element's current font and replaces only the QFont inside, so whatever else
  // TFont holds is kept.
  vcl::TFont font = EditBarcode->Font();
  font.font = dialog.selectedFont();
  EditBarcode->SetFont(font);
}

// Fills all the controls from the preview. It has to run again whenever the preview's properties
// are set from outside the controls, or the form shows old values.
void TEditBarCodeForm::CheckButtons() {
  // Without the flag, filling would alter the element halfway through: ticking CheckNullBefore
  // would call SetNullsBefore, which can switch the check format on before CheckFormat is read
  // below.
  filling_ = true;
  const TREBarcode& element = *EditBarcode;
  EditValue->setText(element.Value());
  EditSupplementalvalue->setText(element.SupplementalValue());
  EditType->setCurrentIndex(static_cast<int>(element.BarCodeType()));
  // Subset C has no button: neither is checked then.
  ButtonA->setAutoExclusive(false);
  // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false), so
  // with exclusivity on, a former A or B would stay checked for subset C.
  ButtonB->setAutoExclusive(false);
  ButtonA->setChecked(element.Code128Subset() == TStCode128CodeSubset::csCodeA);
  ButtonB->setChecked(element.Code128Subset() == TStCode128CodeSubset::csCodeB);
  // Exclusivity returns only after both states are set, so that the user's clicks again switch
  // between A and B.
  ButtonA->setAutoExclusive(true);
  ButtonB->setAutoExclusive(true);
  EditColor->SetSelected(element.Color());
  EditBarColor->SetSelected(element.BarColor());
  EditSpaceRatio->setText(vcl::ShortestFloatText(element.BarToSpaceRatio()));
  EditWidth->setText(vcl::ShortestFloatText(element.BarWidth()));
  CheckAddCheckChar->setChecked(element.AddCheckChar());
  CheckNullBefore->setChecked(element.NullsBefore());
  CheckShowCode->setChecked(element.ShowCode());
  CheckShowGuardChars->setChecked(element.ShowGuardChars());
  CheckTallGuardBars->setChecked(element.TallGuardbars());
  CheckBearerBars->setChecked(element.BearerBars());
  CheckFormat->setChecked(element.CheckFormat());
  // Cleared last; from here on, changes in the controls reach the preview again.
  filling_ = false;
}

}  // namespace tabulon::reports
