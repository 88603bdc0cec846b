// TControlBar: the framework's control bar, a panel whose bands (its child
// controls) stand where they are placed, with no layout of their own. With
// AutoDrag the left mouse button drags a band inside the bar; AutoDock is
// kept as a flag for the code that docks controls dropped on the bar. The
// band layout is kept by the control-bar helpers.
// Ownership: the bar owns its bands as Qt children; it is a component of
// its owner (usually a form). GUI thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/rtl/component.h"

namespace tabulon::vcl {

class TControlBar : public QWidget, public TComponent {
  Q_OBJECT

 public:
  TControlBar(TComponent* owner, QWidget* parent);
  ~TControlBar() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TControlBar"); }
  void SetName(const QString& name) override;
  QObject* AsObject() override { return this; }

  [[nodiscard]] bool AutoDock() const { return auto_dock_; }
  void SetAutoDock(bool on) { auto_dock_ = on; }
  [[nodiscard]] bool AutoDrag() const { return auto_drag_; }
  void SetAutoDrag(bool on) { auto_drag_ = on; }

  // The bands: the bar's child controls in child order.
  [[nodiscard]] std::vector<QWidget*> Bands() const;

 protected:
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool auto_dock_ = true;
  bool auto_drag_ = true;
  QPointer<QWidget> drag_band_;  // the band under a left-button drag
  QPoint drag_start_;            // the mouse's screen point at the press
  QPoint drag_origin_;           // the band's position at the press
};

}  // namespace tabulon::vcl
