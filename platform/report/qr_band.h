// Bands of a banded report: TQRCustomBand (type, font, frame, colour, the
// page and column breaks, align to bottom, child band), the plain TQRBand,
// TQRChildBand (printed right after its parent band), TQRGroup (a group
// header whose expression starts a new group when its value changes, with
// its footer band) and TQRSubDetail (its own dataset, printed for each
// record of its master). Bands are parented to the report; their printable
// elements are their child widgets, printed in child order. Owned by a
// form or the report. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_expr.h"
#include "platform/report/qr_types.h"
#include "platform/vcl/control.h"
#include "platform/vcl/font.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::report {

class TQuickRep;
class TQRPrintable;

class TQRCustomBand : public vcl::TCustomControl {
  Q_OBJECT

 public:
  TQRCustomBand(vcl::TComponent* owner, const QString& class_name, TQRBandType type);
  ~TQRCustomBand() override;

  // The report the band belongs to: the one set, else its parent when that
  // is a report.
  [[nodiscard]] TQuickRep* ParentReport() const;
  void SetParentReport(TQuickRep* report);

  [[nodiscard]] TQRBandType BandType() const { return band_type_; }
  virtual void SetBandType(TQRBandType type);
  [[nodiscard]] const vcl::TFont& Font() const { return font_; }
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] const TQRFrame& Frame() const { return frame_; }
  void SetFrame(const TQRFrame& frame);
  [[nodiscard]] TBrushStyle BrushStyle() const { return brush_style_; }
  void SetBrushStyle(TBrushStyle style);
  // Printed at the bottom of the page's free area.
  [[nodiscard]] bool AlignToBottom() const { return align_to_bottom_; }
  void SetAlignToBottom(bool on) { align_to_bottom_ = on; }
  [[nodiscard]] bool ForceNewColumn() const { return force_new_column_; }
  void SetForceNewColumn(bool on) { force_new_column_ = on; }
  [[nodiscard]] bool ForceNewPage() const { return force_new_page_; }
  void SetForceNewPage(bool on) { force_new_page_ = on; }

  // The child band printed right after this one; null when none.
  [[nodiscard]] TQRCustomBand* ChildBand() const { return child_band_; }
  void SetChildBand(TQRCustomBand* child);

  // The printable elements on the band, in child (painting) order.
  [[nodiscard]] std::vector<TQRPrintable*> Printables() const;
  // Maps the band's and its elements' bounds to their widgets again at the
  // report's current Zoom.
  void ApplyZoom();
  // Moving the band to a report maps its elements at that report's Zoom.
  void SetParent(QWidget* parent) override;

  // Called before the band prints; setting `print_band` false skips it.
  std::function<void(TQRCustomBand& band, bool& print_band)> BeforePrint;
  std::function<void(TQRCustomBand& band, bool printed)> AfterPrint;

 protected:
  void Paint(QPainter& painter) override;
  // The widget's geometry is the bounds times the report's Zoom / 100.
  void ApplyBounds() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  TQuickRep* report_ = nullptr;
  TQRBandType band_type_;
  vcl::TFont font_;
  TQRFrame frame_;
  TBrushStyle brush_style_ = TBrushStyle::bsSolid;
  bool align_to_bottom_ = false;
  bool force_new_column_ = false;
  bool force_new_page_ = false;
  TQRCustomBand* child_band_ = nullptr;
};

class TQRBand : public TQRCustomBand {
  Q_OBJECT

 public:
  explicit TQRBand(vcl::TComponent* owner);
};

class TQRChildBand : public TQRCustomBand {
  Q_OBJECT

 public:
  explicit TQRChildBand(vcl::TComponent* owner);
  // The band after which this one prints.
  [[nodiscard]] TQRCustomBand* ParentBand() const { return parent_band_; }
  void SetParentBand(TQRCustomBand* band);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  TQRCustomBand* parent_band_ = nullptr;
};

class TQRSubDetail;

// A group header: a new group starts when Expression's value changes from
// one detail record to the next; the footer band prints at the end of each
// group. Master is the sub-detail whose records it groups, or null for the
// report's dataset.
class TQRGroup : public TQRCustomBand {
  Q_OBJECT

 public:
  explicit TQRGroup(vcl::TComponent* owner);

  [[nodiscard]] const QString& Expression() const { return expression_; }
  void SetExpression(const QString& expression) { expression_ = expression; }
  [[nodiscard]] TQRCustomBand* FooterBand() const { return footer_band_; }
  void SetFooterBand(TQRCustomBand* band);
  [[nodiscard]] TQRSubDetail* Master() const { return master_; }
  void SetMaster(TQRSubDetail* master);

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  QString expression_;
  TQRCustomBand* footer_band_ = nullptr;
  TQRSubDetail* master_ = nullptr;
};

// Prints once per record of its own dataset after each detail record of
// its master (the report's dataset, or another sub-detail's).
class TQRSubDetail : public TQRCustomBand {
  Q_OBJECT

 public:
  explicit TQRSubDetail(vcl::TComponent* owner);
  ~TQRSubDetail() override;

  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  // Null: the report's dataset is the master.
  [[nodiscard]] TQRSubDetail* Master() const { return master_; }
  void SetMaster(TQRSubDetail* master);
  [[nodiscard]] TQRCustomBand* HeaderBand() const { return header_band_; }
  void SetHeaderBand(TQRCustomBand* band);
  [[nodiscard]] TQRCustomBand* FooterBand() const { return footer_band_; }
  void SetFooterBand(TQRCustomBand* band);
  // Print the header and footer even when the dataset has no record.
  [[nodiscard]] bool PrintIfEmpty() const { return print_if_empty_; }
  void SetPrintIfEmpty(bool on) { print_if_empty_ = on; }

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* data_set_ = nullptr;
  TQRSubDetail* master_ = nullptr;
  TQRCustomBand* header_band_ = nullptr;
  TQRCustomBand* footer_band_ = nullptr;
  bool print_if_empty_ = false;
};

}  // namespace tabulon::report
