// TRepoEditPreview: building the window, page information, the run's
// progress and finish, zoom, auto-repeat, closing. Pages, keys, wheel and
// thumbnails are in repo_edit_preview_pages.cpp; the tool-bar actions that
// talk to files, printers and dialogs in repo_edit_preview_actions.cpp.
#include "reports/preview/repo_edit_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/report/qr_composite.h"
#include "platform/report/qr_preview.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/application.h"
#include "reports/preview/auto_repeat.h"
#include "reports/preview/preview_settings.h"
#include "reports/preview/thumb_grid.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

// The style asked for by the application for new previews. CreatePreview reads it once per window,
// and a report's own preview settings override it.
vcl::TFormStyle g_preview_style = vcl::TFormStyle::fsNormal;
// The first open preview, not the latest: CreatePreview sets it only while it is null. QPointer
// also clears it when the window is destroyed by another route.
QPointer<TRepoEditPreview> g_current_preview;
// Shared by all previews: each window opened for a TQuickRep overwrites it with that report's
// title.
QString g_report_title;
// The handled flag the report's preview-button event sets: it stays set
// for every later button until a preview window closes.
bool g_preview_button_handled = false;

constexpr int kButtonWidth = 26;
constexpr int kDefaultThumbWidth = 90;
// Both the grid's minimum width and the lower bound for the stored width, so a stored 0 or
// negative value still leaves a column to drag.
constexpr int kSplitterMinSize = 1;
// Percentage points added or taken per click or repeat tick.
constexpr int kZoomStep = 5;

void ProcessMessages() { QCoreApplication::processEvents(); }

// The bar is the button's parent and owns it. Buttons take no focus, so the keyboard stays with
// the page view or the edit field.
QToolButton* NewButton(QToolBar* bar, const QString& name, const QString& text, const QString& hint) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(hint);
  button->setFixedWidth(kButtonWidth);
  button->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(button);
  return button;
}

// A small printer: paper in, the body, paper out.
QIcon PrinterIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);
  p.setBrush(Qt::gray);
  p.drawRect(1, 6, 13, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 7, 5);
  return QIcon(pixmap);
}

}  // namespace

vcl::TFormStyle PreviewFormStyle() { return g_preview_style; }
// Affects windows created afterwards; open previews keep their style.
void SetPreviewFormStyle(vcl::TFormStyle style) { g_preview_style = style; }
const QString& PreviewReportTitle() { return g_report_title; }
void SetPreviewReportTitle(const QString& title) { g_report_title = title; }

TRepoEditPreview* TRepoEditPreview::CurrentPreview() { return g_current_preview.data(); }

TRepoEditPreview::TRepoEditPreview(vcl::TComponent* owner, report::TQRPrinter* printer)
    : vcl::TForm(owner, QStringLiteral("TRepoEditPreview")) {
  SetName(QStringLiteral("RepoEditPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр печатной формы"));
  // Closing frees the window, so code that holds a pointer to it needs a QPointer, as the modal
  // preview does.
  CloseAction = vcl::TCloseAction::caFree;
  OnDestroy.Code = [this](vcl::TComponent*) { FormDestroy(); };
  // The order matters: CreatePreview uses the widgets made here and the timer of repeat_, and a
  // button click dereferences repeat_, so both must exist before the printer is attached.
  BuildControls();
  // A tick takes the same route as a click; MayAct lets it through because a tick is running.
  // Processing messages afterwards lets the new page or zoom be painted between ticks.
  repeat_ = std::make_unique<TAutoRepeat>(NewRepeatTimer(), [this](int button) {
    RepeatButtonClick(button);
    ProcessMessages();
  });
  CreatePreview(printer);
}

TRepoEditPreview::~TRepoEditPreview() {
  // Set first, so a resize that arrives during destruction leaves the page view alone. DoDestroy
  // runs here while the child widgets still exist, because FormDestroy reads the thumbnail grid's
  // width.
  destroying_ = true;
  DoDestroy();
}

void TRepoEditPreview::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName(QStringLiteral("ToolBar1_1"));
  layout->addWidget(tool_bar_);
  zoom_fit_ = NewButton(tool_bar_, QStringLiteral("ZoomFit"), QStringLiteral("▣"),
                        QStringLiteral("Выровнять пропорционально по границам окна"));
  zoom_to_width_ = NewButton(tool_bar_, QStringLiteral("ZoomToWidth"), QStringLiteral("↔"),
                             QStringLiteral("Выровнять по ширине окна"));
  zoom_100_ = NewButton(tool_bar_, QStringLiteral("Zoom100"), QStringLiteral("1:1"), QStringLiteral("100% просмотр"));
  // Checkable but not an exclusive group: after a zoom by steps none of the three may be down, so
  // ReleaseFitButtons manages them by hand.
  for (QToolButton* b : {zoom_fit_, zoom_to_width_, zoom_100_}) b->setCheckable(true);
  btn_find_ = NewButton(tool_bar_, QStringLiteral("BtnFind"), QStringLiteral("⌕"), QStringLiteral("Поиск"));
  tool_bar_->addSeparator();
  // Go by the sign and not by the name: this button shows "+" and its action kZoomOut raises the
  // zoom, while button_zoom_in_ shows "−" and lowers it.
  button_zoom_out_ = NewButton(tool_bar_, QStringLiteral("ButtonZoomOut"), QStringLiteral("+"), QString());
  button_zoom_in_ = NewButton(tool_bar_, QStringLiteral("ButtonZoomIn"), QStringLiteral("−"), QString());
  check_zoom_ = new QComboBox(tool_bar_);
  check_zoom_->setObjectName(QStringLiteral("CheckZoom"));
  check_zoom_->setEditable(true);
  for (const char* z : {"100", "500", "200", "150", "75", "50", "25", "10"})
    check_zoom_->addItem(QString::fromLatin1(z));
  check_zoom_->setCurrentIndex(0);
  check_zoom_->setEditText(QStringLiteral("100"));
  tool_bar_->addWidget(check_zoom_);
  tool_bar_->addSeparator();
  button_first_page_ =
      NewButton(tool_bar_, QStringLiteral("ButtonFirstPage"), QStringLiteral("|◀"), QStringLiteral("Первая страница"));
  button_previous_page_ = NewButton(tool_bar_, QStringLiteral("ButtonPreviousPage"), QStringLiteral("◀"),
                                    QStringLiteral("Предыдущая страница"));
  button_next_page_ =
      NewButton(tool_bar_, QStringLiteral("ButtonNextPage"), QStringLiteral("▶"), QStringLiteral("Следующая страница"));
  button_last_page_ = NewButton(tool_bar_, QStringLiteral("ButtonLastPage"), QStringLiteral("▶|"),
                                QStringLiteral("Последняя страница"));
  edit_page_num_ = new QLineEdit(QStringLiteral("1"), tool_bar_);
  edit_page_num_->setObjectName(QStringLiteral("EditPageNum"));
  edit_page_num_->setMaxLength(3);
  edit_page_num_->setFixedWidth(36);
  tool_bar_->addWidget(edit_page_num_);
  up_down_page_num_ = new QSpinBox(tool_bar_);
  up_down_page_num_->setObjectName(QStringLiteral("UpDownPageNum"));
  up_down_page_num_->setToolTip(QStringLiteral("Тек. страница"));
  // 0 is allowed because the page view reports page 0 while it has no page. UpdateInfo raises the
  // maximum as pages arrive.
  up_down_page_num_->setRange(0, 1);
  up_down_page_num_->setValue(1);
  up_down_page_num_->setFixedWidth(18);
  up_down_page_num_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  up_down_page_num_->setFocusPolicy(Qt::NoFocus);
  tool_bar_->addWidget(up_down_page_num_);
  tool_bar_->addSeparator();
  btn_print_setup_ =
      NewButton(tool_bar_, QStringLiteral("btnPrintSetup"), QStringLiteral("⚙"), QStringLiteral("Установки принтера"));
  btn_print_ = NewButton(tool_bar_, QStringLiteral("BtnPrint"), QString(), QStringLiteral("Печать"));
  tool_bar_->addSeparator();
  save_report_ =
      NewButton(tool_bar_, QStringLiteral("SaveReport"), QString(), QStringLiteral("Сохранить отчет в файле.."));
  load_report_ = NewButton(tool_bar_, QStringLiteral("LoadReport"), QString(), QStringLiteral("Загрузить из файла.."));
  btn_print_->setIcon(PrinterIcon());
  save_report_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  load_report_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  tool_bar_->addSeparator();
  exit_button_ = NewButton(tool_bar_, QStringLiteral("ExitButton"), QStringLiteral("✕"), QStringLiteral("Выход"));

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  // With a minimum width of 1 the thumbnail column can be dragged very narrow, but it never
  // disappears together with its handle.
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_, 1);
  thumb_grid_ = new TThumbGrid(splitter_);
  thumb_grid_->setObjectName(QStringLiteral("ThumbGrid"));
  thumb_grid_->setMinimumWidth(kSplitterMinSize);
  thumb_grid_->resize(kDefaultThumbWidth, thumb_grid_->height());
  qr_preview_ = new report::TQRPreview(splitter_);
  qr_preview_->setObjectName(QStringLiteral("QRPreview"));
  splitter_->addWidget(thumb_grid_);
  splitter_->addWidget(qr_preview_);
  // Index 1 is the page view: when the window grows, the extra width goes there and the thumbnails
  // keep theirs.
  splitter_->setStretchFactor(1, 1);

  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName(QStringLiteral("StatusBar"));
  status_bar_->setSizeGripEnabled(false);
  layout->addWidget(status_bar_);
  panel0_ = new QFrame(status_bar_);
  panel0_->setFixedWidth(150);
  panel1_ = new QLabel(status_bar_);
  panel1_->setFixedWidth(40);
  panel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  panel2_ = new QLabel(status_bar_);
  panel2_->setMinimumWidth(50);
  // QLabel derives from QFrame, so the plain progress frame and the two labels can share one loop.
  for (QFrame* panel : {panel0_, static_cast<QFrame*>(panel1_), static_cast<QFrame*>(panel2_)}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  status_bar_->addWidget(panel0_);
  status_bar_->addWidget(panel1_);
  status_bar_->addWidget(panel2_, 1);

  connect(zoom_fit_, &QToolButton::clicked, this, [this] { ZoomFitClick(); });
  connect(zoom_to_width_, &QToolButton::clicked, this, [this] { ZoomToWidthClick(); });
  connect(zoom_100_, &QToolButton::clicked, this, [this] { Zoom100Click(); });
  connect(btn_find_, &QToolButton::clicked, this, [this] { BtnFindClick(); });
  connect(btn_print_, &QToolButton::clicked, this, [this] { BtnPrintClick(); });
  connect(btn_print_setup_, &QToolButton::clicked, this, [this] { BtnPrintSetupClick(); });
  connect(save_report_, &QToolButton::clicked, this, [this] { SaveClick(); });
  connect(load_report_, &QToolButton::clicked, this, [this] { LoadClick(); });
  connect(exit_button_, &QToolButton::clicked, this, [this] { close(); });
  const std::pair<QToolButton*, int> repeat_buttons[] = {
      {button_zoom_out_, kZoomOut}, {button_zoom_in_, kZoomIn},   {button_previous_page_, kPrevious},
      {button_next_page_, kNext},   {button_first_page_, kFirst}, {button_last_page_, kLast}};
  for (const auto& [button, id] : repeat_buttons) {
    connect(button, &QToolButton::clicked, this, [this, id = id] { RepeatButtonClick(id); });
    // Lets code that is given only the button object, such as an event filter, find the action's
    // id.
    button->setProperty("repeat_id", id);
    // First and last page act on a click only: repeating either jump would land on the same page.
    if (id != kFirst && id != kLast) button->installEventFilter(this);
  }
  // activated and textEdited come from the user only, not from setCurrentIndex or setEditText, so
  // ShowZoom can write the current zoom into the box without starting another zoom.
  connect(check_zoom_, qOverload<int>(&QComboBox::activated), this, [this](int index) { CheckZoomActivated(index); });
  connect(check_zoom_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { CheckZoomEdited(text); });
  // Spin box and edit field mirror each other. This direction uses setText, which does not emit
  // textEdited, so the handler below is not called back and the two do not loop.
  connect(up_down_page_num_, qOverload<int>(&QSpinBox::valueChanged), this,
          [this](int value) { edit_page_num_->setText(QString::number(value)); });
  connect(edit_page_num_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const int page = text.toInt(&ok);
    // setValue clamps to the page range: with 5 pages and page 2 shown, typing 9 sets the spin box
    // to 5, and its valueChanged rewrites the field as "5". Text that is not a number leaves the
    // spin box as it is.
    if (ok) up_down_page_num_->setValue(page);
  });
  // textChanged fires for typing and for setText alike, so typed numbers, spin steps and page
  // changes reported by UpdateInfo all end in this one handler.
  connect(edit_page_num_, &QLineEdit::textChanged, this, [this] { EditPageNumChanged(); });

  connect(qr_preview_, &report::TQRPreview::Resized, this, [this] { ShowZoom(); });
  connect(qr_preview_, &report::TQRPreview::Clicked, this, [this] { qr_preview_->setFocus(); });
  // Both levels are watched because a scroll area gets its mouse and wheel events on the viewport,
  // but key events on the widget that has the focus.
  for (QObject* watched : {static_cast<QObject*>(qr_preview_), static_cast<QObject*>(qr_preview_->viewport()),
                           static_cast<QObject*>(thumb_grid_), static_cast<QObject*>(thumb_grid_->viewport())}) {
    watched->installEventFilter(this);
  }
  thumb_grid_->OnDrawCell = [this](QPainter& canvas, int row, const QRect& rect) { DrawThumbnail(canvas, row, rect); };
  thumb_grid_->OnSelectRow = [this](int row) { ThumbnailSelected(row); };
  thumb_grid_->OnResized = [this] { UpdateThumbGeometry(); };
}

void TRepoEditPreview::CreatePreview(report::TQRPrinter* printer) {
  // The thumbnail column as it was left, not below the splitter's minimum.
  const int thumb_width = std::max(kSplitterMinSize, ReadThumbWidth(kDefaultThumbWidth));
  // The page view gets the rest of the width, at least 1: a window 640 wide with a column of 90
  // gives 90 and 550.
  splitter_->setSizes({thumb_width, std::max(1, width() - thumb_width)});
  thumb_grid_->resize(thumb_width, thumb_grid_->height());
  // Not the window's present state but a note for closeEvent, which minimises an MDI child before
  // closing only when this says wsNormal.
  app_window_state_ = vcl::TWindowState::wsMaximized;
  repeat_->Timer().SetInterval(kRepeatFirstInterval);

  // The window's style: an MDI child only under an MDI frame.
  QWidget* main_form = vcl::MainForm();
  // Gives null for a missing main window as well as for one that is not a TForm; either way there
  // is no MDI frame.
  auto* main_tform = qobject_cast<vcl::TForm*>(main_form);
  const bool mdi_frame = main_tform != nullptr && main_tform->FormStyle() == vcl::TFormStyle::fsMDIForm;
  vcl::TFormStyle style = vcl::TFormStyle::fsNormal;
  // The requested style is refused in two cases, which stay fsNormal: there is no main window, or
  // an MDI child is asked for without an MDI frame.
  if (main_form != nullptr && (mdi_frame || g_preview_style != vcl::TFormStyle::fsMDIChild)) style = g_preview_style;

  // Must come before QuickReport(), which finds the report through printer_.
  SetPrinter(printer);
  if (printer != nullptr) orientation_ = printer->Orientation();
  // A printer that already holds pages sends no event for them, so the first one is selected here.
  if (qr_preview_->PageNumber() == 0 && qr_preview_->PageCount() > 0) qr_preview_->SetPageNumber(1);
  if (report::TQuickRep* report = QuickReport()) {
    report::TQRPreviewSettings& s = report->PreviewSettings();
    // The report's setting replaces the style chosen above without a second look at the main
    // window.
    style = s.FormStyle;
    // The report's window state is the form's until it is maximised below;
    // AppWindowState (kept for closing) stays as chosen above.
    SetNormalBounds(QRect(s.Left, s.Top, s.Width, s.Height));
    g_report_title = report->ReportTitle();
    // printer cannot be null here: QuickReport() found the report through it.
    printer->SetTitle(g_report_title);
    // The report page's orientation takes the place of the printer's and is written to the printer
    // below.
    orientation_ = report->Page().Orientation();
    if (report->OnPreviewButton) {
      // Code 0 tells the report that its preview is opening. The flag is not tested here, but a
      // handler that sets it has also claimed the buttons that follow, unless it clears it again.
      report->OnPreviewButton(*report, this, 0, QString(), g_preview_button_handled);
    }
  }
  if (style == vcl::TFormStyle::fsMDIChild && mdi_frame && main_tform->MDIClient() != nullptr) {
    // Read before SetFormStyle turns this window into a child, so the first entry is an older
    // sibling and not this window.
    const QList<QMdiSubWindow*> children = main_tform->MDIClient()->subWindowList();
    if (!children.isEmpty() && !children.first()->isMaximized() && !children.first()->isMinimized()) {
      app_window_state_ = vcl::TWindowState::wsNormal;
    }
  }
  SetFormStyle(style);

  if (printer != nullptr) {
    // Without a TQuickRep this writes back the orientation read from the printer itself and
    // changes nothing.
    printer->SetOrientation(orientation_);
    if (!printer->Title().isEmpty()) {
      setWindowTitle(QStringLiteral("Предварительный просмотр: ") + printer->Title());
    }
  }

  progress_bar_ = new QProgressBar(panel0_);
  progress_bar_->setTextVisible(false);
  progress_bar_->setRange(0, 100);
  // The bar is placed by hand in its panel, since no layout manages it; the height is kept at 1 or
  // more.
  progress_bar_->setGeometry(0, 2, panel0_->width(), std::max(1, status_bar_->sizeHint().height() - 2));
  progress_bar_->setValue(0);
  last_progress_ = 0;
  finished_ = false;
  // Both stay off until the run is over; CheckFinished and PageAvailable turn them on.
  btn_print_->setEnabled(false);
  btn_print_setup_->setEnabled(false);
  SetWindowState(vcl::TWindowState::wsMaximized);
  // CheckFinished takes a zoom still at 100 as a sign that the user has not chosen another one. A
  // different starting value would stop the switch to page width at the end of the run.
  qr_preview_->SetZoom(100);
  ShowZoom();
  UpdateThumbGeometry();
  if (g_current_preview.isNull()) g_current_preview = this;
}

void TRepoEditPreview::FormDestroy() {
  try {
    WriteThumbWidth(thumb_grid_->width());
  } catch (...) {
    // The width is a convenience; a settings folder that cannot be written
    // must not keep the window from closing.
  }
  // Closing a preview that is not the current one leaves the pointer alone. When the current one
  // closes, other open previews are not promoted; the next one created takes the place.
  if (g_current_preview == this) g_current_preview = nullptr;
}

void TRepoEditPreview::SetPrinter(report::TQRPrinter* printer) {
  // Drops every connection from the old printer to this window. Without it, a change of printer
  // would leave the old run's events updating the new one's display.
  if (!printer_.isNull()) disconnect(printer_, nullptr, this, nullptr);
  printer_ = printer;
  qr_preview_->SetQRPrinter(printer);
  // Null detaches the window, as closeEvent does; the page view has been told by then.
  if (printer == nullptr) return;
  // After the preview control's own connections, so it has the page first.
  connect(printer, &report::TQRPrinter::PageAvailable, this, [this] { PageAvailable(); });
  // The run's end is its last page event: the window is complete then.
  connect(printer, &report::TQRPrinter::Finished, this, [this] { PageAvailable(); });
  connect(printer, &report::TQRPrinter::ProgressUpdate, this, [this](int percent) { ProgressUpdate(percent); });
}

report::TQuickRep* TRepoEditPreview::QuickReport() const {
  if (printer_.isNull()) return nullptr;
  // Null when the run belongs to something other than a single report, for example a composite
  // one; callers must test the result.
  return dynamic_cast<report::TQuickRep*>(printer_->ParentReport());
}

report::TQRCompositeReport* TRepoEditPreview::CompositeReport() const {
  if (printer_.isNull()) return nullptr;
  return dynamic_cast<report::TQRCompositeReport*>(printer_->ParentReport());
}

bool TRepoEditPreview::IsFinished() const {
  // Without a printer the answer is false, so a detached window counts as unfinished.
  return !printer_.isNull() && printer_->Status() == report::TQRPrinterStatus::mpFinished;
}

bool TRepoEditPreview::PreviewButtonHandled(int code, const QString& name) {
  report::TQuickRep* report = QuickReport();
  // Without a report or a handler the button is never taken as handled, whatever the shared flag
  // holds.
  if (report == nullptr || !report->OnPreviewButton) return false;
  report->OnPreviewButton(*report, this, code, name, g_preview_button_handled);
  return g_preview_button_handled;
}

// ---- Page information, progress, finish.

void TRepoEditPreview::UpdateInfo() {
  const int page = qr_preview_->PageNumber();
  const int count = qr_preview_->PageCount();
  panel2_->setText(QStringLiteral("Стр.  ") + QString::number(page) + QStringLiteral(" ") + QStringLiteral(" из ") +
                   QStringLiteral(" ") + QString::number(count));
  CheckFinished();
  ShowZoom();
  // The maximum goes before the value, because setValue clamps: moving to page 5 while the maximum
  // is still 4 would show 4.
  if (up_down_page_num_->maximum() != count) up_down_page_num_->setMaximum(std::max(count, 0));
  if (up_down_page_num_->value() != page) up_down_page_num_->setValue(page);
}

void TRepoEditPreview::CheckFinished() {
  if (!IsFinished()) {
    // A new run on the same pages (the report printing itself) is
    // finished afresh when it ends.
    finished_ = false;
    progress_bar_->setVisible(true);
    panel0_->setFrameStyle(QFrame::NoFrame);
    return;
  }
  // Several events of one run lead here, page arrivals as well as progress; only the first after
  // the end does the work below.
  if (finished_) return;
  // Set before the rest because the click below processes messages, and an event handled there may
  // call this method again.
  finished_ = true;
  SetThumbRows(qr_preview_->PageCount());
  thumb_grid_->viewport()->update();
  progress_bar_->setVisible(false);
  panel0_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  btn_print_->setEnabled(true);
  btn_print_setup_->setEnabled(true);
  // Fits the width once the pages are complete, but only if zoom and page are still those of the
  // start. click() goes through the button's signal, as a user's click would.
  if (qr_preview_->Zoom() == 100 && qr_preview_->PageNumber() < 2) zoom_to_width_->click();
}

void TRepoEditPreview::ProgressUpdate(int percent) {
  // The label moves in steps of at least 5 while the bar follows every call: 3 shows nothing, 5
  // shows "5%", 9 leaves it, 12 shows "12%".
  if (percent - last_progress_ >= 5) {
    panel1_->setText(QString::number(percent) + QLatin1Char('%'));
    last_progress_ = percent;
  }
  progress_bar_->setValue(percent);
  // Both ends clear the label and reset the mark; with the mark left at 95 the next run's small
  // percentages would not be shown.
  if (percent == 0 || percent == 100) {
    panel1_->clear();
    last_progress_ = 0;
  }
  CheckFinished();
}

void TRepoEditPreview::PageAvailable() {
  // The view has no current page until one arrives; select the first so that the user sees it
  // while the run goes on.
  if (qr_preview_->PageNumber() == 0 && qr_preview_->PageCount() > 0) qr_preview_->SetPageNumber(1);
  UpdateInfo();
  const int count = qr_preview_->PageCount();
  if (IsFinished()) {
    SetThumbRows(count);
    SetNavigationEnabled(true);
    QThread::msleep(100);
  } else {
    // During the run the newest page gets no thumbnail row yet: with 3 pages present there are 2
    // rows. The finished branch adds the last one.
    SetThumbRows(count - 1);
    SetNavigationEnabled(false);
  }
}

void TRepoEditPreview::SetNavigationEnabled(bool on) {
  // Zoom controls, the page number field and the exit button are not listed, so the user can still
  // zoom or close during a run.
  for (QToolButton* b : {btn_print_setup_, btn_print_, save_report_, load_report_, btn_find_, button_first_page_,
                         button_previous_page_, button_next_page_, button_last_page_}) {
    b->setEnabled(on);
  }
}

// ---- Zoom.

void TRepoEditPreview::ShowZoom() {
  // Keeps the combo box's own signals quiet while the text is replaced, so showing a zoom is not
  // mistaken for a choice.
  const QSignalBlocker block(check_zoom_);
  check_zoom_->setEditText(QString::number(qr_preview_->Zoom()));
}

void TRepoEditPreview::ReleaseFitButtons() {
  for (QToolButton* b : {zoom_fit_, zoom_to_width_, zoom_100_}) b->setChecked(false);
}

void TRepoEditPreview::ZoomFitClick() {
  // Pending resize events are handled first, so the fit is computed from the view's present size.
  ProcessMessages();
  qr_preview_->ZoomToFit();
  ReleaseFitButtons();
  // Set explicitly because the click has already toggled the button: a second click on a checked
  // one would otherwise leave it up.
  zoom_fit_->setChecked(true);
  ShowZoom();
  ProcessMessages();
}

void TRepoEditPreview::ZoomToWidthClick() {
  ProcessMessages();
  // Also reached from CheckFinished through the button's click, so it can run without the user
  // having touched the window.
  qr_preview_->ZoomToWidth();
  ReleaseFitButtons();
  zoom_to_width_->setChecked(true);
  ShowZoom();
  ProcessMessages();
}

void TRepoEditPreview::Zoom100Click() {
  ProcessMessages();
  // A fixed zoom, unlike the two fits, which depend on the size of the view.
  qr_preview_->SetZoom(100);
  ReleaseFitButtons();
  zoom_100_->setChecked(true);
  ShowZoom();
  ProcessMessages();
}

void TRepoEditPreview::CheckZoomActivated(int index) {
  if (index > 0) ReleaseFitButtons();
  // A chosen entry then takes the same path as typed text.
  CheckZoomEdited(check_zoom_->currentText());
}

void TRepoEditPreview::CheckZoomEdited(const QString& text) {
  bool ok = false;
  // Applied at each keystroke: typing 150 sets 1, 15 and 150 in turn. " 75 " is accepted, while
  // "75%" or an empty field leaves the zoom alone. ShowZoom is not called here, so this method
  // does not rewrite the text being typed.
  const int zoom = text.trimmed().toInt(&ok);
  if (ok) qr_preview_->SetZoom(zoom);
}

void TRepoEditPreview::resizeEvent(QResizeEvent* event) {
  vcl::TForm::resizeEvent(event);
  // A resize can arrive before the page view is built or while the window is being destroyed; both
  // are skipped.
  if (!destroying_ && qr_preview_ != nullptr) qr_preview_->UpdateZoom();
}

// ---- Auto-repeat and the zoom and page buttons.

void TRepoEditPreview::RepeatButtonClick(int button) {
  // Clicks and ticks both pass this gate, so the click that Qt sends when a held button is
  // released does not add a step.
  if (!repeat_->MayAct()) return;
  try {
    DoButtonAction(button);
  } catch (...) {
    // Navigation and zoom errors are ignored.
  }
  // Gives the keyboard back to the page view after an action, including one that failed.
  qr_preview_->setFocus();
  ProcessMessages();
}

void TRepoEditPreview::DoButtonAction(int button) {
  // Read once before the action. No range is checked here: on page 1 kPrevious passes 0, so
  // SelectPage has to cope with numbers outside the pages.
  const int page = qr_preview_->PageNumber();
  switch (button) {
    case kZoomOut:
      ReleaseFitButtons();
      // One step from 100 gives 105. The fit buttons are released first because the zoom no longer
      // matches any of them.
      qr_preview_->SetZoom(qr_preview_->Zoom() + kZoomStep);
      ShowZoom();
      break;
    case kZoomIn:
      ReleaseFitButtons();
      qr_preview_->SetZoom(qr_preview_->Zoom() - kZoomStep);
      ShowZoom();
      break;
    case kPrevious: SelectPage(page - 1); break;
    case kNext: SelectPage(page + 1); break;
    case kFirst: SelectPage(1); break;
    // While the run goes on the newest page is skipped, in line with the thumbnail rows: of 8
    // pages it selects 7, and 8 once the run is finished.
    case kLast: SelectPage(IsFinished() ? qr_preview_->PageCount() : qr_preview_->PageCount() - 1); break;
    default: break;
  }
}

// ---- Closing.

void TRepoEditPreview::closeEvent(QCloseEvent* event) {
  ProcessMessages();
  // app_window_state_ is wsNormal only when, at opening, the first MDI sibling was neither
  // maximised nor minimised.
  if (FormStyle() == vcl::TFormStyle::fsMDIChild && app_window_state_ == vcl::TWindowState::wsNormal) {
    try {
      SetWindowState(vcl::TWindowState::wsMinimized);
    } catch (...) {
    }
  }
  // The flag is shared by all previews, so one report's answer must not carry over to the next
  // window.
  g_preview_button_handled = false;
  try {
    // Detaches before the base class closes and frees the window, so no later page or progress
    // event reaches it. An error here is shown as a hint and the close goes on.
    SetPrinter(nullptr);
  } catch (const std::exception& e) {
    (void)services::ShowErrorHint(QStringLiteral("Ошибка при закрытии предварительного просмотра"),
                                  QString::fromUtf8(e.what()), -1);
  }
  vcl::TForm::closeEvent(event);
}

}  // namespace tabulon::reports
