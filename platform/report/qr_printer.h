// TQRPrinter: the prepared pages of one report run and the run's state. A
// run adds pages one by one (each page is stored packed, so a long report
// stays small) and tells listeners through signals: a page ready, progress
// in per cent, finished. A preview shows page 1 while later pages are
// prepared, because the run pumps events between pages.
// The preview interface is how the engine asks for a preview window; the
// program registers its class at start-up.
// Ownership: the report owns its printer object; a page returned by Page is
// a fresh copy owned by the caller. GUI thread only.
#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_page.h"
#include "platform/report/qr_page_setup.h"

class QWidget;

namespace tabulon::vcl {
class TComponent;
}

namespace tabulon::report {

enum class TQRPrinterStatus : uint8_t { mpReady, mpBusy, mpFinished };

class TQRPrinter : public QObject {
  Q_OBJECT

 public:
  explicit TQRPrinter(QObject* parent = nullptr);
  ~TQRPrinter() override;

  [[nodiscard]] const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }
  [[nodiscard]] TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation o) { orientation_ = o; }
  [[nodiscard]] TQRPaperSize PaperSize() const { return paper_size_; }
  void SetPaperSize(TQRPaperSize size) { paper_size_ = size; }
  // Portrait paper in millimetres.
  [[nodiscard]] QSizeF PaperMM() const { return paper_mm_; }
  void SetPaperMM(QSizeF mm) { paper_mm_ = mm; }
  [[nodiscard]] TQRPrinterSettings& PrinterSettings() { return settings_; }
  [[nodiscard]] const TQRPrinterSettings& PrinterSettings() const { return settings_; }

  [[nodiscard]] TQRPrinterStatus Status() const { return status_; }
  [[nodiscard]] int Progress() const { return progress_; }
  // Pages were loaded from a file rather than prepared by a report.
  [[nodiscard]] bool LoadedFromFile() const { return loaded_from_file_; }
  void SetLoadedFromFile(bool on) { loaded_from_file_ = on; }
  // The report (a TQuickRep or a TQRCompositeReport) owning this printer
  // object; null for one made on its own. The owner sets it and outlives it.
  [[nodiscard]] vcl::TComponent* ParentReport() const { return parent_report_; }
  void SetParentReport(vcl::TComponent* report) { parent_report_ = report; }

  // ---- The run.
  // Drops the pages and starts a run (status busy, progress 0).
  void BeginDoc();
  // Adds the next page and tells PageAvailable(page number).
  void AddPage(const TQRPage& page);
  // Progress 0 to 100; tells ProgressUpdate when it changed.
  void SetProgress(int percent);
  // Ends the run: status finished, progress 100, Finished.
  void EndDoc();
  // Asks a running preparation to stop after the page being filled.
  void Cancel() { cancelled_ = true; }
  [[nodiscard]] bool Cancelled() const { return cancelled_; }

  // ---- The pages.
  [[nodiscard]] int PageCount() const { return static_cast<int>(pages_.size()); }
  // Page `number` (1-based); an empty page outside the range.
  [[nodiscard]] TQRPage Page(int number) const;
  // The packed form of page `number` (page files store it as it is).
  [[nodiscard]] const QByteArray& PackedPage(int number) const;
  void AddPackedPage(QByteArray packed);
  // Replaces every page, as loading a page file does.
  void Clear();
  // Bytes held by the packed pages.
  [[nodiscard]] size_t PackedSize() const;

 signals:
  void PageAvailable(int page);
  void ProgressUpdate(int percent);
  void Finished();

 private:
  QString title_;
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  TQRPaperSize paper_size_ = TQRPaperSize::A4;
  QSizeF paper_mm_{210, 297};
  TQRPrinterSettings settings_;
  TQRPrinterStatus status_ = TQRPrinterStatus::mpReady;
  int progress_ = 0;
  bool loaded_from_file_ = false;
  vcl::TComponent* parent_report_ = nullptr;
  bool cancelled_ = false;
  std::vector<QByteArray> pages_;
};

// Page packing: a page's items in a compact binary form of ours, deflated.
// Unpack checks every length and gives false for damaged data.
[[nodiscard]] QByteArray PackPage(const TQRPage& page);
[[nodiscard]] bool UnpackPage(const QByteArray& packed, TQRPage* page);

// The preview window the engine asks for. The program registers a factory
// at start-up; without one, Preview prepares the pages and shows nothing.
class TQRPreviewInterface {
 public:
  virtual ~TQRPreviewInterface() = default;
  // Shows a preview of `printer`'s pages and returns its window.
  virtual QWidget* Show(TQRPrinter* printer) = 0;
  // Shows it modally; returns when it closes.
  virtual QWidget* ShowModal(TQRPrinter* printer) = 0;
};
using TQRPreviewInterfaceFactory = std::function<std::unique_ptr<TQRPreviewInterface>()>;
void RegisterPreviewInterface(TQRPreviewInterfaceFactory factory);
[[nodiscard]] std::unique_ptr<TQRPreviewInterface> CreatePreviewInterface();

}  // namespace tabulon::report
