// The frame shared by the message box and the confirmation box: a
// stay-on-top dialog with only a close box, font Tahoma 11 px (the system
// sans font where Tahoma is missing), a top panel, left and right panels,
// a frameless scroll box holding the centred text label, and a bottom
// panel for the buttons. It is activated when shown and brought to the
// front every second while visible. Widgets are owned by the dialog.
// GUI thread only.
#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;
class QTimer;

namespace tabulon::services {

class TDialogFrame : public QDialog {
  Q_OBJECT

 public:
  struct Panels {
    int top_height;
    int left_width;
    int right_width;
    int bottom_height;
    QSize min_text;  // the text label is at least this big
  };
  TDialogFrame(const Panels& panels, QWidget* parent = nullptr);

  QLabel* TextLabel() const { return text_; }
  QWidget* PanelLeft() const { return left_; }
  QWidget* PanelBottom() const { return bottom_; }
  QScrollArea* ScrollBox() const { return scroll_; }

 protected:
  // The client size for the current text: see dialog_geometry.h.
  void FitToText(int min_width);
  void SetBottomHeight(int height);
  // Places the buttons after every resize.
  virtual void LayoutBottom() {}
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BringToFront();

  Panels panels_;
  QWidget* top_;
  QWidget* left_;
  QWidget* right_;
  QWidget* bottom_;
  QScrollArea* scroll_;
  QLabel* text_;
  QTimer* front_timer_;
};

// The box font: Tahoma of 11 pixels, or the system sans font.
QFont DialogFont();
// The screen of the main form's monitor (the primary screen without one).
QRect MainFormScreenGeometry();

}  // namespace tabulon::services
