// The preview window of the second engine (see frx_preview_form.h).
#include "platform/frx/frx_preview_form.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/frx/frx_report.h"
#include "platform/report/qr_preview.h"
#include "platform/report/qr_printer.h"

namespace tabulon::frx {

// The constructor wires the tool bar's actions to the public methods below. Those change the view
// first and then call UpdatePageLabel, so the form keeps no page number of its own and the label
// reads the view each time.
TfrxPreviewForm::TfrxPreviewForm(TfrxReport& report)
    : vcl::TForm(nullptr, QStringLiteral("TfrxPreviewForm")), report_(report) {
  setWindowTitle(report.Model().Title.isEmpty() ? QStringLiteral("Предварительный просмотр") : report.Model().Title);
  CloseAction = vcl::TCloseAction::caFree;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("PreviewToolBar"));
  bar->addAction(QStringLiteral("Первая"), this, &TfrxPreviewForm::FirstPage)->setObjectName(QStringLiteral("First"));
  bar->addAction(QStringLiteral("Предыдущая"), this, &TfrxPreviewForm::PriorPage)
      ->setObjectName(QStringLiteral("Prior"));
  page_label_ = new QLabel(bar);
  bar->addWidget(page_label_);
  bar->addAction(QStringLiteral("Следующая"), this, &TfrxPreviewForm::NextPage)->setObjectName(QStringLiteral("Next"));
  bar->addAction(QStringLiteral("Последняя"), this, &TfrxPreviewForm::LastPage)->setObjectName(QStringLiteral("Last"));
  bar->addSeparator();
  bar->addAction(QStringLiteral("Страница целиком"), this, &TfrxPreviewForm::ZoomToFit)
      ->setObjectName(QStringLiteral("ZoomToFit"));
  bar->addAction(QStringLiteral("По ширине"), this, &TfrxPreviewForm::ZoomToWidth)
      ->setObjectName(QStringLiteral("ZoomToWidth"));
  bar->addSeparator();
  bar->addAction(QStringLiteral("Печать"), this, &TfrxPreviewForm::PrintPages)->setObjectName(QStringLiteral("Print"));
  bar->addAction(QStringLiteral("Закрыть"), this, &QWidget::close)->setObjectName(QStringLiteral("Close"));
  layout->addWidget(bar);
  preview_ = new report::TQRPreview(this);
  layout->addWidget(preview_, 1);
  // PreparedPages creates an empty printer object when there is none yet, so the view gets an
  // object even before a first run.
  preview_->SetQRPrinter(report.PreparedPages());
  preview_->ZoomToWidth();
  // The page count can change while the window is open, so the view's signals refresh the label as
  // well as the buttons.
  connect(preview_, &report::TQRPreview::PageAvailable, this, &TfrxPreviewForm::UpdatePageLabel);
  connect(preview_, &report::TQRPreview::Finished, this, &TfrxPreviewForm::UpdatePageLabel);
  // Both page_label_ and preview_ must be set by now: the method uses them without a null check.
  UpdatePageLabel();
  resize(800, 600);
}

TfrxPreviewForm::~TfrxPreviewForm() = default;

void TfrxPreviewForm::FirstPage() {
  preview_->SetPageNumber(1);
  UpdatePageLabel();
}

void TfrxPreviewForm::PriorPage() {
  // On page 1 this asks for max(1, 0), which is page 1 again.
  preview_->SetPageNumber(std::max(1, preview_->PageNumber() - 1));
  UpdatePageLabel();
}

void TfrxPreviewForm::NextPage() {
  preview_->SetPageNumber(preview_->PageNumber() + 1);
  UpdatePageLabel();
}

void TfrxPreviewForm::LastPage() {
  preview_->SetPageNumber(preview_->PageCount());
  UpdatePageLabel();
}

void TfrxPreviewForm::ZoomToFit() { preview_->ZoomToFit(); }
void TfrxPreviewForm::ZoomToWidth() { preview_->ZoomToWidth(); }

// The result can be dropped because Guarded has already handled the error; under simReRaise the
// exception passes through here.
void TfrxPreviewForm::PrintPages() { (void)report_.Print(); }

void TfrxPreviewForm::UpdatePageLabel() {
  // Page 2 of 5 reads " 2 / 5 ".
  page_label_->setText(QStringLiteral(" %1 / %2 ").arg(preview_->PageNumber()).arg(preview_->PageCount()));
}

}  // namespace tabulon::frx
