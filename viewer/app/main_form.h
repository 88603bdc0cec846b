// TMainForm: the viewer's one window: a toolbar (Open, Save) with the
// record-number label, the data grid over a client dataset that holds the
// opened file, the open and save dialogs. A title click sorts by that
// column (ascending, descending, default order). Errors of its handlers go
// to the framework's error handler (a message box, or standard error when
// the program runs without a person).
//
// Ownership: the form owns its dataset, data source, grid and dialogs; its
// destroy handler runs while they all still exist. GUI thread only.
#pragma once

#include "platform/db/client_data_set.h"
#include "platform/db/data_source.h"
#include "platform/vcl/file_dialog.h"
#include "platform/vcl/form.h"
#include "viewer/app/title_sort.h"

class QToolBar;
class QToolButton;

namespace tabulon::dbctrls {
class TDBStatusLabel;
}
namespace tabulon::vcl {
class TColumn;
}

namespace tabulon::viewer {

class TzkDBGrid;

class TMainForm : public vcl::TForm {
 public:
  // A form of class "TMainForm" named "MainForm"; its grid is the
  // component "zkDBGrid1".
  explicit TMainForm(vcl::TComponent* owner = nullptr);
  ~TMainForm() override;

  // The handlers, as the toolbar, the grid and the dataset call them.
  void FormCreate();
  void ToolButton2Click();  // open
  void ToolButton1Click();  // save
  void zkDBGrid1TitleClick(vcl::TColumn* column);
  void CDSAfterOpen(db::TDataSet& dataset);
  void CDSMemFieldGetText(db::TField& sender, QString& text, bool display_text);

  // Opens a file as the command line and the Open button do; the caption
  // then names it, or, when the file cannot be opened (the error passes
  // on), no file.
  void OpenFile(const QString& file_name);

  // The parts, under the names the window's design gives them.
  db::TClientDataSet CDS;
  db::TDataSource DataSource1;
  vcl::TOpenDialog OpenDialog;
  vcl::TSaveDialog SaveDialog;
  QWidget* Panel1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;  // save
  QToolButton* ToolButton2 = nullptr;  // open
  dbctrls::TDBStatusLabel* DBStatusLabel = nullptr;
  TzkDBGrid* zkDBGrid1 = nullptr;

  const TitleSort& Sort() const { return sort_; }

 private:
  void UpdateSaveButton();

  TitleSort sort_;  // SortedField and SortedDir
};

}  // namespace tabulon::viewer
