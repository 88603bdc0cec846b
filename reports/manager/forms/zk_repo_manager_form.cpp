// The print manager's dialog: its controls and popup menu, the variant
// tree's nodes (store nodes underlined), the popup's enabling rules, and
// deleting and copying variants on disk or in the file store.
#include "reports/manager/forms/zk_repo_manager_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

#include "platform/report/qr_printers.h"
#include "platform/rtl/exceptions.h"
#include "reports/editor/forms/var_confirm_form.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/manager/forms/repo_manager_form_style_form.h"
#include "reports/manager/forms/repo_manager_images.h"
#include "reports/manager/forms/save_dialog_form.h"
#include "reports/manager/repo_manager.h"
#include "services/core/file_names.h"
#include "services/gui/confirm_form.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/show_hint.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

// Runs the dialog in which a user picks a report variant and what to do with it. Commands such as
// print, preview and edit close the dialog with a result code for the caller, while deleting,
// copying and the preview style are carried out here. A tree node holds its variant's name, an
// image index that gives the report kind, and a mark telling disk from store; the handlers build
// file names from these through the manager. Deleting and copying touch the tree only after the
// file operation has ended without an exception.
constexpr QSize kClientSize(430, 300);
// Where a node keeps its image index and its data.
constexpr int kImageRole = Qt::UserRole;
// NodeImage and NodeData read these same roles back, so a node made without them has no kind or
// place.
constexpr int kDataRole = Qt::UserRole + 1;
// Store files are put with this kind, as the other writers of reports do.
constexpr int kStoreFileKind = 2;

const QString kDefaultPrinterEntry = QStringLiteral("По умолчанию");

void Warn(const QString& message) { services::ShowWarningHint(message, QStringLiteral(" "), -1); }
void Fail(const QString& message) { services::ShowErrorHint(message, QStringLiteral(" "), -1); }

QAction* NewMenuItem(QMenu* menu, const char* name, const QString& text, const QIcon& image) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  action->setIcon(image);
  return action;
}

QAction* NewSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

// A variant node: sorts by its text with letter case ignored (as people
// read a list of names), ties broken by the exact text so the order never
// depends on insertion.
class VariantNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // The tree calls this when it sorts. "abc" and "ABC" tie in the first comparison, and the exact
  // one then puts "ABC" first.
  bool operator<(const QTreeWidgetItem& other) const override {
    const QString mine = text(0);
    const QString theirs = other.text(0);
    const int folded = mine.compare(theirs, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : mine < theirs;
  }
};

// The disk file a report file name stands for: the file found with its
// extension's case ignored, else the name itself (which may name
// something that is not a file, or nothing).
QString DiskFileOf(const QString& file_name) {
  const QString found = FindReportFile(file_name);
  return found.isEmpty() ? file_name : found;
}

// Removes a disk variant; a file that is not there is already gone.
void DeleteDiskFile(const QString& file_name) {
  const QString disk_name = DiskFileOf(file_name);
  // Without this test a missing file would make remove() fail and the node could not be deleted. A
  // folder of that name passes the test, fails in remove() and is reported.
  if (!QFileInfo::exists(disk_name)) return;
  QFile file(disk_name);
  if (!file.remove()) {
    throw vcl::Exception(QStringLiteral("Не удалось удалить файл \"%1\": %2").arg(disk_name, file.errorString()));
  }
}

// Copies a disk variant to a new disk name, never over an existing file.
void CopyDiskFile(const QString& source_name, const QString& target_name) {
  const QString disk_source = DiskFileOf(source_name);
  QFile source(disk_source);
  // QFile::copy returns false when the target exists, which is what protects an existing file
  // here.
  if (!source.copy(target_name)) {
    throw vcl::Exception(QStringLiteral("Не удалось скопировать файл \"%1\" в \"%2\": %3")
                             .arg(disk_source, target_name, source.errorString()));
  }
}

}  // namespace

TzkRepoManagerForm::TzkRepoManagerForm(TRepoManager* owner)
    : viewer::TModalDialogForm(owner, QStringLiteral("TzkRepoManagerForm"), kClientSize), manager_(owner) {
  SetName(QStringLiteral("zkRepoManagerForm"));
  setWindowTitle(QStringLiteral("  Диспетчер печати"));
  // The images must be loaded first, because the controls and the menu take their icons from this
  // list. The menu in turn needs the tree and buttons to connect to, and FormCreate needs all of
  // them.
  for (int i = 0; i < kRepoManagerImageCount; ++i) ImageList1.append(RepoManagerImage(i));
  CreateControls();
  CreatePopupMenu();
  FormCreate();
}

TzkRepoManagerForm::~TzkRepoManagerForm() = default;

void TzkRepoManagerForm::CreateControls() {
  const TPrintDialogControls controls = NewPrintDialogControls(this, QRect(8, 8, 250, 284), 266);
  EditCurrentVariant = controls.tree;
  // With sorting on, nodes added later go straight to their sorted place, so an index passed to
  // Node() follows the sorted order, not the order of adding.
  EditCurrentVariant->setSortingEnabled(true);
  EditCurrentVariant->sortByColumn(0, Qt::AscendingOrder);
  Label1 = controls.printer_label;
  ListPrinters = controls.printers;
  LabCopyes = controls.copies_label;
  SpinEditCount = controls.copies;
  CheckInOnePaper = controls.one_paper;
  CheckInOnePaper->setEnabled(false);

  BitBtnPrint = NewButton(
      {"BitBtnPrint", QStringLiteral("Печать"), QRect(266, 112, 156, 27), kRepoResultPrint, ButtonRole::kDefault});
  BitBtnPrint->setIcon(ImageList1.value(2));
  BitBtnPreview = NewButton(
      {"BitBtnPreview", QStringLiteral("На экран"), QRect(266, 144, 156, 27), kRepoResultPreview, ButtonRole::kPlain});
  BitBtnPreview->setIcon(ImageList1.value(1));
  BitBtnExport = NewButton(
      {"BitBtnExport", QStringLiteral("Экспорт"), QRect(266, 176, 156, 27), kRepoResultExport, ButtonRole::kPlain});
  // The front end asks for the target file when none is given.
  connect(BitBtnExport, &QPushButton::clicked, this, [this] { manager_->ExportFileName.clear(); });
  BitBtnEdit = NewButton(
      {"BitBtnEdit", QStringLiteral("Редактор"), QRect(266, 208, 156, 27), kRepoResultEdit, ButtonRole::kPlain});
  BitBtnEdit->setIcon(ImageList1.value(3));
  BitBtnNo = NewButton(
      {"BitBtnNo", QStringLiteral("Отмена"), QRect(266, 265, 122, 27), kRepoResultCancel, ButtonRole::kCancel});
  // Its result is mrNone because a click opens the style dialog on top and is not meant to end
  // this one.
  BtnStyle = NewButton({"BtnStyle", QString(), QRect(395, 265, 27, 27), vcl::mrNone, ButtonRole::kPlain});
  BtnStyle->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  BtnStyle->setToolTip(PreviewStyleHint());
  connect(BtnStyle, &QPushButton::clicked, this, [this] { BtnStyleClick(); });
}

void TzkRepoManagerForm::CreatePopupMenu() {
  zkPopupMenu1 = new QMenu(this);
  zkPopupMenu1->setObjectName(QStringLiteral("zkPopupMenu1"));
  N1 = NewMenuItem(zkPopupMenu1, "N1", QStringLiteral("На экран (предварительный просмотр)"), ImageList1.value(1));
  // Also decides what a double click on the tree does, since that handler triggers the default
  // action.
  zkPopupMenu1->setDefaultAction(N1);
  N2 = NewMenuItem(zkPopupMenu1, "N2", QStringLiteral("Печать"), ImageList1.value(2));
  N3 = NewSeparator(zkPopupMenu1, "N3");
  NEdit = NewMenuItem(zkPopupMenu1, "NEdit", QStringLiteral("Редактировать"), ImageList1.value(3));
  NDelete = NewMenuItem(zkPopupMenu1, "NDelete", QStringLiteral("Удалить"), ImageList1.value(5));
  N7 = NewSeparator(zkPopupMenu1, "N7");
  NCloneReport = NewMenuItem(zkPopupMenu1, "NCloneReport", QStringLiteral("Создать копию выбранного отчета"), QIcon());
  NCloneReport->setToolTip(NCloneReport->text());
  NCloneReport->setStatusTip(NCloneReport->text());
  NConverterQR2FR =
      NewMenuItem(zkPopupMenu1, "NConverterQR2FR", QStringLiteral("Конвертировать QuickReport в FastReport"), QIcon());
  N5 = NewSeparator(zkPopupMenu1, "N5");
  NCreateFR =
      NewMenuItem(zkPopupMenu1, "NCreateFR", QStringLiteral("Создать новый отчет FastReport"), ImageList1.value(6));
  NCreateXLS =
      NewMenuItem(zkPopupMenu1, "NCreateXLS", QStringLiteral("Создать новый отчет Excel"), ImageList1.value(7));
  NCreateQR =
      NewMenuItem(zkPopupMenu1, "NCreateQR", QStringLiteral("Создать новый отчет QuickReport"), ImageList1.value(0));

  // These entries press the matching buttons, so both ways share one result code and one set of
  // click handlers. QAbstractButton::click() does nothing on a disabled button, so a button's
  // state binds its menu entry too.
  connect(N1, &QAction::triggered, this, [this] { BitBtnPreview->click(); });
  connect(N2, &QAction::triggered, this, [this] { BitBtnPrint->click(); });
  connect(NEdit, &QAction::triggered, this, [this] { BitBtnEdit->click(); });
  connect(NDelete, &QAction::triggered, this, [this] { NDeleteClick(); });
  connect(NCloneReport, &QAction::triggered, this, [this] { NCloneReportClick(); });
  // The commands without a button of their own set the dialog's result directly.
  connect(NConverterQR2FR, &QAction::triggered, this, [this] { SetModalResult(kRepoResultConvert); });
  connect(NCreateFR, &QAction::triggered, this, [this] { SetModalResult(kRepoResultNewFR); });
  connect(NCreateXLS, &QAction::triggered, this, [this] { SetModalResult(kRepoResultNewXLS); });
  connect(NCreateQR, &QAction::triggered, this, [this] { SetModalResult(kRepoResultNewQR); });
  // The enabling depends on the selected node, so it is worked out anew each time the menu opens.
  connect(zkPopupMenu1, &QMenu::aboutToShow, this, [this] { zkPopupMenu1Popup(); });

  PopupOnRightClick(EditCurrentVariant, zkPopupMenu1, [this](QTreeWidgetItem* item) { Select(item); });
  // A double click runs the menu's default entry.
  connect(EditCurrentVariant, &QTreeWidget::itemDoubleClicked, this,
          [this] { zkPopupMenu1->defaultAction()->trigger(); });
}

void TzkRepoManagerForm::FormCreate() {
  const bool editing = EditSwitch();
  // NConverterQR2FR is left out because zkPopupMenu1Popup sets its state at each opening of the
  // menu.
  for (QAction* action : {NEdit, NDelete, NCloneReport, NCreateFR, NCreateQR, NCreateXLS}) action->setEnabled(editing);
  BitBtnEdit->setEnabled(editing);

  StackBelowFormsOfItsClass(*this);

  // The refresh comes before the names are read, so the list shows the printers present now.
  report::QRPrinters().Refresh();
  ListPrinters->clear();
  // The default entry takes index 0, so the printer at index i of Printers() stands at i + 1 in
  // the box.
  ListPrinters->addItem(kDefaultPrinterEntry);
  ListPrinters->addItems(report::QRPrinters().Printers());
  ListPrinters->setCurrentIndex(0);
}

// ---- Nodes.

QTreeWidgetItem* TzkRepoManagerForm::AddVariantNode(const QString& text, int image_index, int data) {
  // Uses VariantNode rather than a plain item, as its operator< gives the tree its order.
  auto* node = new VariantNode(QStringList{text});
  node->setData(0, kImageRole, image_index);
  node->setData(0, kDataRole, data);
  // value() gives an empty icon for an index outside the list, where operator[] would not check
  // it.
  node->setIcon(0, ImageList1.value(image_index));
  if (data == kVariantInStore) {
    QFont font = EditCurrentVariant->font();
    font.setUnderline(true);
    node->setFont(0, font);
  }
  // The tree takes ownership of the node here. The returned pointer stays valid until the node is
  // deleted or ClearNodes runs.
  EditCurrentVariant->addTopLevelItem(node);
  return node;
}

QString TzkRepoManagerForm::NodeText(const QTreeWidgetItem& node) { return node.text(0); }

int TzkRepoManagerForm::NodeImage(const QTreeWidgetItem& node) {
  const QVariant image = node.data(0, kImageRole);
  // -1 stands for a node without an image, which keeps it apart from image 0.
  return image.isValid() ? image.toInt() : -1;
}

int TzkRepoManagerForm::NodeData(const QTreeWidgetItem& node) { return node.data(0, kDataRole).toInt(); }

QTreeWidgetItem* TzkRepoManagerForm::Selected() const {
  const QList<QTreeWidgetItem*> selected = EditCurrentVariant->selectedItems();
  // Only the first selected node counts, and callers must expect null when nothing is selected.
  return selected.isEmpty() ? nullptr : selected.first();
}

void TzkRepoManagerForm::Select(QTreeWidgetItem* node) {
  if (node == nullptr) {
    EditCurrentVariant->clearSelection();
    // Qt keeps the current item apart from the selection, so both are cleared; otherwise keyboard
    // movement would still start from the old node.
    EditCurrentVariant->setCurrentItem(nullptr);
    return;
  }
  EditCurrentVariant->setCurrentItem(node);
  node->setSelected(true);
  EditCurrentVariant->scrollToItem(node);
}

int TzkRepoManagerForm::NodeCount() const { return EditCurrentVariant->topLevelItemCount(); }

QTreeWidgetItem* TzkRepoManagerForm::Node(int index) const { return EditCurrentVariant->topLevelItem(index); }

// Deletes the nodes as well, so pointers from Node(), Selected() or AddVariantNode() must not be
// used afterwards.
void TzkRepoManagerForm::ClearNodes() { EditCurrentVariant->clear(); }

int TzkRepoManagerForm::GetCount() const { return SpinEditCount->value(); }

// Both the kind and the name must match: a variant of another kind may bear the default name and
// still be deleted or copied. Null gives false, so callers test for a missing node themselves.
bool TzkRepoManagerForm::IsDefaultQRNode(const QTreeWidgetItem* node) {
  return node != nullptr && ReportTypeByImageIndex(NodeImage(*node)) == TReportTypes::rtQR &&
         NodeText(*node) == QString::fromUtf8(kDefaultVariantName);
}

// ---- Menu.

void TzkRepoManagerForm::zkPopupMenu1Popup() {
  // With no node selected, copying can stay enabled and NCloneReportClick answers with a warning,
  // whereas converting is switched off because its handler closes the dialog at once.
  const QTreeWidgetItem* node = Selected();
  // Copying also needs editing switched on, as the form's start set it.
  NCloneReport->setEnabled(EditSwitch() && !IsDefaultQRNode(node));
  NConverterQR2FR->setEnabled(node != nullptr && !IsDefaultQRNode(node) &&
                              ReportTypeByImageIndex(NodeImage(*node)) == TReportTypes::rtQR);
}

// Refuses a missing selection and the default variant before asking the user, then removes the
// file and last the node.
void TzkRepoManagerForm::NDeleteClick() {
  QTreeWidgetItem* node = Selected();
  if (node == nullptr) {
    Warn(QStringLiteral("Не выбран вариант, который нужно удалить"));
    return;
  }
  if (IsDefaultQRNode(node)) {
    Warn(QStringLiteral("Нельзя удалить вариант QuickReport по умолчанию"));
    return;
  }
  if (services::ConfirmDialog(QStringLiteral("Удалить данный вариант?")) != vcl::mrOk) return;
  // The place and the file name are read from the node now, while it still exists.
  const bool in_store = NodeData(*node) == kVariantInStore;
  const QString file_name = manager_->GetReportFileName(ReportTypeByImageIndex(NodeImage(*node)), NodeText(*node),
                                                        {.with_paths = true, .db_file = in_store});
  try {
    if (in_store) {
      if (ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface(); store) {
        store->DBDeleteFile(file_name);
      }
    } else {
      DeleteDiskFile(file_name);
    }
  } catch (const vcl::Exception& error) {
    // The variant is still there: its node stays.
    Fail(error.Message());
    return;
  }
  // Deleting a QTreeWidgetItem also takes it out of its tree. The catch block returns early, so a
  // reported failure does not get here.
  delete node;
}

void TzkRepoManagerForm::NCloneReportClick() {
  const QTreeWidgetItem* node = Selected();
  if (node == nullptr) {
    Warn(QStringLiteral("Не выбран вариант, который нужно клонировать"));
    return;
  }
  // Lives on the stack although it has a parent: it is destroyed at the end of this method, before
  // the parent, and so is not deleted twice.
  TSaveDialogForm name_form(this);
  name_form.CheckUseCompression->setEnabled(ReportTypeByImageIndex(NodeImage(*node)) == TReportTypes::rtFR);
  QCoreApplication::processEvents();
  // A refused name or a failed copy shows the same form again, so the user can correct the entry;
  // any result other than mrOk ends the loop without a copy.
  while (name_form.ShowModal() == vcl::mrOk) {
    if (CopyVariant(*node, name_form.EditName->text())) return;
  }
}

// Returns true only once the file is copied and its node added. Each false follows a message to
// the user, which lets NCloneReportClick simply ask again.
bool TzkRepoManagerForm::CopyVariant(const QTreeWidgetItem& source_node, const QString& name) {
  const TReportTypes kind = ReportTypeByImageIndex(NodeImage(source_node));
  if (name.isEmpty()) {
    Warn(QStringLiteral("Не указано имя варианта"));
    return false;
  }
  // A name that leads out of the reports folder would copy the file
  // elsewhere: refused as a name with bad characters.
  if (services::SanitizeFileName(name).isEmpty() || LeadsOutOfReportsFolder(name)) {
    Warn(QString::fromUtf8(kUnsafeNameMessage));
    return false;
  }
  // The default name is reserved for the QR kind alone; the other kinds may use it.
  if (kind == TReportTypes::rtQR && name == QString::fromUtf8(kDefaultVariantName)) {
    Warn(QStringLiteral("Недопустимое имя отчета QR (по умолчанию)"));
    return false;
  }
  ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
  const bool has_store = static_cast<bool>(store);
  // The source is looked up where its node says it is, but the target goes to the store whenever
  // there is one. A disk variant copied while a store is present therefore ends up in the store,
  // and its new node is underlined.
  const QString source = manager_->GetReportFileName(
      kind, NodeText(source_node),
      {.with_paths = true, .db_file = has_store && NodeData(source_node) == kVariantInStore});
  const QString target = manager_->GetReportFileName(kind, name, {.with_paths = true, .db_file = has_store});
  try {
    if (has_store) {
      // Tested before either store call, so an existing variant leads to a warning and is not
      // written over.
      if (store->DBFileExists(target)) {
        Warn(QStringLiteral("Вариант с таким именем уже существует во внутренней файловой системе базы"));
        return false;
      }
      // A relative source name is treated as a file already in the store and copied within it; any
      // other name is read from disk and imported.
      if (services::IsRelativeFileName(source)) {
        store->DBCopyFile(source, target, 0);
      } else {
        store->DBImportFile(target, DiskFileOf(source), kStoreFileKind);
      }
    } else {
      // FindReportFile ignores the case of the extension, so it also finds a target that
      // QFile::copy would take for a different file on a case-sensitive disk.
      if (!FindReportFile(target).isEmpty()) {
        Warn(QStringLiteral("Вариант с таким именем существует"));
        return false;
      }
      CopyDiskFile(source, target);
    }
  } catch (const vcl::Exception& error) {
    Fail(error.Message());
    return false;
  }
  // The copy takes over the source's image index and with it the report kind. The mark must match
  // the place just written to, because later deleting and copying rely on it.
  AddVariantNode(name, NodeImage(source_node), has_store ? kVariantInStore : kVariantOnDisk);
  return true;
}

void TzkRepoManagerForm::BtnStyleClick() {
  TRepoManagerFormStyleForm style_form(this);
  // Every style other than fsNormal is shown as the window inside the main one.
  const bool inside = manager_->PreviewFormStyle != vcl::TFormStyle::fsNormal;
  (inside ? style_form.RBMDI : style_form.RBSTD)->setChecked(true);
  // Leaving without mrOk keeps the manager's style as it was; otherwise the choice is written
  // straight to the manager.
  if (style_form.ShowModal() != vcl::mrOk) return;
  manager_->PreviewFormStyle = style_form.RBSTD->isChecked() ? vcl::TFormStyle::fsNormal : vcl::TFormStyle::fsMDIChild;
}

}  // namespace tabulon::reports
