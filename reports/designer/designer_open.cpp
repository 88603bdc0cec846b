// Opening the designer: the tool window's tool bar area and menu moved onto
// the host form, the popup menu, hooking of bands and elements (one event
// filter routes their mouse to the designer), the caption, the status bar
// and the loop that runs until the designer closes. Also the element list
// and the report properties it opens.
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control_bar.h"
#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"
#include "reports/designer/designer_frames.h"
#include "reports/designer/designer_handles.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/forms/edit_report_properties_form.h"
#include "reports/editor/forms/see_all_form.h"
#include "reports/editor/group_footer.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/preview/repo_edit_preview.h"

namespace tabulon::reports {
namespace {

constexpr const char* kBaseHintProperty = "designerBaseHint";

// Routes the mouse of every hooked control to the designer and keeps
// tooltips from showing (the status bar shows the hint).
class DesignerHook : public QObject {
 public:
  explicit DesignerHook(TRepoDesigner* designer) : designer_(designer) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    switch (event->type()) {
      case QEvent::ToolTip: return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        designer_->ReportMouseDown(widget, static_cast<QMouseEvent*>(event));
        return true;
      case QEvent::MouseMove: designer_->ReportMouseMove(widget, static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseButtonRelease: designer_->ReportMouseUp(widget, static_cast<QMouseEvent*>(event)); return true;
      default: return false;
    }
  }

 private:
  TRepoDesigner* designer_;
};

// Notices the application quitting while the designer's loop runs.
class QuitWatch : public QObject {
 public:
  QuitWatch() { QCoreApplication::instance()->installEventFilter(this); }
  bool quitting = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) quitting = true;
    return false;
  }
};

struct KindText {
  bool (*matches)(const QObject*);
  const char* text;
};

template <class T>
bool Is(const QObject* object) {
  return dynamic_cast<const T*>(object) != nullptr;
}

// First matching class wins (a shape reaching to the band's edges is a
// shape too, so it comes first).
const KindText kKindTexts[] = {
    {Is<report::TQRLabel>, "Текст"},
    {Is<report::TQRDBText>, "Поле"},
    {Is<report::TQRMemo>, "Текст, загр. из файла"},
    {Is<report::TQRImage>, "Рисунок, загр. из файла"},
    {Is<report::TQRDBImage>, "Рисунок - поле"},
    {Is<report::TQRShapeAH>, "Вертикальная линия снизу доверху"},
    {Is<report::TQRShape>, "Фигура"},
    {Is<report::TQRExpr>, "Сводные цифры"},
    {Is<report::TQRSysData>, "Системные цифры"},
    {Is<report::TQRGroup>, "Панель для группировки"},
    {Is<report::TQRBand>, "Панель для вывода"},
    {Is<report::TQRSubDetail>, "Панель детализации"},
    {Is<report::TQRRichText>, "Форматированный текст"},
};

QString KindHint(const vcl::TCustomControl& control) {
  for (const KindText& kind : kKindTexts) {
    if (kind.matches(&control)) return QString::fromUtf8(kind.text);
  }
  // Other classes keep the hint they had before the first hooking.
  const QVariant base = control.property(kBaseHintProperty);
  return base.isValid() ? base.toString() : control.toolTip();
}

bool IsDesignItem(const QObject* object) {
  return qobject_cast<const report::TQRCustomBand*>(object) != nullptr ||
         qobject_cast<const report::TQRPrintable*>(object) != nullptr;
}

}  // namespace

void TRepoDesigner::Hook(QWidget* control) {
  if (hook_ == nullptr) hook_ = new DesignerHook(this);
  if (control == nullptr) return;
  control->installEventFilter(hook_);
  control->setMouseTracking(true);
}

void TRepoDesigner::HookTree(QWidget* control) {
  report::TQuickRep* report = Report();
  for (QObject* child : control->children()) {
    auto* item = qobject_cast<vcl::TCustomControl*>(child);
    if (item == nullptr || !IsDesignItem(item)) continue;
    if (auto* group = qobject_cast<report::TQRGroup*>(item)) {
      if (report != nullptr) LinkGroupFooter(*report, group, nullptr);
    } else if (auto* band = qobject_cast<report::TQRCustomBand*>(item)) {
      if (report != nullptr) LinkGroupFooter(*report, nullptr, band);
    }
    if (EnabledMarkerOf(item) == nullptr) {
      auto* marker = new tEnabledLab(editor_, item);
      marker->setVisible(!item->Enabled());
    }
    if (!item->property(kBaseHintProperty).isValid()) item->setProperty(kBaseHintProperty, item->toolTip());
    item->setToolTip(KindHint(*item) + QStringLiteral(" : ") + item->Name());
    Hook(item);
    HookTree(item);
  }
}

void TRepoDesigner::SetEvents(QWidget* control) {
  report::TQuickRep* report = Report();
  if (control == nullptr) control = report;
  if (control == nullptr) return;
  HookTree(control);
  if (control == report) Hook(report);
  // Bands put on the report since would cover the handles and the frames.
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    for (TRectLabel* handle : HandlesOf(element)) {
      if (handle != nullptr && !handle->isHidden()) handle->raise();
    }
  }
  if (TDesignerOverlay* overlay = Overlay()) overlay->raise();
}

void TRepoDesigner::MakePopupMenu() {
  if (editor_->ThPopupMenu != nullptr) return;
  auto* popup = new vcl::TPopupMenu(editor_->Owner());
  popup->SetName(QStringLiteral("POPUPREPORT_ZK"));
  auto* active = new vcl::TMenuItem(popup);
  active->SetCaption(QStringLiteral("Активен"));
  active->setCheckable(true);
  active->OnClick = {[this](vcl::TComponent*) { ToggleEnabledClick(); }, this};
  auto* line = new vcl::TMenuItem(popup);
  line->SetCaption(QStringLiteral("-"));
  auto* remove = new vcl::TMenuItem(popup);
  remove->SetCaption(QStringLiteral("Удалить"));
  remove->SetShortCut(QKeySequence(Qt::Key_Delete));
  remove->OnClick = {[this](vcl::TComponent*) { OnDeleteItemClick(); }, this};
  popup->Add(active);
  popup->Add(line);
  popup->Add(remove);
  QObject::connect(popup, &QMenu::aboutToShow, hook_.data(), [this] { PopupMenuPopup(); });
  active_item_ = active;
  delete_item_ = remove;
  editor_->ThPopupMenu = popup;
}

void TRepoDesigner::MakeStatusBar() {
  if (thStatusBar != nullptr) return;
  auto* bar = new QStatusBar();
  bar->setObjectName(QStringLiteral("thStatusBar"));
  bar->setSizeGripEnabled(false);
  const int widths[] = {70, 50, 0};
  for (size_t i = 0; i < status_panels_.size(); ++i) {
    auto* panel = new QLabel(bar);
    if (widths[i] > 0) {
      panel->setFixedWidth(widths[i]);
      panel->setAlignment(Qt::AlignCenter);
      bar->addWidget(panel);
    } else {
      bar->addWidget(panel, 1);
    }
    status_panels_[i] = panel;
  }
  thStatusBar = bar;
}

void TRepoDesigner::MoveToolAreaToHost() {
  vcl::TForm* host = editor_->HostForm();
  if (host == nullptr) return;
  TQREditPanelForm& panel = PanelForm();
  auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
  if (layout == nullptr) {
    if (host->layout() != nullptr) return;
    // Top down: the tool bar area, the scroll box taking the rest, the
    // status bar; the menu bar above them all.
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (auto* box = host->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) layout->addWidget(box, 1);
    if (thStatusBar != nullptr) {
      thStatusBar->setParent(host);
      layout->addWidget(thStatusBar);
      thStatusBar->show();
    }
  }
  if (panel.MainMenuEditor != nullptr) layout->setMenuBar(panel.MainMenuEditor);
  if (panel.ControlBarTop11 != nullptr) {
    panel.ControlBarTop11->setParent(host);
    layout->insertWidget(0, panel.ControlBarTop11);
    panel.ControlBarTop11->show();
  }
  moved_panel_ = &panel;
}

void TRepoDesigner::Edit() {
  report::TQuickRep* report = Report();
  vcl::TForm* host = editor_->HostForm();
  if (report == nullptr || host == nullptr) return;
  Hook(nullptr);

  // 1. The tool window, its commands and its close.
  const bool first = Panel() == nullptr;
  TQREditPanelForm& panel = PanelForm();
  if (first) {
    if (panel.BtnParam != nullptr)
      QObject::connect(panel.BtnParam, &QToolButton::clicked, hook_.data(), [this] { ShowReportProperties(); });
    if (panel.BtnSeeAll != nullptr)
      QObject::connect(panel.BtnSeeAll, &QToolButton::clicked, hook_.data(), [this] { ShowElementList(); });
    if (panel.NSave != nullptr)
      QObject::connect(panel.NSave, &QAction::triggered, hook_.data(), [this] { SaveVariant(); });
    if (panel.NChangeVariantName != nullptr) {
      QObject::connect(panel.NChangeVariantName, &QAction::triggered, hook_.data(), [this] { RenameVariant(); });
    }
    panel.OnClose = {[this](vcl::TComponent*, vcl::TCloseAction&) { editor_->HostFormClose(); }, this};
  }
  // 2.-3.
  InitRepoEditSettings();
  MakePopupMenu();
  if (delete_item_ != nullptr) host->addAction(delete_item_);
  // 4. Bands, elements and the report.
  SetEvents(nullptr);
  // 5. The host form closes through the tool window.
  if (host->OnClose.Data != &panel) {
    panel.FOldOnClose = host->OnClose;
    host->OnClose = {[p = &panel](vcl::TComponent* sender, vcl::TCloseAction& action) { p->ThOnClose(sender, action); },
                     &panel};
  }
  // 8. (before the layout takes the parts) the status bar.
  MakeStatusBar();
  if (moved_panel_ != Panel()) MoveToolAreaToHost();
  // 6. Maximised, scrolled to the top left, the report at (0, 0).
  host->SetWindowState(vcl::TWindowState::wsMaximized);
  if (auto* box = host->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
    box->horizontalScrollBar()->setValue(0);
    box->verticalScrollBar()->setValue(0);
  }
  report->SetBounds(0, 0, report->Width(), report->Height());
  // 7. The caption with the datasets.
  QString caption = host->windowTitle() + QStringLiteral(" :Таблица: ");
  db::TDataSet* own = report->DataSet();
  if (own != nullptr) caption += own->Name();
  vcl::TComponent* owner = editor_->GetElementsOwner();
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* data_set = dynamic_cast<db::TDataSet*>(owner->Components(i));
    if (data_set != nullptr && data_set != own) caption += QStringLiteral(",") + data_set->Name();
  }
  host->setWindowTitle(caption);
  // 9. Editing; the host's style follows the preview style switch.
  editor_->IsEditing = true;
  const auto* main_form = dynamic_cast<const vcl::TForm*>(vcl::MainForm());
  const bool mdi_frame = main_form != nullptr && main_form->FormStyle() == vcl::TFormStyle::fsMDIForm;
  if (mdi_frame || PreviewFormStyle() == vcl::TFormStyle::fsNormal) host->SetFormStyle(PreviewFormStyle());
  // 10. Shown; disabled elements hidden by the tool window's button.
  host->show();
  if (panel.EditHideDisabled != nullptr) {
    panel.EditHideDisabled->setChecked(false);
    Q_EMIT panel.EditHideDisabled->clicked(false);
  }
  // 11. The loop. Freeing the host form frees the editor and this
  // designer (and its hook) with it: the loop asks the guards before it
  // touches a member, and nothing of this object is used after it.
  QuitWatch quit;
  QPointer<vcl::TForm> guard(host);
  const QPointer<QObject> alive(hook_);
  QEventLoop loop;
  while (alive != nullptr && guard != nullptr && editor_->IsEditing && guard->isVisible() && !quit.quitting &&
         !QCoreApplication::closingDown()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  if (alive == nullptr) return;
  // A drag the close cut short ends without applying, so neither its
  // frames nor its cursor outlive the designer.
  delete SelRegFrame;
  SelRegFrame = nullptr;
  if (GetFrameStyle() != TFrameStyle::fsNone) SetFrameStyle(TFrameStyle::fsNone);
  SetScreenCursor(std::nullopt);
}

void TRepoDesigner::UpdateStatusBar(QPoint report_pos, QWidget* control) {
  if (status_panels_[0] == nullptr) return;
  status_panels_[0]->setText(QString::number(report_pos.x()) + QStringLiteral(":") + QString::number(report_pos.y()));
  const int zoom = Report() != nullptr ? Report()->Zoom() : 100;
  status_panels_[1]->setText(QStringLiteral("  ") + QString::number(zoom) + QStringLiteral("%"));
  auto* item = qobject_cast<vcl::TCustomControl*>(control);
  if (item == nullptr) {
    status_panels_[2]->setText(QString());
    return;
  }
  status_panels_[2]->setText(QStringLiteral("  ") + item->toolTip() + QStringLiteral(" : ") +
                             QString::number(item->Left()) + QStringLiteral(":") + QString::number(item->Top()));
}

QString TRepoDesigner::StatusText(int panel) const {
  if (panel < 0 || panel >= static_cast<int>(status_panels_.size())) return QString();
  const QLabel* label = status_panels_[static_cast<size_t>(panel)];
  return label != nullptr ? label->text() : QString();
}

void TRepoDesigner::ShowElementList() {
  report::TQuickRep* report = Report();
  if (report == nullptr) return;
  TSeeAllForm form(editor_);
  form.ThEditor = editor_;
  static_cast<void>(form.ShowModal());
  auto* chosen = dynamic_cast<vcl::TCustomControl*>(form.UserVibor);
  if (chosen == nullptr) return;
  FSelectedList.Clear();
  FSelectedList.Add(chosen);
  const QPoint cursor = report->mapFromGlobal(QCursor::pos());
  OldX = cursor.x();
  OldY = cursor.y();
  SetFrameStyle(TFrameStyle::fsMove);
  SetRectCoord();
}

void TRepoDesigner::ShowReportProperties() {
  auto* form = new TEditReportPropertiesForm(editor_);
  EdF = form;
  form->ThRepEdit = editor_;
  form->OnStored = [this] { RefreshPanel(); };
  form->OnDefault = [this] {
    if (TQREditPanelForm* panel = Panel()) panel->SpeedButtonClearClick();
    return !editor_->IsEditing;
  };
  static_cast<void>(form->ShowModal());
  delete EdF.data();
  EdF = nullptr;
}

}  // namespace tabulon::reports
