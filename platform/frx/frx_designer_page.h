// The designer's page view: paints one page of a report model live at a
// zoom (white paper, margins, bands as titled strips in their order,
// objects as their texts, frames, lines, shapes and pictures, the selection
// marked) and reports the node a click lands on.
// Ownership: a child widget of the designer window; the designer model it
// draws must outlive it. GUI thread only.
#pragma once

#include <QWidget>

#include "platform/frx/frx_designer_model.h"

namespace tabulon::frx {

class TfrxDesignerPageView : public QWidget {
  Q_OBJECT

 public:
  explicit TfrxDesignerPageView(const TfrxDesignerModel& model, QWidget* parent = nullptr);

  // The page drawn; its selection mark. Both repaint.
  void SetPage(int page);
  [[nodiscard]] int Page() const { return page_; }
  void SetSelection(const TfrxDesignerItem& item);
  [[nodiscard]] const TfrxDesignerItem& Selection() const { return selection_; }
  // Screen pixels per design pixel (0.25 to 4).
  void SetZoom(double zoom);
  [[nodiscard]] double Zoom() const { return zoom_; }
  // Call after the model changed: resizes to the page and repaints.
  void ModelChanged();

  // Where a design point of the paper lies in the widget, and back.
  [[nodiscard]] QPointF ToWidget(QPointF design) const;
  [[nodiscard]] QPointF ToDesign(QPointF widget) const;

  [[nodiscard]] QSize sizeHint() const override;

 signals:
  // A click landed on `item` (a page, band or object).
  void ItemClicked(const tabulon::frx::TfrxDesignerItem& item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const TfrxDesignerModel& model_;
  int page_ = 0;
  TfrxDesignerItem selection_;
  double zoom_ = 1;
};

}  // namespace tabulon::frx
