// TSeeTableForm: the window that shows a written table in a data grid with
// a navigator: ".xml" and ".cds" files through the client dataset CDS,
// ".dbf" files through the dBase dataset Dbf, and every other table (a
// Paradox ".db", a text table ".txt" with its schema) through the
// desktop-engine table Table; all three browse and edit. The
// status panel names the file; the label at its right shows where the
// shown dataset stands ("<record>:<count>", "*:<count>" in red while
// inserting, green while editing, "0:0" closed).
//
// Ownership: a window without owner frees itself when closed (caFree);
// with an owner, the owner frees it. The form owns its datasets, data
// source and controls; the returned widget pointers live as long as the
// form. Its position is restored on the first show and stored when it is
// destroyed. GUI thread only.
#pragma once

#include <QString>

#include "platform/bde/table.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_source.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/vcl/form.h"

class QFrame;
class QLabel;

namespace tabulon::dbctrls {
class TDBNavigator;
}
namespace tabulon::services {
class TzkFormSaver;
}

namespace tabulon::viewer {

class TzkDBGrid;

class TSeeTableForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TSeeTableForm(vcl::TComponent* owner);
  ~TSeeTableForm() override;

  // Shows the table file `TableName`, chosen by its extension (any letter
  // case): ".XML" and ".CDS" through CDS, ".DBF" through Dbf, any other
  // through Table. True when the table is shown and the form visible; on any error the
  // result is False and the form stays hidden.
  [[nodiscard]] bool SetTable(const QString& TableName);

  // Shows the position of the data source's dataset in LabData; bound to
  // the datasets' open, close, insert, edit, post, cancel, delete and
  // scroll events.
  void TableAfterRefresh();

  [[nodiscard]] QFrame* Panel2() const { return panel2_; }
  [[nodiscard]] dbctrls::TDBNavigator* DBNavigator() const { return navigator_; }
  [[nodiscard]] TzkDBGrid* Grid() const { return grid_; }
  [[nodiscard]] QFrame* PanelStatus() const { return panel_status_; }
  // The status panel's caption (the shown file's name).
  [[nodiscard]] QString PanelStatusCaption() const;
  [[nodiscard]] QLabel* LabData() const { return lab_data_; }
  [[nodiscard]] services::TzkFormSaver* zkFormSaver1() const { return form_saver_; }

  db::TDataSource DataSource;
  db::TClientDataSet CDS;
  db::TDbf Dbf;
  db::TTable Table;

 private:
  void FormCreate();
  void BindEvents(db::TDataSet& dataset);
  // Raises for a table that cannot be read.
  void OpenTable(const QString& TableName);

  QFrame* panel2_ = nullptr;
  dbctrls::TDBNavigator* navigator_ = nullptr;
  TzkDBGrid* grid_ = nullptr;
  QFrame* panel_status_ = nullptr;
  QLabel* status_caption_ = nullptr;
  QLabel* lab_data_ = nullptr;
  services::TzkFormSaver* form_saver_ = nullptr;
};

}  // namespace tabulon::viewer
