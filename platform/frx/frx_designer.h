// The designer of the second engine: TfrxDesigner holds its settings and
// save handler (as a data module carries it), TfrxDesignerForm is its
// window, not modal: a tree of pages, bands and objects, a property table,
// the page drawn live, objects added and deleted, saving through the
// handler.
// Ownership: the window belongs to the application and frees itself when
// closed; it edits the report's model in place. GUI thread only.
#pragma once

#include <QString>

#include <functional>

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
  vcl::TFont DefaultFont;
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
  // Saves through the report's designer settings (see TfrxDesigner).
  bool Save(bool save_as);

 private:
  struct Impl;
  TfrxReport& report_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::frx
