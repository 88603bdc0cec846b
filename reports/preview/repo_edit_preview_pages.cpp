// TRepoEditPreview: page selection and the thumbnail column's rows, keys
// and the mouse wheel, and the thumbnails' geometry and drawing.
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>

#include "platform/report/qr_preview.h"
#include "reports/preview/auto_repeat.h"
#include "reports/preview/repo_edit_preview.h"
#include "reports/preview/thumb_grid.h"
#include "reports/preview/thumbnail_geometry.h"

namespace tabulon::reports {

// ---- Pages.

void TRepoEditPreview::SelectPage(int page) {
  // FocusCell can report the new selection back through ThumbnailSelected. The flag makes that
  // call return at once, so the page is not set a second time.
  selecting_ = true;
  qr_preview_->SetPageNumber(page);
  UpdateInfo();
  // Thumbnail rows count from 0 and pages from 1. There may be fewer rows than pages: with 3 rows,
  // page 5 is still shown but the grid's selection stays where it was.
  if (page >= 1 && page <= qr_preview_->PageCount() && page <= thumb_rows_) thumb_grid_->FocusCell(0, page - 1);
  selecting_ = false;
}

void TRepoEditPreview::SetThumbRows(int rows) {
  // Stored before the grid is resized, so drawing or selection calls made during the resize
  // already see the new count. A negative count becomes 0.
  thumb_rows_ = std::max(0, rows);
  // The grid keeps one row at least; a row past the pages stays blank.
  thumb_grid_->SetRowCount(thumb_rows_);
  thumb_grid_->viewport()->update();
}

void TRepoEditPreview::ThumbnailSelected(int row) {
  // A row at or past thumb_rows_ is the blank one the grid keeps when there are no pages, and
  // selecting it changes nothing.
  if (selecting_ || row >= thumb_rows_) return;
  qr_preview_->SetPageNumber(row + 1);
  UpdateInfo();
}

void TRepoEditPreview::EditPageNumChanged() {
  // The comparison ends the circle: when the box is merely set to the page already shown, no new
  // selection starts.
  if (up_down_page_num_->value() != qr_preview_->PageNumber()) SelectPage(up_down_page_num_->value());
}

// ---- Keys and wheel.

void TRepoEditPreview::KeyUp() {
  // Scrolls first and turns the page only from the very top. With a step of 20, a view at 30 goes
  // to 10, then to 0, and the next press opens the previous page.
  QScrollBar* bar = qr_preview_->verticalScrollBar();
  const int step = bar->singleStep();
  if (bar->value() > 0) {
    bar->setValue(std::max(0, bar->value() - step));
  } else if (qr_preview_->PageNumber() < 2) {
    bar->setValue(0);
  } else {
    SelectPage(qr_preview_->PageNumber() - 1);
    // The maximum is read after the page change, so a changed scroll range counts. The view lands
    // one step above the bottom, so reading upwards continues from the end of the previous page.
    bar->setValue(std::max(0, bar->maximum() - step));
  }
}

void TRepoEditPreview::KeyDown() {
  QScrollBar* bar = qr_preview_->verticalScrollBar();
  const int step = bar->singleStep();
  // With a maximum of 100 and a step of 20, a view at 70 moves to 90; the next press would reach
  // 110 and turns the page instead. A page that fits the view has maximum 0 and turns at once.
  if (bar->value() + step < bar->maximum()) {
    bar->setValue(bar->value() + step);
  } else if (qr_preview_->PageNumber() < qr_preview_->PageCount()) {
    // On the last page there is none to turn to: the view stays where it is.
    SelectPage(qr_preview_->PageNumber() + 1);
  }
}

// Shared by keyPressEvent and eventFilter, so the keys work the same whether the window or a
// watched control has the focus. True means the key is used up and must not be passed on.
bool TRepoEditPreview::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  // Page keys go through the buttons' click handler, which ignores errors.
  switch (key) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_PageUp: RepeatButtonClick(ctrl ? kFirst : kPrevious); return true;
    case Qt::Key_PageDown: RepeatButtonClick(ctrl ? kLast : kNext); return true;
    case Qt::Key_End: RepeatButtonClick(kLast); return true;
    case Qt::Key_Home: RepeatButtonClick(kFirst); return true;
    case Qt::Key_Up: KeyUp(); return true;
    case Qt::Key_Down: KeyDown(); return true;
    default: return false;
  }
}

void TRepoEditPreview::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  vcl::TForm::keyPressEvent(event);
}

void TRepoEditPreview::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = qr_preview_->verticalScrollBar();
  const int delta = event->angleDelta().y();
  // Only the sign of the delta counts, not its size: with a single step of 20 each event moves the
  // view by 40. The scroll bar clamps the value, and this path never turns a page.
  if (delta != 0) bar->setValue(bar->value() + (delta > 0 ? -2 : 2) * bar->singleStep());
  event->accept();
}

bool TRepoEditPreview::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Returning true keeps the key from the watched control, so Home goes to the first page
      // instead of moving a text cursor.
      if (HandleKey(key->key(), key->modifiers())) return true;
      break;
    }
    case QEvent::Wheel:
      // Over the page view the wheel acts as the arrow keys and can turn pages. The event is
      // consumed, otherwise the view would scroll a second time by itself.
      if (watched == qr_preview_->viewport()) {
        // Turned away from the user: the Up key; towards: the Down key.
        if (static_cast<QWheelEvent*>(event)->angleDelta().y() > 0) {
          KeyUp();
        } else {
          KeyDown();
        }
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      // A disabled button still passes its presses through this filter;
      // it must not start repeating.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->property("repeat_id").isValid() &&
          static_cast<QWidget*>(watched)->isEnabled()) {
        repeat_->MouseDown(watched->property("repeat_id").toInt());
      }
      // The press is passed on, so the button still sinks and emits its own click.
      break;
    case QEvent::MouseButtonRelease:
      // Unlike the press, the release does not ask whether the button is enabled: a button
      // disabled while it was repeating must still stop.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->property("repeat_id").isValid()) {
        repeat_->MouseUp();
      }
      break;
    default: break;
  }
  return vcl::TForm::eventFilter(watched, event);
}

// ---- Thumbnails.

void TRepoEditPreview::UpdateThumbGeometry() {
  TThumbPaper paper;
  if (!printer_.isNull()) {
    paper.WidthMM = printer_->PaperMM().width();
    paper.LengthMM = printer_->PaperMM().height();
    paper.Orientation = printer_->Orientation();
  }
  font_height_ = QFontMetrics(thumb_grid_->font()).height();
  const int grid_width = thumb_grid_->width();
  // The result is kept in fields because DrawThumbnail uses it for each cell. Call this again
  // whenever the grid's width or the paper changes, or the pictures keep the old proportions.
  const TThumbGeometry g = ThumbGeometry(grid_width, paper, font_height_);
  draw_width_ = g.DrawWidth;
  draw_height_ = g.DrawHeight;
  left_margin_ = g.LeftMargin;
  top_margin_ = g.TopMargin;
  // A grid 100 wide gets a column of 96, and one of 3 still gets 1. The sizes are set only when
  // they differ, which avoids needless layout work in the grid.
  if (thumb_grid_->ColWidths(0) != std::max(1, grid_width - 4))
    thumb_grid_->SetColWidths(0, std::max(1, grid_width - 4));
  if (thumb_grid_->DefaultRowHeight() != draw_height_) thumb_grid_->SetDefaultRowHeight(draw_height_);
}

void TRepoEditPreview::DrawThumbnail(QPainter& canvas, int row, const QRect& rect) {
  const int grid_width = thumb_grid_->width();
  // The grid's width decides what a cell shows: nothing, the page number alone, or the picture.
  const TThumbContent content = ThumbContent(grid_width);
  if (content == TThumbContent::kNothing || row >= thumb_rows_) return;
  const bool selected = row == thumb_grid_->Row();
  canvas.fillRect(rect, selected ? palette().highlight() : palette().window());
  if (content == TThumbContent::kNumber) {
    canvas.setPen(selected ? palette().highlightedText().color() : palette().windowText().color());
    canvas.drawText(rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(row + 1));
    return;
  }
  // The initialisers follow the order of TThumbGeometry's members, so reordering that struct would
  // mix up sizes and margins here.
  const TThumbGeometry g{draw_width_, draw_height_, left_margin_, top_margin_};
  const QRect picture = ThumbPictureRect(rect, g);
  if (picture.width() < 1 || picture.height() < 1) return;
  // White paper is painted first, so a page without an image still appears as a blank sheet.
  canvas.fillRect(picture, Qt::white);
  const QImage image = qr_preview_->PageThumbnail(row + 1, picture.size());
  if (!image.isNull()) canvas.drawImage(picture, image);
  canvas.setPen(Qt::black);
  canvas.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle's outline one pixel wider and taller than its size. For a
  // picture 50 wide the rectangle is 49, and the frame ends exactly on the picture's edge.
  canvas.drawRect(picture.adjusted(0, 0, -1, -1));
  // The shadow: two pixels on the right and at the bottom.
  canvas.fillRect(QRect(picture.right() + 1, picture.top() + 2, 2, picture.height()), Qt::darkGray);
  // QRect's right() and bottom() are the last pixels inside, hence the + 1. For a picture at left
  // 10 and 50 wide, this strip covers columns 12 to 61 and meets the right-hand strip at 60 and
  // 61.
  canvas.fillRect(QRect(picture.left() + 2, picture.bottom() + 1, picture.width(), 2), Qt::darkGray);
}

}  // namespace tabulon::reports
