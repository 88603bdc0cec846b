// The second engine's designer window (see frx_designer.h): menu and tool
// bar commands, the tree of nodes, the property table and the page view,
// all kept in step through the designer model.
#include "platform/frx/frx_designer.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/frx/frx_designer_page.h"
#include "platform/frx/frx_report.h"
#include "platform/vcl/exception_handler.h"

namespace tabulon::frx {

namespace {

// Builds the designer window and keeps a tree, a property table and a page view on one shared
// selection. Commands go to the designer model, which edits the report's model. Adding and
// deleting come back through AfterStructureEdit, which settles the selection and refills the
// views; a changed cell goes through PropertyEdited, and a click in the tree or on the page
// through SelectNode. Nodes are known by their page, band and object indexes, which these roles
// store in the tree. The `filling` flag keeps signals raised by a refill from being taken for the
// user's actions.
constexpr int kPageRole = Qt::UserRole;
constexpr int kBandRole = Qt::UserRole + 1;
constexpr int kObjectRole = Qt::UserRole + 2;

// The order of the band menu. Where an added band lands on the page is decided by BandRank in the
// designer model, not by this list.
constexpr TfrxBandKind kBandKinds[] = {
    TfrxBandKind::ReportTitle,  TfrxBandKind::ReportSummary, TfrxBandKind::PageHeader,    TfrxBandKind::PageFooter,
    TfrxBandKind::ColumnHeader, TfrxBandKind::ColumnFooter,  TfrxBandKind::Header,        TfrxBandKind::Footer,
    TfrxBandKind::MasterData,   TfrxBandKind::DetailData,    TfrxBandKind::SubdetailData, TfrxBandKind::GroupHeader,
    TfrxBandKind::GroupFooter,  TfrxBandKind::Child,         TfrxBandKind::Overlay,
};
constexpr TfrxObjectKind kObjectKinds[] = {TfrxObjectKind::Memo, TfrxObjectKind::Picture, TfrxObjectKind::Line,
                                           TfrxObjectKind::Shape, TfrxObjectKind::Barcode};

// Reads back the three indexes NewNode stored; no node gives the empty item, which IsValid
// refuses.
TfrxDesignerItem ItemOf(const QTreeWidgetItem* node) {
  if (node == nullptr) return {};
  return {node->data(0, kPageRole).toInt(), node->data(0, kBandRole).toInt(), node->data(0, kObjectRole).toInt()};
}

// The node has no parent yet: the caller must hand it to the tree or to another node, which then
// owns it.
QTreeWidgetItem* NewNode(const TfrxDesignerItem& item, const QString& text) {
  auto* node = new QTreeWidgetItem(QStringList{text});
  node->setData(0, kPageRole, item.Page);
  node->setData(0, kBandRole, item.Band);
  node->setData(0, kObjectRole, item.Object);
  return node;
}

QString WindowCaption(const TfrxReport& report) {
  const QString file = report.FileName.isEmpty() ? QStringLiteral("(новый отчет)") : report.FileName;
  return QStringLiteral("Дизайнер отчетов - ") + file;
}

}  // namespace

struct TfrxDesignerForm::Impl {
  // The designer's settings are read once, here, so changing them while the window is open does
  // not affect what it adds.
  Impl(TfrxDesignerForm& form, TfrxReport& report)
      : owner(form), model(report.Model(), DesignerDefaults(report.Designer)) {}

  TfrxDesignerForm& owner;
  TfrxDesignerModel model;
  // Indexes, not pointers: after nodes are added or removed they may mean another node or none, so
  // AfterStructureEdit and Reload check them before refilling the views.
  TfrxDesignerItem selection;
  QTreeWidget* tree = nullptr;
  QTableWidget* properties = nullptr;
  TfrxDesignerPageView* page_view = nullptr;
  QAction* delete_action = nullptr;
  // The commands that need a band to add to; ShowSelection enables them while TargetBand gives
  // one.
  std::vector<QAction*> object_actions;
  bool filling = false;  // the widgets are being filled from the model

  void Build();
  void FillTree();
  void FillProperties();
  void ShowSelection();
  void SelectNode(const TfrxDesignerItem& item);
  void PropertyEdited(QTableWidgetItem* cell);
  void AfterStructureEdit(const TfrxDesignerItem& select);
  // The band an added object goes to: the selected band, or the band of
  // the selected object.
  [[nodiscard]] TfrxDesignerItem TargetBand() const;
};

// Runs once, from the constructor and before the first Reload: the fill methods use the widget
// pointers set here without checking them.
void TfrxDesignerForm::Impl::Build() {
  auto* layout = new QVBoxLayout(&owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* menu_bar = new QMenuBar(&owner);
  layout->setMenuBar(menu_bar);
  auto* tool_bar = new QToolBar(&owner);
  tool_bar->setObjectName(QStringLiteral("ToolBar"));
  layout->addWidget(tool_bar);

  // Adding the action to the window as well ties its shortcut to the window and not just to the
  // menu. The lambda captures locals by reference, so it must not be kept beyond Build; the slots
  // below capture `this` instead.
  const auto new_action = [&](const QString& name, const QString& text) {
    auto* action = new QAction(text, &owner);
    action->setObjectName(name);
    owner.addAction(action);
    return action;
  };

  QMenu* report_menu = menu_bar->addMenu(QStringLiteral("&Отчет"));
  QAction* save = new_action(QStringLiteral("SaveAction"), QStringLiteral("&Сохранить"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // A failed write raises an exception, which has to be dealt with inside the slot: it must not
  // travel through Qt's signal dispatch.
  QObject::connect(save, &QAction::triggered, &owner, [this] { vcl::RunGuarded([&] { owner.Save(false); }); });
  QAction* save_as = new_action(QStringLiteral("SaveAsAction"), QStringLiteral("Сохранить &как..."));
  QObject::connect(save_as, &QAction::triggered, &owner, [this] { vcl::RunGuarded([&] { owner.Save(true); }); });
  QAction* close = new_action(QStringLiteral("CloseAction"), QStringLiteral("&Закрыть"));
  QObject::connect(close, &QAction::triggered, &owner, [this] { owner.close(); });
  report_menu->addAction(save);
  report_menu->addAction(save_as);
  report_menu->addSeparator();
  report_menu->addAction(close);

  QMenu* edit_menu = menu_bar->addMenu(QStringLiteral("&Правка"));
  QAction* add_page = new_action(QStringLiteral("AddPageAction"), QStringLiteral("Добавить &страницу"));
  QObject::connect(add_page, &QAction::triggered, &owner, [this] { AfterStructureEdit(model.AddPage()); });
  edit_menu->addAction(add_page);
  QMenu* band_menu = edit_menu->addMenu(QStringLiteral("Добавить &бэнд"));
  for (const TfrxBandKind kind : kBandKinds) {
    QAction* action = new_action(QStringLiteral("Add%1Action").arg(BandKindName(kind)), BandKindName(kind));
    QObject::connect(action, &QAction::triggered, &owner, [this, kind] {
      // With nothing selected the band goes to the first page.
      const int page = selection.Page >= 0 ? selection.Page : 0;
      AfterStructureEdit(model.AddBand(page, kind));
    });
    band_menu->addAction(action);
  }
  QMenu* object_menu = edit_menu->addMenu(QStringLiteral("Добавить &объект"));
  for (const TfrxObjectKind kind : kObjectKinds) {
    QAction* action = new_action(QStringLiteral("Add%1Action").arg(ObjectKindName(kind)), ObjectKindName(kind));
    // TargetBand is asked when the command runs, so the object goes to the band selected at that
    // moment.
    QObject::connect(action, &QAction::triggered, &owner,
                     [this, kind] { AfterStructureEdit(model.AddObject(TargetBand(), kind)); });
    object_menu->addAction(action);
    tool_bar->addAction(action);
    object_actions.push_back(action);
  }
  edit_menu->addSeparator();
  delete_action = new_action(QStringLiteral("DeleteAction"), QStringLiteral("&Удалить"));
  delete_action->setShortcut(QKeySequence::Delete);
  QObject::connect(delete_action, &QAction::triggered, &owner, [this] {
    TfrxDesignerItem next;
    // `next` is filled only when something was deleted; a refusal, as for the last page, leaves
    // the views as they are.
    if (model.Delete(selection, &next)) AfterStructureEdit(next);
  });
  edit_menu->addAction(delete_action);
  // The object buttons are already on the bar. Save goes in before the first of them, and the
  // separator before index 1, which is by then the first object button: Save, separator, objects,
  // separator, Delete.
  tool_bar->insertAction(tool_bar->actions().value(0), save);
  tool_bar->insertSeparator(tool_bar->actions().value(1));
  tool_bar->addSeparator();
  tool_bar->addAction(delete_action);

  auto* splitter = new QSplitter(Qt::Horizontal, &owner);
  layout->addWidget(splitter, 1);
  tree = new QTreeWidget(splitter);
  tree->setObjectName(QStringLiteral("Tree"));
  tree->setHeaderHidden(true);
  // Clearing and refilling the tree moves its current node too, with null when none is left; both
  // cases are skipped here.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &owner, [this](QTreeWidgetItem* current) {
    if (!filling && current != nullptr) SelectNode(ItemOf(current));
  });

  auto* scroll = new QScrollArea(splitter);
  scroll->setBackgroundRole(QPalette::Dark);
  page_view = new TfrxDesignerPageView(model, scroll);
  page_view->setObjectName(QStringLiteral("PageView"));
  scroll->setWidget(page_view);
  // The page view just reports the click; the new selection reaches it again through SelectNode
  // and ShowSelection.
  QObject::connect(page_view, &TfrxDesignerPageView::ItemClicked, &owner,
                   [this](const TfrxDesignerItem& item) { SelectNode(item); });

  // The splitter orders its panes by creation: tree, page, table. The stretch factors and sizes
  // below count on that order.
  properties = new QTableWidget(0, 2, splitter);
  properties->setObjectName(QStringLiteral("Properties"));
  properties->setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
  properties->verticalHeader()->hide();
  properties->verticalHeader()->setDefaultSectionSize(properties->fontMetrics().height() + 6);
  properties->horizontalHeader()->setStretchLastSection(true);
  properties->setSelectionMode(QAbstractItemView::SingleSelection);
  // itemChanged is raised for cells set by code as well, so without the flag each refill would be
  // written back to the model as edits.
  QObject::connect(properties, &QTableWidget::itemChanged, &owner, [this](QTableWidgetItem* cell) {
    if (!filling) PropertyEdited(cell);
  });

  // The page pane, index 1, takes the extra width when the window grows; the tree and the table
  // keep theirs.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 0);
  splitter->setSizes({220, 640, 280});
}

// Rebuilds the whole tree, because adding or deleting a node shifts the indexes stored in its
// later siblings. The node matching the selection is remembered on the way and made current at the
// end.
void TfrxDesignerForm::Impl::FillTree() {
  filling = true;
  tree->clear();
  const TfrxReportModel& report = model.Model();
  QTreeWidgetItem* current = nullptr;
  for (int p = 0; p < static_cast<int>(report.Pages.size()); ++p) {
    const TfrxPage& page = report.Pages[p];
    QTreeWidgetItem* page_node = NewNode({p, -1, -1}, page.Name);
    tree->addTopLevelItem(page_node);
    if (selection == TfrxDesignerItem{p, -1, -1}) current = page_node;
    for (int b = 0; b < static_cast<int>(page.Bands.size()); ++b) {
      const TfrxBand& band = page.Bands[b];
      QTreeWidgetItem* band_node = NewNode({p, b, -1}, band.Name + QStringLiteral(": ") + BandClassName(band.Kind));
      page_node->addChild(band_node);
      if (selection == TfrxDesignerItem{p, b, -1}) current = band_node;
      for (int o = 0; o < static_cast<int>(band.Objects.size()); ++o) {
        const TfrxObject& object = band.Objects[o];
        QTreeWidgetItem* object_node =
            NewNode({p, b, o}, object.Name + QStringLiteral(": ") + ObjectClassName(object.Kind));
        band_node->addChild(object_node);
        if (selection == TfrxDesignerItem{p, b, o}) current = object_node;
      }
    }
  }
  tree->expandAll();
  // Must come before the flag is cleared: otherwise the change of current node would call
  // SelectNode from inside the refill.
  if (current != nullptr) tree->setCurrentItem(current);
  filling = false;
}

// An invalid selection has no rows and so empties the table. setItem deletes the cell it replaces,
// so pointers to cells taken before this call are dead after it.
void TfrxDesignerForm::Impl::FillProperties() {
  filling = true;
  const auto rows = model.Properties(selection);
  properties->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    auto* name = new QTableWidgetItem(rows[r].Name);
    // Not editable: PropertyEdited uses this text as the key of the property to set.
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    properties->setItem(r, 0, name);
    auto* value = new QTableWidgetItem(rows[r].Value);
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    properties->setItem(r, 1, value);
  }
  filling = false;
}

// Brings the page view and the commands in line with the selection; the tree and the table are
// filled separately.
void TfrxDesignerForm::Impl::ShowSelection() {
  if (selection.Page >= 0 && selection.Page != page_view->Page()) page_view->SetPage(selection.Page);
  page_view->SetSelection(selection);
  const bool any = model.IsValid(selection);
  // Follows the model's rule that the last page stays: with one page, Delete is off while the page
  // is selected but on for its bands and objects.
  delete_action->setEnabled(any && !(selection.IsPage() && model.Model().Pages.size() < 2));
  const bool band = model.IsValid(TargetBand());
  for (QAction* action : object_actions) action->setEnabled(band);
}

void TfrxDesignerForm::Impl::SelectNode(const TfrxDesignerItem& item) {
  if (!model.IsValid(item)) return;
  // Selecting the same node again does nothing, so views that report back the selection they were
  // just given cause no loop.
  if (item == selection) return;
  selection = item;
  FillTree();
  FillProperties();
  ShowSelection();
}

// Passes one edited value to the model. The tree is refilled only for an accepted name, since its
// labels show no other property that can be edited here.
void TfrxDesignerForm::Impl::PropertyEdited(QTableWidgetItem* cell) {
  if (cell->column() != 1) return;
  const QTableWidgetItem* name = properties->item(cell->row(), 0);
  if (name == nullptr) return;
  const bool names_node = name->text() == QLatin1String("Name");
  // A refused value is put back to the one the model keeps.
  if (model.SetProperty(selection, name->text(), cell->text()) && names_node) FillTree();
  // The whole table is refilled because one edit can change several rows: a new PaperSize also
  // sets PaperWidth and PaperHeight. It also shows the value in the model's own form, so " 12.50 "
  // turns into "12.5". `cell` must not be used after this.
  FillProperties();
  page_view->ModelChanged();
}

// A refused edit hands in an invalid item, and the old selection then stays; if that no longer
// exists either, the first page is selected.
void TfrxDesignerForm::Impl::AfterStructureEdit(const TfrxDesignerItem& select) {
  if (model.IsValid(select)) selection = select;
  if (!model.IsValid(selection)) selection = {0, -1, -1};
  // Set even when the number is the same, which ShowSelection would skip: after deleting page 0 of
  // two, index 0 stands for a different page.
  page_view->SetPage(std::max(selection.Page, 0));
  FillTree();
  FillProperties();
  ShowSelection();
}

// For an object {0, 2, 5} this is its band {0, 2, -1}. A page or a stale selection gives the empty
// item, for which AddObject adds nothing.
TfrxDesignerItem TfrxDesignerForm::Impl::TargetBand() const {
  if (!model.IsValid(selection) || selection.Band < 0) return {};
  return {selection.Page, selection.Band, -1};
}

// Build must come before Reload, which fills the widgets. Since Reload adds a page to a report
// that has none, merely opening the window can change the model.
TfrxDesignerForm::TfrxDesignerForm(TfrxReport& report, QWidget* parent)
    : vcl::TForm(nullptr, QStringLiteral("TfrxDesignerForm"), parent),
      report_(report),
      impl_(std::make_unique<Impl>(*this, report)) {
  setAttribute(Qt::WA_DeleteOnClose);
  CloseAction = vcl::TCloseAction::caFree;
  setWindowTitle(WindowCaption(report));
  resize(1180, 760);
  impl_->Build();
  impl_->selection = {0, -1, -1};
  Reload();
}

// Members are destroyed before the base class deletes the child widgets, so a signal raised during
// that deletion would reach slots whose Impl is gone.
TfrxDesignerForm::~TfrxDesignerForm() {
  DoDestroy();
  // The child widgets go after the editing state they signal into: they
  // signal nothing more.
  impl_->tree->blockSignals(true);
  impl_->properties->blockSignals(true);
  impl_->page_view->blockSignals(true);
}

// An assigned handler decides alone, with no fallback to the file when it returns false.
// SaveToFile reports failure by an exception, which leaves before `saved` and the caption are
// updated.
bool TfrxDesignerForm::Save(bool save_as) {
  bool saved = false;
  if (report_.Designer != nullptr && report_.Designer->OnSaveReport) {
    saved = report_.Designer->OnSaveReport(report_, save_as);
  } else if (!save_as && !report_.FileName.isEmpty()) {
    report_.SaveToFile(report_.FileName);
    saved = true;
  }
  // The handler may have named the report's file.
  setWindowTitle(WindowCaption(report_));
  return saved;
}

TfrxDesignerItem TfrxDesignerForm::Selection() const { return impl_->selection; }

void TfrxDesignerForm::Select(const TfrxDesignerItem& item) { impl_->SelectNode(item); }

TfrxDesignerModel& TfrxDesignerForm::DesignerModel() const { return impl_->model; }

// The order matters: first there must be a page, then the selection must be valid, and only then
// can the views be filled from it. SetPage is called without comparing numbers, as the page behind
// the same index may have changed.
void TfrxDesignerForm::Reload() {
  if (impl_->model.Model().Pages.empty()) impl_->model.Model().Pages.emplace_back();
  if (!impl_->model.IsValid(impl_->selection)) impl_->selection = {0, -1, -1};
  impl_->page_view->SetPage(impl_->selection.Page);
  impl_->FillTree();
  impl_->FillProperties();
  impl_->ShowSelection();
}

}  // namespace tabulon::frx
