// The in-place editor: typed text to the grid, navigation keys to the grid.
#include "platform/grids/inplace_edit.h"

#include <QKeyEvent>

#include "platform/grids/custom_grid.h"
#include "platform/vcl/exception_handler.h"

namespace tabulon::vcl {
namespace {

bool IsGridKey(const QKeyEvent& event) {
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete: return ctrl;
    default: return false;
  }
}

}  // namespace

TInplaceEdit::TInplaceEdit(TCustomGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
  setFrame(false);
  hide();
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (loading_) return;
    RunGuarded([&] { grid_->SetEditText(grid_->Col(), grid_->Row(), text); });
  });
}

void TInplaceEdit::SetShown(bool shown) {
  shown_ = shown;
  setVisible(shown);
}

void TInplaceEdit::Place(const QRect& cell) {
  if (cell.isEmpty()) {
    hide();
    return;
  }
  setGeometry(cell);
  show();
}

void TInplaceEdit::LoadText(const QString& text) {
  loading_ = true;
  setText(text);
  loading_ = false;
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  if (IsGridKey(*event)) {
    grid_->keyPressEvent(event);
    event->accept();  // handled by the grid: not again by its parents
    return;
  }
  // The editor's own keys come first (typing, and the editing shortcuts it
  // claims: copy, paste, undo, ...); other keys with Ctrl or Alt may be
  // shortcuts of the grid's popup menu.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QKeyEvent claim(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text());
    claim.ignore();
    QLineEdit::event(&claim);
    if (!claim.isAccepted() && grid_->FirePopupShortCut(*event)) {
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace tabulon::vcl
