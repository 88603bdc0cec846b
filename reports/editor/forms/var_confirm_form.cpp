// The report editor's print dialog: its controls, the stacking of several
// open dialogs, the composite report of the copies, the style button and
// the variant menu (preview, print, editor, delete).
#include "reports/editor/forms/var_confirm_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

#include "platform/report/qr_composite.h"
#include "reports/editor/forms/var_form_style_form.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "reports/preview/repo_edit_preview.h"
#include "services/gui/confirm_form.h"
#include "services/gui/show_hint.h"
#include "viewer/dialogs/dialog_widgets.h"

namespace tabulon::reports {
namespace {

// Lays out the print dialog and handles the actions that stay inside it: choosing the preview
// style and deleting a variant. The constructor creates the controls, then the popup menu, which
// needs the tree, and last runs FormCreate, which places the form and sets the edit button.
// Preview, print and edit chosen from the menu, and a double click on the tree, go through a click
// on the matching button, so each ends as that button's modal result. The composite report reads
// thRep and the copies box when it asks for its reports, not when it is created.
constexpr QSize kClientSize(420, 300);
constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 1000;
// A small caption where the style gives no title bar height.
constexpr int kFallbackSmallCaption = 17;

// The menu owns the action it adds, so the caller keeps the pointer without freeing it.
QAction* NewMenuItem(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

QString OnePaperHint() {
  return QStringLiteral(
      "Данная опция выдаст распечатку нескольких копий\n"
      "одного отчета без разрыва листа, то есть сплошным\n"
      "потоком, что даст возможность печати нескольких\n"
      "документов на листе, если они размером в 1/2 листа.");
}

QString PreviewStyleHint() {
  return QStringLiteral(
      "Настроить внешний вид \n"
      "предварительного просмотра \n"
      "и редактора");
}

int SmallCaptionHeight() {
  const QStyle* style = QApplication::style();
  const int height = style != nullptr ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
  // The height is the stacking step: with 0 the dialogs would open exactly on top of each other.
  return height > 0 ? height : kFallbackSmallCaption;
}

void StackBelowFormsOfItsClass(vcl::TForm& form_placed) {
  int others = 0;
  for (int i = 0; i < vcl::FormCount(); ++i) {
    const vcl::TForm* other = vcl::Forms(i);
    if (other != nullptr && other != &form_placed && other->ClassName() == form_placed.ClassName()) ++others;
  }
  // The first dialog of its class keeps the placement it already has.
  if (others == 0) return;
  // Where the centred dialog would open (centred as the form centres
  // itself), then one caption lower per other dialog.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the area is the form's own size, so the centred corner falls next to the
  // origin.
  const QRect area = screen != nullptr ? screen->geometry() : QRect(QPoint(0, 0), form_placed.size());
  const QPoint centred = area.center() - QPoint(form_placed.width() / 2, form_placed.height() / 2);
  form_placed.SetPosition(vcl::TPosition::poDesigned);
  // On a 1920 by 1080 screen the centre is (959, 539), so a 420 by 300 form starts at (749, 389).
  // With two other dialogs and a caption of 17 it moves down by 34, to y 423.
  form_placed.SetBoundsRect(QRect(centred + QPoint(0, others * SmallCaptionHeight()), form_placed.size()));
}

TPrintDialogControls NewPrintDialogControls(QWidget* form, const QRect& tree_bounds, int column_left) {
  TPrintDialogControls controls;
  QTreeWidget* tree = controls.tree = new QTreeWidget(form);
  tree->setObjectName(QStringLiteral("EditCurrentVariant"));
  tree->setGeometry(tree_bounds);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // With this policy the tree emits customContextMenuRequested, the signal PopupOnRightClick
  // listens to.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);

  controls.printer_label = viewer::NewLabel(form, "Label1", QStringLiteral("Принтер:"), QRect(column_left, 8, 156, 16));
  controls.printers = new QComboBox(form);
  controls.printers->setObjectName(QStringLiteral("ListPrinters"));
  controls.printers->setGeometry(column_left, 26, 156, 22);

  controls.copies_label =
      viewer::NewLabel(form, "LabCopyes", QStringLiteral("Копий :"), QRect(column_left, 58, 50, 20));
  QSpinBox* copies = controls.copies = new QSpinBox(form);
  copies->setObjectName(QStringLiteral("SpinEditCount"));
  copies->setGeometry(column_left + 54, 56, 60, 22);
  // The range must come before any value, since a spin box clamps to it and its default upper
  // limit is 99. A later setValue(0) gives 1 and setValue(5000) gives 1000.
  copies->setRange(kMinCopies, kMaxCopies);
  copies->setValue(1);
  QFont bold = copies->font();
  bold.setBold(true);
  copies->setFont(bold);

  controls.one_paper =
      viewer::NewCheckBox(form, "CheckInOnePaper", QStringLiteral("на 1 листе"), QRect(column_left, 84, 156, 20));
  controls.one_paper->setToolTip(OnePaperHint());
  return controls;
}

void PopupOnRightClick(QTreeWidget* tree, QMenu* menu, const std::function<void(QTreeWidgetItem*)>& select) {
  // The menu is the connection's context object, so the handler is disconnected when either the
  // tree or the menu is destroyed and its raw pointers are not used after that.
  QObject::connect(tree, &QWidget::customContextMenuRequested, menu, [tree, menu, select](const QPoint& at) {
    // The node is selected before the menu opens, so the menu's actions work on the node clicked.
    // A click on empty space keeps the current selection and still opens the menu.
    if (QTreeWidgetItem* item = tree->itemAt(at); item != nullptr) select(item);
    // For a scroll area such as the tree the position arrives in viewport coordinates, so the
    // viewport has to map it.
    menu->popup(tree->viewport()->mapToGlobal(at));
  });
}

TVarConfirmForm::TVarConfirmForm(vcl::TComponent* owner, TRepoEdit* editor)
    : viewer::TModalDialogForm(owner, QStringLiteral("TVarConfirmForm"), kClientSize), editor_(editor) {
  SetName(QStringLiteral("VarConfirmForm"));
  setWindowTitle(QStringLiteral("  Диспетчер печати"));
  CreateControls();
  CreatePopupMenu();
  FormCreate();
}

TVarConfirmForm::~TVarConfirmForm() = default;

void TVarConfirmForm::CreateControls() {
  const TPrintDialogControls controls = NewPrintDialogControls(this, QRect(8, 8, 240, 284), 256);
  EditCurrentVariant = controls.tree;
  ListPrinters = controls.printers;
  SpinEditCount = controls.copies;
  CheckInOnePaper = controls.one_paper;

  // DoReport turns the results of these four buttons into its action codes: print 1, preview 2,
  // edit 3, cancel 4. A changed result has to be changed there as well.
  BitBtnPrint = NewButton(
      {"BitBtnPrint", QStringLiteral("Печать"), QRect(256, 116, 156, 27), kVarConfirmPrint, ButtonRole::kDefault});
  BitBtnPreview = NewButton(
      {"BitBtnPreview", QStringLiteral("На экран"), QRect(256, 149, 156, 27), kVarConfirmPreview, ButtonRole::kPlain});
  BitBtnEdit = NewButton(
      {"BitBtnEdit", QStringLiteral("Редактор"), QRect(256, 182, 156, 27), kVarConfirmEdit, ButtonRole::kPlain});
  BitBtnNo = NewButton(
      {"BitBtnNo", QStringLiteral("Отмена"), QRect(256, 265, 120, 27), kVarConfirmCancel, ButtonRole::kCancel});
  // With mrNone the button is no answer to the dialog; its work is done in BtnStyleClick.
  BtnStyle = NewButton({"BtnStyle", QString(), QRect(385, 265, 27, 27), vcl::mrNone, ButtonRole::kPlain});
  BtnStyle->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  BtnStyle->setToolTip(PreviewStyleHint());
  connect(BtnStyle, &QPushButton::clicked, this, [this] { BtnStyleClick(); });

  QRCompositeReport = new report::TQRCompositeReport(this);
  QRCompositeReport->SetName(QStringLiteral("QRCompositeReport"));
  // The copies as one stream: the report repeated as often as the copies
  // box says.
  QRCompositeReport->OnAddReports = [this](report::TQRCompositeReport& composite) {
    if (thRep == nullptr) return;
    // The same report pointer is added each time, not a copy of the report: a copies value of 3
    // gives three entries for thRep.
    for (int copy = 0; copy < GetCount(); ++copy) composite.Reports().push_back(thRep);
  };

  connect(EditCurrentVariant, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtnPreview->click(); });
}

void TVarConfirmForm::CreatePopupMenu() {
  zkPopupMenu1 = new QMenu(this);
  zkPopupMenu1->setObjectName(QStringLiteral("zkPopupMenu1"));
  N1 = NewMenuItem(zkPopupMenu1, "N1", QStringLiteral("На экран (предварительный просмотр)"));
  zkPopupMenu1->setDefaultAction(N1);
  N2 = NewMenuItem(zkPopupMenu1, "N2", QStringLiteral("Печать"));
  zkPopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
  N4 = NewMenuItem(zkPopupMenu1, "N4", QStringLiteral("Редактировать"));
  N6 = NewMenuItem(zkPopupMenu1, "N6", QStringLiteral("Удалить"));
  zkPopupMenu1->addSeparator()->setObjectName(QStringLiteral("N7"));
  N5 = NewMenuItem(zkPopupMenu1, "N5", QStringLiteral("Создать новый отчет QR"));
  N5->setEnabled(false);

  connect(N1, &QAction::triggered, this, [this] { BitBtnPreview->click(); });
  connect(N2, &QAction::triggered, this, [this] { BitBtnPrint->click(); });
  // QPushButton::click does nothing on a disabled button, so when FormCreate disables BitBtnEdit
  // this menu item has no effect either.
  connect(N4, &QAction::triggered, this, [this] { BitBtnEdit->click(); });
  connect(N6, &QAction::triggered, this, [this] { N6Click(); });

  // In single selection mode setCurrentItem also selects the node, and N6Click reads the
  // selection.
  PopupOnRightClick(EditCurrentVariant, zkPopupMenu1,
                    [this](QTreeWidgetItem* item) { EditCurrentVariant->setCurrentItem(item); });
}

void TVarConfirmForm::FormCreate() {
  StackBelowFormsOfItsClass(*this);
  EditCurrentVariant->clear();
  BitBtnEdit->setEnabled(EditSwitch());
}

// One copy is the answer as long as the copies box has not been created.
int TVarConfirmForm::GetCount() const { return SpinEditCount != nullptr ? SpinEditCount->value() : 1; }

void TVarConfirmForm::BtnStyleClick() {
  TVarFormStyleForm style_form(this);
  // Any style other than fsNormal is shown as the second item.
  style_form.SetItemIndex(PreviewFormStyle() != vcl::TFormStyle::fsNormal ? 1 : 0);
  if (style_form.ShowModal() != vcl::mrOk) return;
  // Only index 1 gives the window inside the main one; 0 and -1 both give the ordinary window.
  // This sets the switch in memory, and DoReport writes it to qr.ini after the dialog ends, even
  // when it was cancelled.
  SetPreviewFormStyle(style_form.ItemIndex() == 1 ? vcl::TFormStyle::fsMDIChild : vcl::TFormStyle::fsNormal);
}

void TVarConfirmForm::N6Click() {
  const QList<QTreeWidgetItem*> selected = EditCurrentVariant->selectedItems();
  if (selected.isEmpty()) {
    services::ShowWarningHint(QStringLiteral("Не выбран вариант, который нужно удалить"), QStringLiteral(" "), -1);
    return;
  }
  QTreeWidgetItem* node = selected.first();
  const QString variant = node->text(0);
  // FillVariants adds the default variant's node itself, without a file behind it, so there is
  // nothing on disk to delete for it.
  if (variant == QString::fromUtf8(kDefaultVariantName)) {
    services::ShowWarningHint(QStringLiteral("Нельзя удалить вариант QuickReport по умолчанию"), QStringLiteral(" "),
                              -1);
    return;
  }
  if (services::ConfirmDialog(QStringLiteral("Удалить данный вариант?")) != vcl::mrOk) return;
  if (editor_ != nullptr) {
    // The file on disk; a failure to delete is not reported.
    QFile::remove(GetVariantFileName(editor_->FReportName, variant, {.in_store = false}));
  }
  // Deleting a QTreeWidgetItem also takes it out of its tree. The node must not be used after
  // this; the file name above was built from a copy of its text.
  delete node;
}

}  // namespace tabulon::reports
