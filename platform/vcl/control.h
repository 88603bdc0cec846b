// TCustomControl: a control of the framework on a Qt widget: a component
// (owner, name, class name) whose parent is a separate matter. The owner
// frees it; the parent shows it and clips it. Bounds are in the parent's
// coordinates; the control's own Enabled switch is kept apart from the
// widget's, so a disabled element can still be shown and picked in a
// designer. Subclasses paint through Paint.
//
// Ownership: the owner frees the control; a parent widget that goes first
// frees it too, and it then leaves its owner's list. GUI thread only.
#pragma once

#include <QRect>
#include <QWidget>

#include "platform/rtl/component.h"
#include "platform/vcl/colors.h"

class QPainter;

namespace tabulon::vcl {

class TCustomControl : public QWidget, public TComponent {
  Q_OBJECT

 public:
  // `class_name` is what ClassName gives. `parent` may be set later.
  TCustomControl(TComponent* owner, const QString& class_name, QWidget* parent = nullptr);
  ~TCustomControl() override;

  [[nodiscard]] QString ClassName() const override { return class_name_; }
  void SetName(const QString& name) override;
  QObject* AsObject() override { return this; }

  // The parent control; setting one reparents the widget and shows it when
  // the control is visible. Null detaches it.
  [[nodiscard]] QWidget* Parent() const { return parentWidget(); }
  virtual void SetParent(QWidget* parent);

  // Bounds in the parent's coordinates. Subclasses may map them to the
  // widget's geometry (a zoomed report does) by overriding ApplyBounds.
  [[nodiscard]] int Left() const { return bounds_.left(); }
  [[nodiscard]] int Top() const { return bounds_.top(); }
  [[nodiscard]] int Width() const { return bounds_.width(); }
  [[nodiscard]] int Height() const { return bounds_.height(); }
  [[nodiscard]] const QRect& BoundsRect() const { return bounds_; }
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  // Negative sizes become 0.
  virtual void SetBounds(int left, int top, int width, int height);

  [[nodiscard]] bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  [[nodiscard]] TColor Color() const { return color_; }
  virtual void SetColor(TColor color);

  // Puts the control first or last among its parent's children.
  void BringToFront();
  void SendToBack();

 protected:
  // Maps the bounds to the widget's geometry; the default uses them as
  // they are.
  virtual void ApplyBounds();
  // Paints the control; the default fills it with its colour.
  virtual void Paint(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;

 private:
  QString class_name_;
  QRect bounds_;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
};

}  // namespace tabulon::vcl
