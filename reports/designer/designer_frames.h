// The designer's frames: the move or size frame of a selected element
// (TSelectedFrame), the rubber band (TSelectedRegionFrame) and the
// transparent overlay above the report that paints both from their state.
// Painting a frame twice erases it: each Paint toggles whether the overlay
// shows it. Coordinates are the report widget's pixels.
// Ownership: a frame is owned by its element, the rubber band by the
// editor, the overlay by the report widget (its parent). Frames tell the
// overlay when they go. GUI thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <unordered_map>

#include "platform/rtl/component.h"
#include "reports/designer/repo_designer.h"

namespace tabulon::vcl {
class TCustomControl;
}

namespace tabulon::reports {

class TDesignerOverlay;

class TSelectedFrame : public vcl::TComponent {
 public:
  TSelectedFrame(vcl::TCustomControl* element, TDesignerOverlay* overlay, TFrameStyle style);
  ~TSelectedFrame() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TSelectedFrame"); }

  TFrameStyle FrameStyle;
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  void RESET(int ALeft, int ATop, int AWidth, int AHeight);
  void Move(int ALeft, int AUp);
  void Size(int ALeft, int AUp, int ARight, int ADown);
  // Draws the frame, or erases it when it is drawn.
  void Paint();
  [[nodiscard]] bool Drawn() const { return drawn_; }
  [[nodiscard]] vcl::TCustomControl* Element() const { return element_; }

 private:
  vcl::TCustomControl* element_;
  QPointer<TDesignerOverlay> overlay_;
  bool drawn_ = false;
};

class TSelectedRegionFrame : public vcl::TComponent {
 public:
  TSelectedRegionFrame(vcl::TComponent* owner, TDesignerOverlay* overlay);
  ~TSelectedRegionFrame() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TSelectedRegionFrame"); }

  int FirstX = 0;
  int FirstY = 0;
  int LastX = 0;
  int LastY = 0;

  // The normalised rectangle: from the smaller to the larger of each pair.
  [[nodiscard]] QRect BoundsRect() const;
  // Draws the focus rectangle, or erases it when it is drawn.
  void Paint();
  [[nodiscard]] bool Drawn() const { return drawn_; }

 private:
  QPointer<TDesignerOverlay> overlay_;
  bool drawn_ = false;
};

// The transparent, mouse-transparent widget over the whole report that
// shows the drawn frames and rubber band.
class TDesignerOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit TDesignerOverlay(QWidget* report);

  // The frame of `element`; null when it has none.
  [[nodiscard]] TSelectedFrame* FrameOf(const vcl::TCustomControl* element) const;
  [[nodiscard]] const TSelectedRegionFrame* Region() const { return region_; }

  // Frames and the rubber band report in and out, and ask for a repaint
  // of the area they covered or cover now.
  void AddFrame(TSelectedFrame* frame);
  void RemoveFrame(TSelectedFrame* frame);
  void SetRegion(TSelectedRegionFrame* region) { region_ = region; }
  void Changed(const QRect& area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unordered_map<const vcl::TCustomControl*, TSelectedFrame*> frames_;
  TSelectedRegionFrame* region_ = nullptr;
};

}  // namespace tabulon::reports
