// TzkRepoManagerForm: the print manager's modal dialog: the variant tree
// (text the variant, image its kind, data 1 for a store variant), printer
// list, copies, the "на 1 листе" box, the print, preview, export, editor,
// style and cancel buttons, and the popup that deletes, copies, converts
// and creates variants.
// Ownership: owned by the TRepoManager that shows it (never null); freed
// when the manager's Execute ends. Widget and action pointers stay valid
// as long as the form. GUI thread only.
#pragma once

#include <QIcon>
#include <QList>

#include "viewer/dialogs/modal_dialog_form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace tabulon::reports {

class TRepoManager;

// Node data: where a variant lives.
inline constexpr int kVariantOnDisk = 0;
inline constexpr int kVariantInStore = 1;

class TzkRepoManagerForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TzkRepoManagerForm(TRepoManager* owner);
  ~TzkRepoManagerForm() override;

  // The images of the tree's nodes and of the menu entries, by index (0
  // the report editor's kind, 6 the second engine's, 7 workbook).
  QList<QIcon> ImageList1;
  QTreeWidget* EditCurrentVariant = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ListPrinters = nullptr;
  QLabel* LabCopyes = nullptr;
  QSpinBox* SpinEditCount = nullptr;
  QCheckBox* CheckInOnePaper = nullptr;
  QPushButton* BitBtnPrint = nullptr;
  QPushButton* BitBtnPreview = nullptr;
  QPushButton* BitBtnExport = nullptr;
  QPushButton* BitBtnEdit = nullptr;
  QPushButton* BtnStyle = nullptr;
  QPushButton* BitBtnNo = nullptr;
  QMenu* zkPopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  QAction* NEdit = nullptr;
  QAction* NDelete = nullptr;
  QAction* N7 = nullptr;
  QAction* NCloneReport = nullptr;
  QAction* NConverterQR2FR = nullptr;
  QAction* N5 = nullptr;
  QAction* NCreateFR = nullptr;
  QAction* NCreateXLS = nullptr;
  QAction* NCreateQR = nullptr;

  // ---- The tree's nodes (the manager fills and reads it). Node pointers
  // stay valid until the node is removed (delete, ClearNodes) or the form
  // goes.
  // Adds a node; returns it. The tree keeps its nodes sorted by text; a
  // store node (data kVariantInStore) is drawn underlined.
  QTreeWidgetItem* AddVariantNode(const QString& text, int image_index, int data);
  [[nodiscard]] static QString NodeText(const QTreeWidgetItem& node);
  [[nodiscard]] static int NodeImage(const QTreeWidgetItem& node);
  [[nodiscard]] static int NodeData(const QTreeWidgetItem& node);
  [[nodiscard]] QTreeWidgetItem* Selected() const;
  // Selects the node and makes it current; null clears the selection.
  void Select(QTreeWidgetItem* node);
  [[nodiscard]] int NodeCount() const;
  [[nodiscard]] QTreeWidgetItem* Node(int index) const;
  void ClearNodes();

  // The copies box's value.
  [[nodiscard]] int GetCount() const;

  // ---- Actions.
  // Deletes the selected variant's file (store or disk) after asking.
  void NDeleteClick();
  // Copies the selected variant under a name asked in TSaveDialogForm.
  void NCloneReportClick();
  // Asks the manager's PreviewFormStyle in TRepoManagerFormStyleForm.
  void BtnStyleClick();
  // Enables the copy and convert entries for the selected node.
  void zkPopupMenu1Popup();

 private:
  void CreateControls();
  void CreatePopupMenu();
  void FormCreate();
  // Whether `node` is the form's own report of the editor's kind.
  [[nodiscard]] static bool IsDefaultQRNode(const QTreeWidgetItem* node);
  // One copy attempt under `name`; true when done (the node is added).
  [[nodiscard]] bool CopyVariant(const QTreeWidgetItem& source_node, const QString& name);
  TRepoManager* manager_ = nullptr;
};

}  // namespace tabulon::reports
