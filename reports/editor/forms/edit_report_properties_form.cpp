// The report properties editor: its controls, showing the report's
// values, the output bin and duplex acting at once, and storing the rest.
#include "reports/editor/forms/edit_report_properties_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "platform/report/qr_page_setup.h"
#include "platform/report/quick_rep.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/message_form.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

// Builds a modal dialog over one report's page layout, paper and print options and writes the
// edits back. FormShow fills the controls at each show and keeps the rounded numbers in shown_;
// BitBtnOkClick runs StoreValues, which compares against them to tell edits from untouched values.
// The output bin and duplex bypass that path: their handlers write to the printer settings on
// change, so cancelling does not restore them. The filling_ flag silences those handlers while
// FormShow sets values. ThRepEdit must be set before showing, because CheckReport stops both
// filling and storing without an editor and its report.
constexpr QSize kClientSize(470, 360);
// Upper limit of the margin, column spacing and paper size boxes, counted in whatever unit the
// report uses.
constexpr int kMaxMeasure = 100000;
constexpr int kMaxColumns = 1000000;

// The engine's paper sizes, in its order.
const QStringList kPaperSizes = {
    QStringLiteral("По умолчанию"), QStringLiteral("Letter"),    QStringLiteral("Letter Small"),
    QStringLiteral("Tabloid"),      QStringLiteral("Ledger"),    QStringLiteral("Legal"),
    QStringLiteral("Statement"),    QStringLiteral("Executive"), QStringLiteral("A3"),
    QStringLiteral("A4"),           QStringLiteral("A4Small"),   QStringLiteral("A5"),
    QStringLiteral("B4"),           QStringLiteral("B5"),        QStringLiteral("Folio"),
    QStringLiteral("Quatro"),       QStringLiteral("qr10x14"),   QStringLiteral("qr11x17"),
    QStringLiteral("Note"),         QStringLiteral("Env9"),      QStringLiteral("Env10"),
    QStringLiteral("Env11"),        QStringLiteral("Env12"),     QStringLiteral("Env14"),
    QStringLiteral("CSheet"),       QStringLiteral("DSheet"),    QStringLiteral("ESheet"),
    QStringLiteral("Вручную")};
// The list position is cast straight to TPrinterOrientation and back, so the order here has to
// match that enumeration.
const QStringList kOrientations = {QStringLiteral("Портрет"), QStringLiteral("Ландшафт")};
// Positions are cast to TQRUnit in StoreValues and from it in FormShow; reordering the names would
// silently store a different unit.
const QStringList kUnits = {QStringLiteral("Миллиметры"), QStringLiteral("Дюймы"), QStringLiteral("Пикселы"),
                            QStringLiteral("Символы"), QStringLiteral("Native")};
// The engine's paper bins, in its order.
const QStringList kOutputBins = {
    QStringLiteral("First"),       QStringLiteral("Upper"),       QStringLiteral("Lower"),
    QStringLiteral("Middle"),      QStringLiteral("manual"),      QStringLiteral("Envelope"),
    QStringLiteral("Envmanual"),   QStringLiteral("AUTO"),        QStringLiteral("Tractor"),
    QStringLiteral("SmallFormat"), QStringLiteral("LargeFormat"), QStringLiteral("LargeCapacity"),
    QStringLiteral("Cassete"),     QStringLiteral("Last")};

// Halves round away from zero: 12.7 gives 13, 2.5 gives 3 and 0.4 gives 0.
int Rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TEditReportPropertiesForm::TEditReportPropertiesForm(vcl::TComponent* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TEditReportPropertiesForm"), kClientSize) {
  SetName(QStringLiteral("EditReportPropertiesForm"));
  setWindowTitle(QStringLiteral("Редактор свойств отчета"));
  CreateControls();
}

// Runs once, from the constructor, before the caller has set ThRepEdit. The signals are connected
// last, after the lists have their items, and the handlers look up their target only when they
// fire.
void TEditReportPropertiesForm::CreateControls() {
  // Margins and columns on the left, paper and printer on the right, the
  // options below.
  viewer::NewLabel(this, nullptr, QStringLiteral("Сверху"), QRect(8, 10, 110, 18));
  EditTop = viewer::NewSpin(this, "EditTop", QRect(120, 8, 80, 22), 0, kMaxMeasure);
  viewer::NewLabel(this, nullptr, QStringLiteral("Слева"), QRect(8, 38, 110, 18));
  EditLeft = viewer::NewSpin(this, "EditLeft", QRect(120, 36, 80, 22), 0, kMaxMeasure);
  viewer::NewLabel(this, nullptr, QStringLiteral("Справа"), QRect(8, 66, 110, 18));
  EditRight = viewer::NewSpin(this, "EditRight", QRect(120, 64, 80, 22), 0, kMaxMeasure);
  viewer::NewLabel(this, nullptr, QStringLiteral("Снизу"), QRect(8, 94, 110, 18));
  EditBottom = viewer::NewSpin(this, "EditBottom", QRect(120, 92, 80, 22), 0, kMaxMeasure);
  viewer::NewLabel(this, nullptr, QStringLiteral("Кол-во колонок"), QRect(8, 122, 110, 18));
  // The range starts at 1, so a report cannot be given zero columns here.
  EditColumns = viewer::NewSpin(this, "EditColumns", QRect(120, 120, 80, 22), 1, kMaxColumns);
  viewer::NewLabel(this, nullptr, QStringLiteral("Расстояние м/у колонками"), QRect(8, 144, 190, 18));
  EditColumnSpace = viewer::NewSpin(this, "EditColumnSpace", QRect(120, 164, 80, 22), 0, kMaxMeasure);

  viewer::NewLabel(this, nullptr, QStringLiteral("Тип листа:"), QRect(220, 10, 240, 18));
  EditPaperSize = viewer::NewList(this, "EditPaperSize", QRect(220, 28, 240, 22), kPaperSizes);
  viewer::NewLabel(this, nullptr, QStringLiteral("Длина"), QRect(220, 60, 60, 18));
  EditLength = viewer::NewSpin(this, "EditLength", QRect(280, 58, 70, 22), 0, kMaxMeasure);
  viewer::NewLabel(this, nullptr, QStringLiteral("Ширина"), QRect(360, 60, 50, 18));
  EditWidth = viewer::NewSpin(this, "EditWidth", QRect(410, 58, 50, 22), 0, kMaxMeasure);
  EditOrientation = viewer::NewList(this, "EditOrientation", QRect(220, 90, 240, 22), kOrientations);
  viewer::NewLabel(this, nullptr, QStringLiteral("Размерность:"), QRect(220, 120, 240, 18));
  EditUnits = viewer::NewList(this, "EditUnits", QRect(220, 138, 240, 22), kUnits);
  EditOutputBin = viewer::NewList(this, "EditOutputBin", QRect(220, 170, 240, 22), kOutputBins);

  EditRuler = viewer::NewCheckBox(this, "EditRuler", QStringLiteral("Показать сетку"), QRect(8, 204, 200, 20));
  EditPrintIfEmpty =
      viewer::NewCheckBox(this, "EditPrintIfEmpty", QStringLiteral("Печатать, если пуст"), QRect(8, 228, 200, 20));
  EditFirstPageHeader = viewer::NewCheckBox(this, "EditFirstPageHeader", QStringLiteral("Верхний колонтитул на 1 стр."),
                                            QRect(220, 204, 240, 20));
  EditLastPageFooter = viewer::NewCheckBox(this, "EditLastPageFooter",
                                           QStringLiteral("Нижн. колонтитул на посл.стран."), QRect(220, 228, 240, 20));
  EditDuplex = viewer::NewCheckBox(this, "EditDuplex", QStringLiteral("Двусторонняя печать (обе стороны листа)"),
                                   QRect(8, 256, 452, 20));

  NewBevel("Bevel1", QRect(0, 314, kClientSize.width(), 2));
  // Carries no modal result because the click may leave the dialog open; BitBtnDefaultClick
  // decides.
  BitBtnDefault = NewButton(
      {"BitBtnDefault", QStringLiteral("По умолчанию"), QRect(8, 324, 110, 27), vcl::mrNone, ButtonRole::kPlain});
  // Has no modal result of its own either: BitBtnOkClick sets mrOk itself and then stores the
  // values.
  BitBtnOk =
      NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(272, 324, 90, 27), vcl::mrNone, ButtonRole::kDefault});
  BitBtnCancel = NewButton(
      {"BitBtnCancel", QStringLiteral("Отмена"), QRect(370, 324, 90, 27), vcl::mrCancel, ButtonRole::kCancel});

  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(BitBtnDefault, &QPushButton::clicked, this, [this] { BitBtnDefaultClick(); });
  // The output bin and duplex act on the printer settings at once.
  connect(EditOutputBin, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt reports -1 when a list loses its selection; cast to TQRBin that would be no valid bin.
    if (filling_ || index < 0) return;
    // The settings are looked up at each change, since the caller fills the fields after
    // construction. With neither an override nor a report the choice is dropped without a message.
    if (report::TQRPrinterSettings* settings = PrinterSettings(); settings != nullptr) {
      settings->OutputBin = static_cast<report::TQRBin>(index);
    }
  });
  connect(EditDuplex, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    if (report::TQRPrinterSettings* settings = PrinterSettings(); settings != nullptr) settings->Duplex = on;
  });
}

// Tests the editor before its report, because the second test goes through the first pointer.
// Shows one message at most. A true result also guarantees that Page() and PrinterSettings() are
// not null, which FormShow and StoreValues rely on when they dereference them.
bool TEditReportPropertiesForm::CheckReport() {
  if (ThRepEdit == nullptr) {
    services::ShowErrorMessage(QString::fromUtf8(kNoRepoEditMessage), QString());
    return false;
  }
  if (ThRepEdit->Report() == nullptr) {
    services::ShowErrorMessage(QString::fromUtf8(kNoReportMessage), QString());
    return false;
  }
  return true;
}

// The caller's ThPage wins over the report's own page. The result is null only when ThPage is
// unset and there is no editor or no report.
report::TQRPageSetup* TEditReportPropertiesForm::Page() const {
  if (ThPage != nullptr) return ThPage;
  return ThRepEdit != nullptr && ThRepEdit->Report() != nullptr ? &ThRepEdit->Report()->Page() : nullptr;
}

// Same fallback as Page(). The output bin and duplex handlers test the result for null themselves,
// as they run without CheckReport.
report::TQRPrinterSettings* TEditReportPropertiesForm::PrinterSettings() const {
  if (ThPrinterSettings != nullptr) return ThPrinterSettings;
  return ThRepEdit != nullptr && ThRepEdit->Report() != nullptr ? &ThRepEdit->Report()->PrinterSettings() : nullptr;
}

// Refilling here rather than in the constructor lets the caller set the fields first, and a form
// shown again picks up the report's current values.
void TEditReportPropertiesForm::showEvent(QShowEvent* event) {
  viewer::TModalDialogForm::showEvent(event);
  FormShow();
}

// Without a report the controls stay as they were and the dialog remains open.
void TEditReportPropertiesForm::FormShow() {
  if (!CheckReport()) return;
  report::TQuickRep& report = *ThRepEdit->Report();
  const report::TQRPageSetup& page = *Page();
  const report::TQRPrinterSettings& settings = *PrinterSettings();
  setWindowTitle(QStringLiteral("Редактор свойств: (") + report.Name() + QStringLiteral(")"));

  // Qt signals a change made by code just like one made by the user. Without the flag, setting the
  // bin and duplex controls below would write back to the printer settings.
  filling_ = true;
  // Kept for StoreValues. A top margin of 12.7 is shown as 13 and remembered as 13; if the box
  // still reads 13 on accepting, the page keeps 12.7, and if it reads 14, the page gets 14.
  shown_ = {.top = Rounded(page.TopMargin()),
            .left = Rounded(page.LeftMargin()),
            .right = Rounded(page.RightMargin()),
            .bottom = Rounded(page.BottomMargin()),
            .column_space = Rounded(page.ColumnSpace()),
            .length = Rounded(page.Length()),
            .width = Rounded(page.Width())};
  EditTop->setValue(shown_.top);
  EditLeft->setValue(shown_.left);
  EditRight->setValue(shown_.right);
  EditBottom->setValue(shown_.bottom);
  EditColumns->setValue(page.Columns());
  EditColumnSpace->setValue(shown_.column_space);
  // The enumeration value serves as the list index, which holds only while kPaperSizes follows the
  // order of TQRPaperSize.
  EditPaperSize->setCurrentIndex(static_cast<int>(page.PaperSize()));
  EditLength->setValue(shown_.length);
  EditWidth->setValue(shown_.width);
  EditRuler->setChecked(page.Ruler());
  EditOrientation->setCurrentIndex(static_cast<int>(page.Orientation()));
  EditUnits->setCurrentIndex(static_cast<int>(report.Units()));
  EditPrintIfEmpty->setChecked(report.PrintIfEmpty());
  EditFirstPageHeader->setChecked(report.Options().FirstPageHeader);
  EditLastPageFooter->setChecked(report.Options().LastPageFooter);
  EditOutputBin->setCurrentIndex(static_cast<int>(settings.OutputBin));
  EditDuplex->setChecked(settings.Duplex);
  filling_ = false;
}

// The result is set before the check, so it is mrOk even when the report is missing; in that case
// nothing is stored and OnStored is not called.
void TEditReportPropertiesForm::BitBtnOkClick() {
  SetModalResult(vcl::mrOk);
  if (!CheckReport()) return;
  StoreValues();
  if (OnStored) OnStored();
}

// Numbers are stored only where the control no longer shows the rounded
// value it was given, so an untouched margin of 0.4 inch is not cut to 0.
// The margins are stored before the units, in the units they were shown
// in.
void TEditReportPropertiesForm::StoreValues() {
  report::TQuickRep& report = *ThRepEdit->Report();
  report::TQRPageSetup& page = *Page();
  report.SetPrintIfEmpty(EditPrintIfEmpty->isChecked());
  report.Options().FirstPageHeader = EditFirstPageHeader->isChecked();
  report.Options().LastPageFooter = EditLastPageFooter->isChecked();
  if (EditTop->value() != shown_.top) page.SetTopMargin(EditTop->value());
  if (EditLeft->value() != shown_.left) page.SetLeftMargin(EditLeft->value());
  if (EditRight->value() != shown_.right) page.SetRightMargin(EditRight->value());
  if (EditBottom->value() != shown_.bottom) page.SetBottomMargin(EditBottom->value());
  // Columns are written without a comparison: FormShow does not round them, so there is no
  // fraction to lose.
  page.SetColumns(EditColumns->value());
  if (EditColumnSpace->value() != shown_.column_space) page.SetColumnSpace(EditColumnSpace->value());
  // A list with no selection has index -1, which becomes 0, the first entry. Orientation and units
  // below are treated the same way.
  const auto paper = static_cast<report::TQRPaperSize>(std::max(0, EditPaperSize->currentIndex()));
  page.SetPaperSize(paper);
  const bool custom = paper == report::TQRPaperSize::Custom;
  // A custom sheet is defined by its two numbers, so both are written even if untouched. For a
  // named size they are written only when edited, after the size itself is set.
  if (custom || EditLength->value() != shown_.length) page.SetLength(EditLength->value());
  if (custom || EditWidth->value() != shown_.width) page.SetWidth(EditWidth->value());
  page.SetRuler(EditRuler->isChecked());
  page.SetOrientation(static_cast<report::TPrinterOrientation>(std::max(0, EditOrientation->currentIndex())));
  const auto units = static_cast<report::TQRUnit>(std::max(0, EditUnits->currentIndex()));
  // Compares addresses to see whose page was edited. The report's own page changes units through
  // the report; a page supplied in ThPage changes alone and leaves the report's units as they are.
  if (&page == &report.Page()) {
    report.SetUnits(units);
  } else {
    page.SetUnits(units);
  }
}

void TEditReportPropertiesForm::BitBtnDefaultClick() {
  // Closing with mrCancel skips StoreValues, so the values still in the controls are not written
  // over the cleared variant. When OnDefault returns false the dialog stays open and its controls
  // are not refilled.
  if (OnDefault && OnDefault()) SetModalResult(vcl::mrCancel);
}

}  // namespace tabulon::reports
