// TInplaceEdit: the grid's in-place editor, a line edit laid over the
// current cell. Typed changes go to the grid (SetEditText); the keys that
// move between cells or end the edit (arrows up and down, page keys, Tab,
// Enter, Escape, Ctrl+Home, Ctrl+End, Ctrl+Delete) go to the grid's key
// handling. Owned by its grid (a child of the grid's viewport). GUI thread.
#pragma once

#include <QLineEdit>

namespace tabulon::vcl {

class TCustomGrid;

class TInplaceEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TInplaceEdit(TCustomGrid* grid);

  // Whether the grid has the editor up (it may still be out of view).
  bool Shown() const { return shown_; }
  void SetShown(bool shown);
  // Lays the editor over a cell's rectangle; hides it (still shown for the
  // grid) while the cell is out of view.
  void Place(const QRect& cell);
  // Sets the text without reporting it as typed.
  void LoadText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TCustomGrid* grid_;
  bool shown_ = false;
  bool loading_ = false;
};

}  // namespace tabulon::vcl
