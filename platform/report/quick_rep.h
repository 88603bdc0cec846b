// TQuickRep: a banded report. It is a control (the page as the designer
// shows it, at its Zoom) whose child bands hold the printable elements; its
// dataset drives the detail band. Prepare runs the layout in one pass and
// leaves the pages in its printer object; Print sends them to a printer;
// Preview hands them to the registered preview window. Page, printer
// settings, options and the preview window's settings are stored with the
// report (variant files read and write them).
// Ownership: owned by a form or by whoever made it; it owns its printer
// object. Elements and bands are owned by the form or the report, not by
// their parents. GUI thread only.
#pragma once

#include <QRect>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_expr.h"
#include "platform/report/qr_page_setup.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_types.h"
#include "platform/vcl/control.h"
#include "platform/vcl/font.h"
#include "platform/vcl/form.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::report {

class TQRPrintable;
class TQRExportFilter;

// The file type a preview saves to first.
enum class TQRSaveType : uint8_t { QRP, PDF, XLS, HTML, RTF, CSV };

// How the preview window of the report opens.
struct TQRPreviewSettings {
  vcl::TFormStyle FormStyle = vcl::TFormStyle::fsNormal;
  int Width = 640;
  int Height = 480;
  int Left = 0;
  int Top = 0;
  vcl::TWindowState WindowState = vcl::TWindowState::wsMaximized;
  TQRSaveType DefaultSaveType = TQRSaveType::QRP;
  bool operator==(const TQRPreviewSettings&) const = default;
};

class TQuickRep : public vcl::TCustomControl {
  Q_OBJECT

 public:
  explicit TQuickRep(vcl::TComponent* owner);
  ~TQuickRep() override;

  // ---- Data.
  // The dataset whose records print the detail band; null prints it once
  // per OnNeedData answer (none: once). Cleared when the dataset goes.
  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  // The datasets the report's expressions see: its own, then each
  // sub-detail's, each once.
  [[nodiscard]] std::vector<db::TDataSet*> ExpressionDataSets() const;
  // Further names the expressions' Table.Field may give datasets by (see
  // TQREvaluator::SetDataSetNames); the report does not watch them, so
  // whoever sets them keeps the datasets alive while the report runs.
  std::vector<std::pair<QString, db::TDataSet*>> ExpressionDataSetNames;
  // Without a dataset: asked before each detail band; `more` false ends.
  std::function<void(TQuickRep& report, bool& more)> OnNeedData;

  // ---- Page and printing settings.
  [[nodiscard]] TQRPageSetup& Page() { return page_; }
  [[nodiscard]] const TQRPageSetup& Page() const { return page_; }
  [[nodiscard]] TQRPrinterSettings& PrinterSettings() { return printer_settings_; }
  [[nodiscard]] const TQRPrinterSettings& PrinterSettings() const { return printer_settings_; }
  [[nodiscard]] TQROptions& Options() { return options_; }
  [[nodiscard]] const TQROptions& Options() const { return options_; }
  [[nodiscard]] TQRPreviewSettings& PreviewSettings() { return preview_settings_; }
  [[nodiscard]] bool PrintIfEmpty() const { return print_if_empty_; }
  void SetPrintIfEmpty(bool on) { print_if_empty_ = on; }
  [[nodiscard]] bool SnapToGrid() const { return snap_to_grid_; }
  void SetSnapToGrid(bool on) { snap_to_grid_ = on; }
  [[nodiscard]] TQRUnit Units() const { return page_.Units(); }
  void SetUnits(TQRUnit units);
  // Design zoom in percent, kept within 10 to 500.
  [[nodiscard]] int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  [[nodiscard]] const QString& ReportTitle() const { return report_title_; }
  void SetReportTitle(const QString& title) { report_title_ = title; }

  // ---- Look (report frame, font and background).
  [[nodiscard]] const TQRFrame& Frame() const { return frame_; }
  void SetFrame(const TQRFrame& frame);
  [[nodiscard]] const vcl::TFont& Font() const { return font_; }
  void SetFont(const vcl::TFont& font);
  [[nodiscard]] TBrushStyle BrushStyle() const { return brush_style_; }
  void SetBrushStyle(TBrushStyle style);

  // Named constants of the report's expressions.
  [[nodiscard]] TQREvEnvironment& Functions() { return functions_; }
  [[nodiscard]] const TQREvEnvironment& Functions() const { return functions_; }

  // ---- Bands.
  // The bands parented to the report, in child order.
  [[nodiscard]] std::vector<TQRCustomBand*> Bands() const;
  // Stacks the bands on the page in print order within the margins (the
  // designer's arrangement); heights are kept.
  void ArrangeBands();
  // The page's rectangle at zoom 100 (design pixels).
  [[nodiscard]] QRectF PageRect() const;

  // ---- Elements asking for per-record notice (aggregates).
  void AddNotifyClient(TQRPrintable* element);
  void RemoveNotifyClient(TQRPrintable* element);
  [[nodiscard]] const std::vector<TQRPrintable*>& NotifyClients() const { return notify_clients_; }

  // ---- Running.
  // Called before a run; `print_report` false cancels it.
  std::function<void(TQuickRep& report, bool& print_report)> BeforePrint;
  // Called after printing or previewing.
  std::function<void(TQuickRep& report)> AfterPrint;
  // Called by the preview window before its print (code 3, "Print"),
  // printer set-up (4, "PrintSetup"), load (5, "Load") and save (6,
  // "Save") buttons act, and with code 0 when the window opens; setting
  // `handled` keeps the button from doing more.
  std::function<void(TQuickRep& report, QWidget* window, int code, const QString& name, bool& handled)> OnPreviewButton;

  // Runs the layout: the pages go into QRPrinter (made on first use).
  // Returns when the run ended; events are pumped between pages.
  void Prepare();
  // Prepares and prints with the printer settings (the printer by
  // PrinterIndex). Throws vcl::Exception when printing fails.
  void Print();
  // Prepares and shows the registered preview window.
  void Preview();
  void PreviewModal();
  // Prepares while `filter` receives the elements that export themselves.
  void ExportToFilter(TQRExportFilter* filter);
  [[nodiscard]] bool Exporting() const { return export_filter_ != nullptr; }
  [[nodiscard]] TQRExportFilter* ExportFilter() const { return export_filter_; }
  // The printer object of the runs; never null.
  [[nodiscard]] TQRPrinter* QRPrinter();
  // Lets another report or a composite run this one's bands into its own
  // printer object: the layout appends pages there instead.
  void SetQRPrinter(TQRPrinter* printer);

  // State of the running layout (page number, detail count and number).
  [[nodiscard]] int PageNumber() const { return page_number_; }
  [[nodiscard]] int64_t RecordCount() const { return record_count_; }
  [[nodiscard]] int64_t RecordNumber() const { return record_number_; }
  void SetRunState(int page_number, int64_t record_count, int64_t record_number);

 protected:
  void Paint(QPainter& painter) override;
  void ApplyBounds() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* data_set_ = nullptr;
  TQRPageSetup page_;
  TQRPrinterSettings printer_settings_;
  TQROptions options_;
  TQRPreviewSettings preview_settings_;
  bool print_if_empty_ = true;
  bool snap_to_grid_ = true;
  int zoom_ = 100;
  QString report_title_;
  TQRFrame frame_;
  vcl::TFont font_;
  TBrushStyle brush_style_ = TBrushStyle::bsSolid;
  TQREvEnvironment functions_;
  std::vector<TQRPrintable*> notify_clients_;
  std::unique_ptr<TQRPrinter> own_printer_;
  TQRPrinter* printer_ = nullptr;
  TQRExportFilter* export_filter_ = nullptr;
  int page_number_ = 0;
  int64_t record_count_ = 0;
  int64_t record_number_ = 0;
};

}  // namespace tabulon::report
