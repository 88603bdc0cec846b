// The designer of the second engine: TfrxDesigner holds its settings and
// save handler (as a data module carries it), TfrxDesignerForm is its
// window, not modal: a tree of pages, bands and objects, a property table,
// the page drawn live, objects added and deleted, saving through the
// handler.
// Ownership: the window belongs to the application and frees itself when
// closed; it edits the report's model in place, so the report must outlive
// it. Its child widgets carry object names (tree "Tree", property table
// "Properties", page view "PageView", actions "SaveAction", "SaveAsAction",
// "CloseAction", "AddPageAction", "DeleteAction", "AddMemoAction" and the
// like per object kind, "AddMasterDataAction" and the like per band kind).
// GUI thread only.
#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

#include "platform/frx/frx_designer_model.h"
#include "platform/rtl/component.h"
#include "platform/vcl/font.h"
#include "platform/vcl/form.h"

namespace tabulon::frx {

class TfrxReport;

class TfrxDesigner : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfrxDesigner"); }

  QString DefaultScriptLanguage = QStringLiteral("PascalScript");
  QString TemplateExt = QStringLiteral("fr3");
  // No other report can be opened in the designer.
  bool RestrictOpen = true;
  // Arial 10 pt unless set.
  vcl::TFont DefaultFont{QFont(QStringLiteral("Arial"), 10), vcl::clBlack, vcl::DEFAULT_CHARSET, vcl::fpDefault};
  int DefaultPaperSize = 9;
  bool DefaultLandscape = false;
  QString OpenDir;
  QString SaveDir;
  // Saves the report (`save_as` for "save as"); returns whether it saved.
  // Without a handler the designer saves to the report's FileName.
  std::function<bool(TfrxReport& report, bool save_as)> OnSaveReport;
};

class TfrxDesignerForm : public vcl::TForm {
  Q_OBJECT

 public:
  // A designer on `report`; `parent` null makes it a window.
  explicit TfrxDesignerForm(TfrxReport& report, QWidget* parent = nullptr);
  ~TfrxDesignerForm() override;
  [[nodiscard]] TfrxReport& Report() const { return report_; }
  // Saves through the report's designer settings (see TfrxDesigner):
  // their OnSaveReport decides when assigned; otherwise a plain save writes
  // the report to its FileName (a save-as, or no FileName, saves nothing).
  // Returns whether it saved; a failed write raises vcl::Exception (the
  // window's commands show it).
  bool Save(bool save_as);

  // The node selected in the tree, on the page and in the property table.
  [[nodiscard]] TfrxDesignerItem Selection() const;
  void Select(const TfrxDesignerItem& item);
  // The editing logic the window works through; lives as long as the
  // window.
  [[nodiscard]] TfrxDesignerModel& DesignerModel() const;
  // Rebuilds the tree, the property table and the page from the model
  // (after the model was changed from outside the window).
  void Reload();

 private:
  struct Impl;
  TfrxReport& report_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::frx
