// The second engine's preview window: a non-modal form over the banded
// engine's page view with a tool bar (first, previous, next and last page,
// zoom to fit and to width, print, close). It shows the prepared pages of
// its report and frees itself when closed.
// Ownership: the window belongs to the application (no owner) and deletes
// itself on close; it refers to its report, which must outlive it (the
// report closes it when destroyed). GUI thread only.
#pragma once

#include <QPointer>

#include "platform/vcl/form.h"

class QLabel;

namespace tabulon::report {
class TQRPreview;
}

namespace tabulon::frx {

class TfrxReport;

class TfrxPreviewForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TfrxPreviewForm(TfrxReport& report);
  ~TfrxPreviewForm() override;

  [[nodiscard]] report::TQRPreview* Preview() const { return preview_; }
  [[nodiscard]] TfrxReport& Report() const { return report_; }

  // The tool bar's actions, as its buttons run them.
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  void ZoomToFit();
  void ZoomToWidth();
  void PrintPages();

 private:
  void UpdatePageLabel();

  TfrxReport& report_;
  report::TQRPreview* preview_ = nullptr;
  QLabel* page_label_ = nullptr;
};

}  // namespace tabulon::frx
