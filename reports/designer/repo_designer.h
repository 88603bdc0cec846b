// TRepoDesigner: the run-time report designer of one report editor. It
// turns the editor's host form into a designer (tool bar area and menu of
// the tool window, status bar, hooked bands and elements), keeps the
// selection with its handles and frames, places, deletes and switches
// elements, and runs the designer's loop until the form closes.
// Ownership: a component owned by its editor (TRepoDesigner::Of makes it on
// first use); the tool window, the popup menu and the status bar it makes
// are the editor's, handles and markers their element's. Element pointers
// in the selection stay valid while the elements live: an element that is
// freed leaves the selection. GUI thread only.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/vcl/control.h"
#include "platform/vcl/menus.h"

class QLabel;
class QMouseEvent;
class QStatusBar;

namespace tabulon::vcl {
class TCustomControl;
class TForm;
class TMenuItem;
class TPopupMenu;
}  // namespace tabulon::vcl

namespace tabulon::report {
class TQuickRep;
}

namespace tabulon::reports {

class TRepoEdit;
class TRepoDesigner;
class TQREditPanelForm;
class TEditReportPropertiesForm;
class TSelectedRegionFrame;
class TDesignerOverlay;
class TRectLabel;

enum class TFrameStyle : uint8_t { fsNone, fsMove, fsSize };
enum class TRectLabType : uint8_t {
  rlTopLeft,
  rlTop,
  rlTopRight,
  rlRight,
  rlBottomRight,
  rlBottom,
  rlBottomLeft,
  rlLeft
};

// The selected bands and elements in selection order. Adding an element
// tells the designer (handles made and placed, tool window refreshed);
// removing it tells the designer too (handles freed). An element that is
// freed leaves the list on its own.
class TSELECTEDList {
 public:
  explicit TSELECTEDList(TRepoDesigner* designer) : RepoEdit(designer) {}
  TSELECTEDList(const TSELECTEDList&) = delete;
  TSELECTEDList& operator=(const TSELECTEDList&) = delete;

  TRepoDesigner* RepoEdit;

  [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] vcl::TCustomControl* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  [[nodiscard]] int IndexOf(const vcl::TCustomControl* control) const;
  [[nodiscard]] bool Contains(const vcl::TCustomControl* control) const { return IndexOf(control) >= 0; }
  [[nodiscard]] const std::vector<vcl::TCustomControl*>& List() const { return items_; }
  // Appends `control` unless it is listed; returns its index.
  int Add(vcl::TCustomControl* control);
  // Takes `control` out when listed; returns its former index or -1.
  int Remove(vcl::TCustomControl* control);
  void Clear();

 private:
  std::vector<vcl::TCustomControl*> items_;
};

class TRepoDesigner : public vcl::TComponent {
 public:
  explicit TRepoDesigner(TRepoEdit* editor);
  ~TRepoDesigner() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TRepoDesigner"); }

  // The designer of `editor`, made (owned by the editor) on first use.
  [[nodiscard]] static TRepoDesigner& Of(TRepoEdit& editor);
  // Makes TRepoEdit::Edit open the designer (start-up calls it once).
  static void Install();

  [[nodiscard]] TRepoEdit& Editor() const { return *editor_; }
  [[nodiscard]] report::TQuickRep* Report() const;
  // The tool window; null before the first Edit (PanelForm makes it).
  [[nodiscard]] TQREditPanelForm* Panel() const;
  // Makes the tool window on first use (the editor keeps it in FthPanel).
  TQREditPanelForm& PanelForm();

  // ---- Opening and hooking.
  void Edit();
  // Hooks the bands and elements under `control` (the report when null).
  void SetEvents(QWidget* control);

  // ---- Selection, handles and frames.
  TSELECTEDList FSelectedList{this};
  void SelectionAdded(vcl::TCustomControl* control);
  void SelectionRemoved(vcl::TCustomControl* control);
  void SetRectCoord();
  void PaintFrames();
  void SetFrameStyle(TFrameStyle style);
  [[nodiscard]] TFrameStyle GetFrameStyle() const;
  void ApplyFrames();
  // Selects by the rubber band (report coordinates).
  void SelectCOmponents();
  // Many changes at once (select all, the rubber band, clearing): between
  // Begin and End neither handles are placed nor the tool window refreshed
  // per element; the outermost End places all handles and refreshes once.
  // Selecting hundreds of elements one Add at a time is quadratic without
  // it. Calls nest.
  void BeginSelectionBatch();
  void EndSelectionBatch();
  // The handles of a selected element in TRectLabType order. A handle is
  // made when it is first shown, so one never shown yet (the sides while
  // several elements are selected) is null, as are all of an element not
  // selected. Valid while the element stays selected.
  [[nodiscard]] std::array<TRectLabel*, 8> HandlesOf(const vcl::TCustomControl* element) const;
  // The overlay painting frames and the rubber band over the report, made
  // on first use; null without a report.
  TDesignerOverlay* Overlay();

  // ---- Placing, deleting, switching.
  // Makes a new element of `class_name` ("TQRLabel", ...) wait for placing.
  void CreateNewAPPENDOBJ(const QString& class_name);
  void OnDeleteItemClick();
  void ToggleEnabledClick();
  void PopupMenuPopup();
  // Shows or hides the element's enabled marker by its enabled state.
  static void UpdateEnabledMarker(vcl::TCustomControl* control);

  // ---- Status bar, element list, report properties.
  void UpdateStatusBar(QPoint report_pos, QWidget* control);
  void ShowElementList();
  void ShowReportProperties();
  // The text of status panel 0, 1 or 2; empty before the status bar exists.
  [[nodiscard]] QString StatusText(int panel) const;
  // The popup menu's "Активен" and "Удалить" items; null before Edit.
  [[nodiscard]] vcl::TMenuItem* ActiveItem() const { return active_item_; }
  [[nodiscard]] vcl::TMenuItem* DeleteItem() const { return delete_item_; }

  // ---- Variant commands.
  void SaveVariant();
  void RenameVariant();

  // ---- Mouse: report, bands, elements and handles route here. Positions
  // are the event's, in `sender`'s coordinates.
  void ReportMouseDown(QWidget* sender, QMouseEvent* event);
  void ReportMouseMove(QWidget* sender, QMouseEvent* event);
  void ReportMouseUp(QWidget* sender, QMouseEvent* event);

  // Routes the mouse of `control` to the three handlers (one shared event
  // filter) and turns its tooltips off.
  void Hook(QWidget* control);

  // ---- Fields.
  int OldX = 0;
  int OldY = 0;
  TSelectedRegionFrame* SelRegFrame = nullptr;
  QPointer<QStatusBar> thStatusBar;
  QPointer<TEditReportPropertiesForm> EdF;

 private:
  // The band or element under `report_pos` (a handle stands for its
  // element); null over the bare report.
  [[nodiscard]] vcl::TCustomControl* ControlAtCursor(QWidget* sender, QPoint report_pos) const;
  [[nodiscard]] QPoint ToReport(QWidget* sender, QPoint pos) const;
  void PlaceHandles(const vcl::TCustomControl* element);
  void RefreshPanel();
  // The screen cursor: an override of the application cursor; null
  // restores the default.
  void SetScreenCursor(std::optional<Qt::CursorShape> shape);
  void MakePopupMenu();
  void MakeStatusBar();
  void MoveToolAreaToHost();
  void HookTree(QWidget* control);

  TRepoEdit* editor_;
  QPointer<TDesignerOverlay> overlay_;
  QPointer<QObject> hook_;
  // Each selected element's handles (TRectLabel), in TRectLabType order.
  std::unordered_map<const vcl::TCustomControl*, std::array<QPointer<vcl::TCustomControl>, 8>> handles_;
  std::array<QPointer<QLabel>, 3> status_panels_;
  QPointer<vcl::TMenuItem> active_item_;
  QPointer<vcl::TMenuItem> delete_item_;
  bool active_checked_ = false;
  int batch_ = 0;
  bool screen_cursor_set_ = false;
  // The tool window whose tool bar area and menu are on the host form.
  QPointer<QWidget> moved_panel_;
};

// One selection batch for a scope (BeginSelectionBatch, then
// EndSelectionBatch however the scope is left).
class TSelectionBatch {
 public:
  explicit TSelectionBatch(TRepoDesigner& designer) : designer_(designer) { designer_.BeginSelectionBatch(); }
  ~TSelectionBatch() { designer_.EndSelectionBatch(); }
  TSelectionBatch(const TSelectionBatch&) = delete;
  TSelectionBatch& operator=(const TSelectionBatch&) = delete;

 private:
  TRepoDesigner& designer_;
};

}  // namespace tabulon::reports
