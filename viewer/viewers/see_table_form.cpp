// The table viewer: its controls, opening a table by its kind, and the
// position label.
#include "viewer/viewers/see_table_form.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "platform/db/data_set.h"
#include "platform/dbctrls/db_navigator.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/tahoma_font.h"
#include "services/core/user_texts.h"
#include "services/gui/form_saver.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextSeeTable = 64411;  // "Просмотр таблицы"
constexpr int kDesignedWidth = 640;
constexpr int kDesignedHeight = 420;

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The label's text for a dataset: "0:0" closed, "*:<count>" inserting,
// else "<record>:<count>" (the count + 1 when there is no record number).
QString PositionText(const db::TDataSet& dataset) {
  if (!dataset.Active()) return QStringLiteral("0:0");
  const int count = dataset.RecordCount();
  if (dataset.State() == db::TDataSetState::dsInsert) return QStringLiteral("*:%1").arg(count);
  const int rec_no = dataset.RecNo();
  return QStringLiteral("%1:%2").arg(rec_no > 0 ? rec_no : count + 1).arg(count);
}

}  // namespace

TSeeTableForm::TSeeTableForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TSeeTableForm")) {
  SetName(QStringLiteral("SeeTableForm"));
  setFont(vcl::TahomaFont(11));
  resize(kDesignedWidth, kDesignedHeight);
  CloseAction = vcl::TCloseAction::caFree;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panel2_ = Named(new QFrame(this), "Panel2");
  panel2_->setFrameShape(QFrame::StyledPanel);
  auto* panel2_layout = new QHBoxLayout(panel2_);
  panel2_layout->setContentsMargins(2, 2, 2, 2);
  navigator_ = Named(new dbctrls::TDBNavigator(panel2_), "DBNavigator");
  navigator_->SetFlat(true);
  navigator_->SetShowHint(true);
  navigator_->SetDataSource(&DataSource);
  panel2_layout->addWidget(navigator_);
  panel2_layout->addStretch(1);
  layout->addWidget(panel2_);

  grid_ = new TzkDBGrid(this, this);
  grid_->SetName(QStringLiteral("Grid"));
  // Gradient drawing, row sizing, column moving and the 5-second hints
  // are the grid's own defaults.
  grid_->SetDataSource(&DataSource);
  layout->addWidget(grid_, 1);

  panel_status_ = Named(new QFrame(this), "PanelStatus");
  panel_status_->setFrameShape(QFrame::StyledPanel);
  auto* status_layout = new QHBoxLayout(panel_status_);
  status_layout->setContentsMargins(6, 2, 6, 2);
  status_caption_ = new QLabel(panel_status_);
  status_caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lab_data_ = Named(new QLabel(panel_status_), "LabData");
  lab_data_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  status_layout->addWidget(status_caption_, 1);
  status_layout->addWidget(lab_data_);
  layout->addWidget(panel_status_);

  BindEvents(CDS);
  BindEvents(Dbf);
  BindEvents(Table);
  Dbf.ReadOnly = false;

  grid_->Loaded();

  // MDI child under an MDI main form; the saver puts the form back where
  // it was on the first show and stores the place when the form goes.
  form_saver_ = new services::TzkFormSaver(this);
  form_saver_->SetName(QStringLiteral("zkFormSaver1"));
  form_saver_->CheckMDI = true;
  form_saver_->DoCheckMDI();

  FormCreate();
}

TSeeTableForm::~TSeeTableForm() {
  // A form that never appeared (its table could not be shown) has no place
  // of the user's to keep.
  if (!form_saver_->IsRestored()) form_saver_->Enabled = false;
  DoDestroy();
  // The grid goes first: it must not outlive the datasets it shows; the
  // datasets' closing must not reach the label any more.
  delete grid_;
  grid_ = nullptr;
  DataSource.SetDataSet(nullptr);
  for (db::TDataSet* dataset :
       {static_cast<db::TDataSet*>(&CDS), static_cast<db::TDataSet*>(&Dbf), static_cast<db::TDataSet*>(&Table)}) {
    dataset->AfterOpen = dataset->AfterClose = dataset->AfterInsert = dataset->AfterEdit = dataset->AfterPost =
        dataset->AfterCancel = dataset->AfterDelete = dataset->AfterScroll = nullptr;
  }
}

void TSeeTableForm::FormCreate() {
  setWindowTitle(services::LoadUserText(kTextSeeTable));
  for (int i = 0; i < dbctrls::kNavigateBtnCount; ++i) {
    navigator_->SetHint(static_cast<dbctrls::TNavigateBtn>(i), services::NavigatorHint(i));
  }
  TableAfterRefresh();
}

void TSeeTableForm::BindEvents(db::TDataSet& dataset) {
  const auto refresh = [this](db::TDataSet&) { TableAfterRefresh(); };
  dataset.AfterOpen = refresh;
  dataset.AfterClose = refresh;
  dataset.AfterInsert = refresh;
  dataset.AfterEdit = refresh;
  dataset.AfterPost = refresh;
  dataset.AfterCancel = refresh;
  dataset.AfterDelete = refresh;
  dataset.AfterScroll = refresh;
}

QString TSeeTableForm::PanelStatusCaption() const { return status_caption_->text(); }

void TSeeTableForm::TableAfterRefresh() {
  const db::TDataSet* dataset = DataSource.DataSet();
  if (dataset == nullptr) return;
  vcl::TColor color = vcl::QColorToColor(panel_status_->palette().color(QPalette::WindowText));
  if (dataset->State() == db::TDataSetState::dsEdit) color = vcl::clGreen;
  if (dataset->State() == db::TDataSetState::dsInsert) color = vcl::clRed;
  QPalette palette = lab_data_->palette();
  palette.setColor(QPalette::WindowText, vcl::ColorToQColor(color));
  lab_data_->setPalette(palette);
  lab_data_->setText(PositionText(*dataset));
}

void TSeeTableForm::OpenTable(const QString& TableName) {
  const QString ext = QStringLiteral(".") + QFileInfo(TableName).suffix().toUpper();
  if (ext == QLatin1String(".XML") || ext == QLatin1String(".CDS")) {
    DataSource.SetDataSet(&CDS);
    CDS.LoadFromFile(TableName);
  } else if (ext == QLatin1String(".DBF")) {
    DataSource.SetDataSet(&Dbf);
    Dbf.TableName = TableName;
    Dbf.Open();
  } else {
    DataSource.SetDataSet(&Table);
    Table.TableName = TableName;
    Table.TableType = db::TTableType::ttDefault;
    Table.Open();
  }
}

bool TSeeTableForm::SetTable(const QString& TableName) {
  try {
    DataSource.SetDataSet(nullptr);
    CDS.Close();
    Dbf.Close();
    Table.Close();
    OpenTable(TableName);
    status_caption_->setText(TableName);
    show();
    QCoreApplication::processEvents();
    return true;
  } catch (const std::exception&) {
    // The caller learns of the failure from the result; the window stays
    // hidden.
    return false;
  }
}

}  // namespace tabulon::viewer
