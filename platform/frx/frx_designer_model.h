// The designer's editing logic, apart from its window: nodes of a report
// model (pages, bands, objects), unique names, adding and deleting, the
// property rows of a node and setting them from text, and the page's
// design layout (bands stacked as titled strips) with hit testing.
// Ownership: TfrxDesignerModel edits a report model it references; the
// model must outlive it. Not tied to a thread; one thread at a time.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

#include "platform/frx/frx_model.h"

namespace tabulon::frx {

class TfrxDesigner;

// A node of the report: a page (Band and Object -1), a band of a page
// (Object -1) or an object of a band. All -1 is no node.
struct TfrxDesignerItem {
  int Page = -1;
  int Band = -1;
  int Object = -1;
  bool operator==(const TfrxDesignerItem&) const = default;
  [[nodiscard]] bool IsPage() const { return Page >= 0 && Band < 0; }
  [[nodiscard]] bool IsBand() const { return Page >= 0 && Band >= 0 && Object < 0; }
  [[nodiscard]] bool IsObject() const { return Page >= 0 && Band >= 0 && Object >= 0; }
};

// What new pages and memos take: the designer settings' default font,
// paper size and orientation.
struct TfrxDesignerDefaults {
  TfrxFont Font;
  int PaperSize = 9;
  bool Landscape = false;
};
// The defaults of `designer`; built-in ones (Arial 10 pt, A4, portrait)
// when it is null.
[[nodiscard]] TfrxDesignerDefaults DesignerDefaults(const TfrxDesigner* designer);

// One row of the property table: the property's name and its value as
// text.
struct TfrxPropertyRow {
  QString Name;
  QString Value;
  bool operator==(const TfrxPropertyRow&) const = default;
};

// Design pixels per millimetre (96 per inch).
inline constexpr double kDesignPixelsPerMM = 96.0 / 25.4;
// Height of a band's title strip, drawn above the band's own area.
inline constexpr double kBandTitleHeight = 16;
// Space between one band and the next band's title.
inline constexpr double kBandGap = 4;

// The name of a band kind without its class prefix ("MasterData").
[[nodiscard]] QString BandKindName(TfrxBandKind kind);
// The name of an object kind without its class prefix and suffix ("Memo").
[[nodiscard]] QString ObjectKindName(TfrxObjectKind kind);

class TfrxDesignerModel {
 public:
  explicit TfrxDesignerModel(TfrxReportModel& model, const TfrxDesignerDefaults& defaults = {});

  [[nodiscard]] TfrxReportModel& Model() const { return model_; }
  [[nodiscard]] const TfrxDesignerDefaults& Defaults() const { return defaults_; }
  // Whether `item` names a node the model has.
  [[nodiscard]] bool IsValid(const TfrxDesignerItem& item) const;
  // The node's name; empty for an invalid node.
  [[nodiscard]] QString NameOf(const TfrxDesignerItem& item) const;
  // The first name `prefix` + 1, 2, ... that no page, band or object of
  // the report has (letter case ignored).
  [[nodiscard]] QString UniqueName(const QString& prefix) const;

  // ---- Edits; each returns the new node (invalid when refused).
  // A page of the default paper and orientation, at the end.
  [[nodiscard]] TfrxDesignerItem AddPage();
  // A band of `kind` on the page, placed after the bands that come before
  // its kind in a report (titles and headers first, footers and the
  // summary last).
  [[nodiscard]] TfrxDesignerItem AddBand(int page, TfrxBandKind kind);
  // An object of `kind` on the band `item` (or the band of the object
  // `item`), at the first free spot; the band grows to hold it. Memos
  // take the default font.
  [[nodiscard]] TfrxDesignerItem AddObject(const TfrxDesignerItem& item, TfrxObjectKind kind);
  // Deletes a node (a band with its objects); a report's only page stays.
  // On success `*next` is the node to select then: the band of a deleted
  // object, the page of a deleted band, the page before a deleted page.
  [[nodiscard]] bool Delete(const TfrxDesignerItem& item, TfrxDesignerItem* next);

  // ---- Properties.
  [[nodiscard]] std::vector<TfrxPropertyRow> Properties(const TfrxDesignerItem& item) const;
  // Sets a property from text; false (nothing changed) for an unknown
  // property or a value it refuses: a number that is none or out of range,
  // a name that is empty, no identifier or another node's.
  [[nodiscard]] bool SetProperty(const TfrxDesignerItem& item, const QString& name, const QString& value);

  // ---- Layout in design pixels, the paper's top left corner at 0,0.
  // The paper with the orientation applied, at least as tall as its bands.
  [[nodiscard]] QSizeF PaperSize(int page) const;
  // The page area: the paper less the margins.
  [[nodiscard]] QRectF PageArea(int page) const;
  // A band's title strip and its area (objects are placed in the area).
  [[nodiscard]] QRectF BandTitleRect(int page, int band) const;
  [[nodiscard]] QRectF BandRect(int page, int band) const;
  // An object's rectangle on the paper.
  [[nodiscard]] QRectF ObjectRect(int page, int band, int object) const;
  // The topmost node under `point`: an object, else a band (its title or
  // area), else the page; invalid outside the paper.
  [[nodiscard]] TfrxDesignerItem ItemAt(int page, QPointF point) const;

 private:
  [[nodiscard]] bool NameTaken(const QString& name, const TfrxDesignerItem& except) const;
  // Sets each band's Top (where its title strip starts) from the stacking
  // of the bands above it.
  void Restack(int page);

  TfrxReportModel& model_;
  TfrxDesignerDefaults defaults_;
};

}  // namespace tabulon::frx
