// The main window: its layout, the open and save handlers, the sort cycle
// and the preparation of a freshly opened dataset.
#include "viewer/app/main_form.h"

#include <QBoxLayout>
#include <QToolBar>
#include <QToolButton>

#include "platform/db/blob_fields.h"
#include "platform/dbctrls/db_status_label.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/tahoma_font.h"
#include "services/gui/show_hint.h"
#include "viewer/app/button_images.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

// Connects one client dataset through a data source to both the grid and the record label, so a
// loaded file appears in both. The dataset's open event prepares its fields, and its open and
// close events keep the Save button in step. Toolbar clicks run guarded, so their errors end in
// the framework's handler, whereas a direct call to OpenFile passes the error to its caller. The
// destructor takes this wiring apart before the dataset and data source are destroyed.
const QString kCaption = QStringLiteral("Просмотр файлов:");

}  // namespace

TMainForm::TMainForm(vcl::TComponent* owner) : vcl::TForm(owner, QStringLiteral("TMainForm")) {
  SetName(QStringLiteral("MainForm"));
  setWindowTitle(kCaption);
  setWindowIcon(ProgramIcon());
  setFont(vcl::TahomaFont(11));
  setGeometry(24, 171, 680, 442);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(38);
  auto* panel_layout = new QHBoxLayout(Panel1);
  panel_layout->setContentsMargins(1, 4, 4, 2);
  ToolBar1 = new QToolBar(Panel1);
  ToolBar1->setIconSize(QSize(24, 24));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setContentsMargins(5, 0, 0, 0);
  auto make_button = [this](const QString& caption, int image, void (TMainForm::*handler)()) {
    auto* button = new QToolButton(ToolBar1);
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(QIcon(ButtonImage(image)));
    button->setFixedSize(34, 31);
    // The handler pointer is captured by value because the click comes long after this lambda has
    // returned. The guard matters since exceptions must not travel through Qt's event loop.
    connect(button, &QToolButton::clicked, this, [this, handler] { vcl::RunGuarded([&] { (this->*handler)(); }); });
    ToolBar1->addWidget(button);
    return button;
  };
  ToolButton2 = make_button(QStringLiteral("Открыть"), 1, &TMainForm::ToolButton2Click);
  ToolButton1 = make_button(QStringLiteral("Сохранить"), 0, &TMainForm::ToolButton1Click);
  panel_layout->addWidget(ToolBar1, 0, Qt::AlignLeft | Qt::AlignTop);
  panel_layout->addStretch(1);
  DBStatusLabel = new dbctrls::TDBStatusLabel(Panel1);
  DBStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  DBStatusLabel->setAttribute(Qt::WA_TranslucentBackground);
  panel_layout->addWidget(DBStatusLabel, 0, Qt::AlignRight | Qt::AlignBottom);
  layout->addWidget(Panel1);

  DataSource1.SetDataSet(&CDS);
  DBStatusLabel->SetDataSource(&DataSource1);

  zkDBGrid1 = new TzkDBGrid(this, this);
  zkDBGrid1->SetName(QStringLiteral("zkDBGrid1"));
  zkDBGrid1->SetDataSource(&DataSource1);
  zkDBGrid1->SetDrawingStyle(vcl::TGridDrawingStyle::gdsGradient);
  zkDBGrid1->SetTitleFont(vcl::TFont{vcl::TahomaFont(11), vcl::clWindowText});
  zkDBGrid1->SetCellHeights(100);
  zkDBGrid1->SetTitleMinHeight(100);
  zkDBGrid1->SetSaverCannotAddColumns(false);
  zkDBGrid1->SetCellLayout(vcl::TTextLayout::tlCenter);
  zkDBGrid1->SetTitleLayout(vcl::TTextLayout::tlCenter);
  zkDBGrid1->SetRowSizing(true);
  zkDBGrid1->SetColMoving(true);
  zkDBGrid1->SetHintInterval(5000);
  zkDBGrid1->OnTitleClick = [this](vcl::TColumn* column) { zkDBGrid1TitleClick(column); };
  layout->addWidget(zkDBGrid1, 1);

  // Names and patterns alternate between the bars: "Файлы CDS (*.CDS)" is shown and "*.CDS" does
  // the matching.
  OpenDialog.Filter = QStringLiteral("Файлы CDS (*.CDS)|*.CDS|Все файлы |*.*");
  SaveDialog.DefaultExt = QStringLiteral(".CDS");

  // Set before a file can be opened, so the first load is prepared like later ones.
  CDS.AfterOpen = [this](db::TDataSet& dataset) {
    CDSAfterOpen(dataset);
    UpdateSaveButton();
  };
  CDS.AfterClose = [this](db::TDataSet&) { UpdateSaveButton(); };

  // Follows the property settings above, since in the VCL this call marks the end of a component's
  // loading.
  zkDBGrid1->Loaded();
  FormCreate();
  // Neither dataset event has fired yet, so the button's first state has to be set by hand.
  UpdateSaveButton();
}

TMainForm::~TMainForm() {
  DoDestroy();
  // The grid goes first: it must not outlive the dataset it shows.
  delete zkDBGrid1;
  zkDBGrid1 = nullptr;
  // The label is a child widget, deleted by the QWidget base only after the members are gone.
  // Detaching it here keeps it from holding a pointer to a destroyed data source.
  DBStatusLabel->SetDataSource(nullptr);
}

void TMainForm::FormCreate() { sort_.Clear(); }

void TMainForm::OpenFile(const QString& file_name) {
  // Loading closes the file shown so far, also when it fails: from then on
  // the caption names none.
  setWindowTitle(kCaption);
  // If this throws, the next line is skipped and the bare caption stays. On success "a.cds" gives
  // "Просмотр файлов: a.cds".
  CDS.LoadFromFile(file_name);
  setWindowTitle(kCaption + QLatin1Char(' ') + file_name);
}

void TMainForm::ToolButton2Click() {
  if (!OpenDialog.Execute(this)) return;
  OpenFile(OpenDialog.FileName);
}

void TMainForm::ToolButton1Click() {
  // Without an opened file there is nothing to save and nothing to report.
  if (!CDS.Active()) return;
  // Offers the name last held by the open dialog, so accepting it unchanged writes to that same
  // path.
  SaveDialog.FileName = OpenDialog.FileName;
  if (!SaveDialog.Execute(this)) return;
  // The format is always binary here, whatever extension the user types. An exception from the
  // save also skips the success hint below.
  CDS.SaveToFile(SaveDialog.FileName, db::TDataPacketFormat::dfBinary);
  services::CreateHint(QStringLiteral("Файл сохранен"), QString(), 10, services::TMsgDlgType::mtInformation);
}

void TMainForm::zkDBGrid1TitleClick(vcl::TColumn* column) {
  // A column may have no field behind it, and then there is no name to sort by.
  if (column == nullptr || column->Field() == nullptr) return;
  sort_.Click(CDS, column->Field()->FieldName());
}

void TMainForm::CDSAfterOpen(db::TDataSet& dataset) {
  // With the change log off, edits go straight into the data and are not kept as separate pending
  // changes.
  CDS.SetLogChanges(false);
  for (int i = 0; i < dataset.Fields().Count(); ++i) {
    db::TField* field = dataset.Fields()[i];
    // The cast also accepts classes derived from the memo field; other fields keep their usual
    // text.
    if (dynamic_cast<db::TMemoField*>(field) != nullptr) {
      field->OnGetText = [this](db::TField& sender, QString& text, bool display_text) {
        CDSMemFieldGetText(sender, text, display_text);
      };
    }
  }
}

// A VCL memo field shows a placeholder such as "(MEMO)" by default; this gives the grid the real
// contents, the same for display and for editing.
void TMainForm::CDSMemFieldGetText(db::TField& sender, QString& text, bool) { text = sender.AsString(); }

void TMainForm::UpdateSaveButton() { ToolButton1->setEnabled(CDS.Active()); }

}  // namespace tabulon::viewer
