// The designer's page layout (see frx_designer_model.h): the paper and its
// page area, band title strips and areas stacked in their order, object
// rectangles, hit testing, and the bands' Top kept in step.
#include "platform/frx/frx_designer_model.h"

#include <algorithm>

namespace tabulon::frx {

// Works out where a page's parts lie in the designer, in design pixels from the paper's top left
// corner, afresh from the model at each call. PageArea takes the margins off the paper,
// BandTitleRect stacks the bands inside it, BandRect hangs a band's area under its title, and
// ObjectRect shifts an object into that area; ItemAt goes the other way, from a point to a node.
// PaperSize lengthens the paper when the stack runs past it, while PageArea keeps the nominal
// height. Restack copies the stacked positions into the bands and has to follow a change to their
// order or heights.
QSizeF TfrxDesignerModel::PaperSize(int page_index) const {
  if (!IsValid({page_index, -1, -1})) return {};
  const TfrxPage& page = model_.Pages[page_index];
  QSizeF size(page.PaperWidth * kDesignPixelsPerMM, page.PaperHeight * kDesignPixelsPerMM);
  if (page.Landscape) size.transpose();
  if (!page.Bands.empty()) {
    const QRectF last = BandRect(page_index, static_cast<int>(page.Bands.size()) - 1);
    size.setHeight(std::max(size.height(), last.bottom() + page.BottomMargin * kDesignPixelsPerMM));
  }
  return size;
}

QRectF TfrxDesignerModel::PageArea(int page_index) const {
  if (!IsValid({page_index, -1, -1})) return {};
  const TfrxPage& page = model_.Pages[page_index];
  // Computed here and not through PaperSize, which needs BandRect and thereby this area: that
  // would recurse without end.
  QSizeF paper(page.PaperWidth * kDesignPixelsPerMM, page.PaperHeight * kDesignPixelsPerMM);
  if (page.Landscape) paper.transpose();
  const double left = page.LeftMargin * kDesignPixelsPerMM;
  const double top = page.TopMargin * kDesignPixelsPerMM;
  // Margins wider than the paper leave an area of zero width, not a negative one.
  const double width = std::max(paper.width() - left - page.RightMargin * kDesignPixelsPerMM, 0.0);
  const double height = std::max(paper.height() - top - page.BottomMargin * kDesignPixelsPerMM, 0.0);
  return {left, top, width, height};
}

QRectF TfrxDesignerModel::BandTitleRect(int page_index, int band_index) const {
  if (!IsValid({page_index, band_index, -1}) || band_index < 0) return {};
  const QRectF area = PageArea(page_index);
  const auto& bands = model_.Pages[page_index].Bands;
  double y = area.top();
  // With bands 40 and 60 high, the third title starts 100 pixels plus two title strips and two
  // gaps below the area's top.
  for (int b = 0; b < band_index; ++b) y += kBandTitleHeight + bands[b].Height + kBandGap;
  return {area.left(), y, area.width(), kBandTitleHeight};
}

QRectF TfrxDesignerModel::BandRect(int page_index, int band_index) const {
  const QRectF title = BandTitleRect(page_index, band_index);
  if (title.isNull()) return {};
  return {title.left(), title.bottom(), title.width(), model_.Pages[page_index].Bands[band_index].Height};
}

QRectF TfrxDesignerModel::ObjectRect(int page_index, int band_index, int object_index) const {
  if (!IsValid({page_index, band_index, object_index}) || band_index < 0 || object_index < 0) return {};
  const QRectF band = BandRect(page_index, band_index);
  return model_.Pages[page_index].Bands[band_index].Objects[object_index].Bounds.translated(band.topLeft());
}

// Objects of all bands are tried before the bands themselves, since an object may stick out over a
// neighbouring band. A point off the paper gives the empty item, one beside the bands the page.
TfrxDesignerItem TfrxDesignerModel::ItemAt(int page_index, QPointF point) const {
  if (!IsValid({page_index, -1, -1})) return {};
  const QSizeF paper = PaperSize(page_index);
  if (!QRectF(QPointF(0, 0), paper).contains(point)) return {};
  const auto& bands = model_.Pages[page_index].Bands;
  for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
    const auto& objects = bands[b].Objects;
    // The last object is drawn on top, so it is found first; a line is
    // hit within a few pixels.
    for (int o = static_cast<int>(objects.size()) - 1; o >= 0; --o) {
      // A horizontal line of 100 by 0 thus becomes a target of 106 by 6.
      if (ObjectRect(page_index, b, o).adjusted(-3, -3, 3, 3).contains(point)) return {page_index, b, o};
    }
  }
  for (int b = 0; b < static_cast<int>(bands.size()); ++b) {
    if (BandTitleRect(page_index, b).united(BandRect(page_index, b)).contains(point)) return {page_index, b, -1};
  }
  return {page_index, -1, -1};
}

// Top is the top of the title strip measured from the page area, so the first band has 0. The page
// index must be valid; it is not checked here.
void TfrxDesignerModel::Restack(int page_index) {
  const QRectF area = PageArea(page_index);
  auto& bands = model_.Pages[page_index].Bands;
  for (int b = 0; b < static_cast<int>(bands.size()); ++b)
    bands[b].Top = BandTitleRect(page_index, b).top() - area.top();
}

}  // namespace tabulon::frx
