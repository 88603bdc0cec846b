// TRepoEditPreview: the window every report is previewed in: prepared
// pages with zoom, page thumbnails, navigation, text search, printing,
// printer set-up, saving to and loading from page files and export through
// the engine's export filters. Module-level state: the preview window
// style, the current preview (the first window made while none is), the
// report title and the report whose pages are shown.
// Ownership: the window frees itself on close (caFree); it does not own
// the printer object, which must outlive it or be released on close.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "platform/report/qr_printer.h"
#include "platform/vcl/form.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace tabulon::report {
class TQRPreview;
class TQuickRep;
class TQRCompositeReport;
}  // namespace tabulon::report

namespace tabulon::reports {

class TAutoRepeat;
class TThumbGrid;

// The style new preview windows take (fsNormal at start-up).
[[nodiscard]] vcl::TFormStyle PreviewFormStyle();
void SetPreviewFormStyle(vcl::TFormStyle style);
// The module's report title (the last previewed report's).
[[nodiscard]] const QString& PreviewReportTitle();
void SetPreviewReportTitle(const QString& title);

class TRepoEditPreview : public vcl::TForm {
  Q_OBJECT

 public:
  // CreatePreview: a window for `printer`'s pages.
  TRepoEditPreview(vcl::TComponent* owner, report::TQRPrinter* printer);
  ~TRepoEditPreview() override;

  // The current preview: the first window made while none was; null
  // after it was destroyed.
  [[nodiscard]] static TRepoEditPreview* CurrentPreview();

  // Shows a page file: from the database file store when the name is
  // relative and the store holds it, else from the disk.
  void LoadFile(const QString& file_name);
  void SelectPage(int page);
  void UpdateInfo();
  void CheckFinished();

  // ---- Controls (named as on the form).
  [[nodiscard]] QToolBar* ToolBar1_1() const { return tool_bar_; }
  [[nodiscard]] QToolButton* ZoomFit() const { return zoom_fit_; }
  [[nodiscard]] QToolButton* ZoomToWidth() const { return zoom_to_width_; }
  [[nodiscard]] QToolButton* Zoom100() const { return zoom_100_; }
  [[nodiscard]] QToolButton* BtnFind() const { return btn_find_; }
  [[nodiscard]] QToolButton* ButtonZoomOut() const { return button_zoom_out_; }
  [[nodiscard]] QToolButton* ButtonZoomIn() const { return button_zoom_in_; }
  [[nodiscard]] QComboBox* CheckZoom() const { return check_zoom_; }
  [[nodiscard]] QToolButton* ButtonFirstPage() const { return button_first_page_; }
  [[nodiscard]] QToolButton* ButtonPreviousPage() const { return button_previous_page_; }
  [[nodiscard]] QToolButton* ButtonNextPage() const { return button_next_page_; }
  [[nodiscard]] QToolButton* ButtonLastPage() const { return button_last_page_; }
  [[nodiscard]] QLineEdit* EditPageNum() const { return edit_page_num_; }
  [[nodiscard]] QSpinBox* UpDownPageNum() const { return up_down_page_num_; }
  [[nodiscard]] QToolButton* BtnPrintSetup() const { return btn_print_setup_; }
  [[nodiscard]] QToolButton* BtnPrint() const { return btn_print_; }
  [[nodiscard]] QToolButton* SaveReport() const { return save_report_; }
  [[nodiscard]] QToolButton* LoadReport() const { return load_report_; }
  [[nodiscard]] QToolButton* ExitButton() const { return exit_button_; }
  [[nodiscard]] TThumbGrid* ThumbGrid() const { return thumb_grid_; }
  [[nodiscard]] QSplitter* Splitter() const { return splitter_; }
  [[nodiscard]] report::TQRPreview* QRPreview() const { return qr_preview_; }
  [[nodiscard]] QStatusBar* StatusBar() const { return status_bar_; }
  // Status panels 0 (with the progress bar), 1 (per cent) and 2 (page).
  [[nodiscard]] QFrame* StatusPanel0() const { return panel0_; }
  [[nodiscard]] QLabel* StatusPanel1() const { return panel1_; }
  [[nodiscard]] QLabel* StatusPanel2() const { return panel2_; }
  [[nodiscard]] QProgressBar* ProgressBar() const { return progress_bar_; }
  [[nodiscard]] TAutoRepeat& AutoRepeat() { return *repeat_; }
  [[nodiscard]] vcl::TWindowState AppWindowState() const { return app_window_state_; }
  [[nodiscard]] report::TQRPrinter* Printer() const { return printer_; }

  // Thumbnail rows that show a page (the grid itself keeps one row at
  // least).
  [[nodiscard]] int ThumbRows() const { return thumb_rows_; }
  void SetThumbRows(int rows);

  // Draws thumbnail cell `row` (page row + 1); the grid calls it.
  void DrawThumbnail(QPainter& canvas, int row, const QRect& rect);
  // The grid's row `row` was selected by the user.
  void ThumbnailSelected(int row);
  // The thumbnail geometry for the grid's current width and paper.
  void UpdateThumbGeometry();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum RepeatButton : uint8_t { kZoomOut, kZoomIn, kPrevious, kNext, kFirst, kLast };

  void BuildControls();
  void CreatePreview(report::TQRPrinter* printer);
  // The pages shown and the printer object's signals followed.
  void SetPrinter(report::TQRPrinter* printer);
  void FormDestroy();
  // True when the report's preview-button event handled the button (its
  // handled flag is kept until a preview window closes).
  [[nodiscard]] bool PreviewButtonHandled(int code, const QString& name);
  [[nodiscard]] report::TQuickRep* QuickReport() const;
  [[nodiscard]] report::TQRCompositeReport* CompositeReport() const;
  [[nodiscard]] bool IsFinished() const;

  void ShowZoom();
  void ReleaseFitButtons();
  void ZoomFitClick();
  void ZoomToWidthClick();
  void Zoom100Click();
  void CheckZoomActivated(int index);
  void CheckZoomEdited(const QString& text);
  // The common handler of the zoom and page buttons (auto-repeat rule).
  void RepeatButtonClick(int button);
  void DoButtonAction(int button);
  void ProgressUpdate(int percent);
  void PageAvailable();
  void SetNavigationEnabled(bool on);
  void EditPageNumChanged();
  void KeyUp();
  void KeyDown();
  // A form key; true when it was one of the window's keys.
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

  void BtnFindClick();
  void BtnPrintClick();
  void BtnPrintSetupClick();
  void SaveClick();
  void LoadClick();
  // Zoom, thumbnails and page information after pages were loaded.
  void ShowPagesLoaded();

  QToolBar* tool_bar_ = nullptr;
  QToolButton* zoom_fit_ = nullptr;
  QToolButton* zoom_to_width_ = nullptr;
  QToolButton* zoom_100_ = nullptr;
  QToolButton* btn_find_ = nullptr;
  QToolButton* button_zoom_out_ = nullptr;
  QToolButton* button_zoom_in_ = nullptr;
  QComboBox* check_zoom_ = nullptr;
  QToolButton* button_first_page_ = nullptr;
  QToolButton* button_previous_page_ = nullptr;
  QToolButton* button_next_page_ = nullptr;
  QToolButton* button_last_page_ = nullptr;
  QLineEdit* edit_page_num_ = nullptr;
  QSpinBox* up_down_page_num_ = nullptr;
  QToolButton* btn_print_setup_ = nullptr;
  QToolButton* btn_print_ = nullptr;
  QToolButton* save_report_ = nullptr;
  QToolButton* load_report_ = nullptr;
  QToolButton* exit_button_ = nullptr;
  TThumbGrid* thumb_grid_ = nullptr;
  QSplitter* splitter_ = nullptr;
  report::TQRPreview* qr_preview_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  QFrame* panel0_ = nullptr;
  QLabel* panel1_ = nullptr;
  QLabel* panel2_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  std::unique_ptr<TAutoRepeat> repeat_;

  QPointer<report::TQRPrinter> printer_;
  int last_progress_ = 0;
  bool finished_ = false;
  report::TPrinterOrientation orientation_ = report::TPrinterOrientation::poPortrait;
  vcl::TWindowState app_window_state_ = vcl::TWindowState::wsMaximized;
  // Thumbnail geometry.
  int font_height_ = 0;
  int draw_width_ = 1;
  int draw_height_ = 1;
  int left_margin_ = 0;
  int top_margin_ = 0;
  int thumb_rows_ = 0;
  // A page change from SelectPage or the keyboard: the grid's selection
  // does not select the page again.
  bool selecting_ = false;
  bool destroying_ = false;
};

}  // namespace tabulon::reports
