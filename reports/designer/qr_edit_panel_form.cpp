// The tool window's life: construction and set-up (tool bars and menus are
// built in panel_build.cpp), the layout saved when it goes.
#include "reports/designer/qr_edit_panel_form.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QMenuBar>

#include <algorithm>

#include "platform/vcl/control_bar.h"
#include "platform/vcl/exception_handler.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/zk_controls.h"

namespace tabulon::reports {

TQREditPanelForm::TQREditPanelForm(TRepoDesigner* designer)
    : vcl::TForm(&designer->Editor(), QStringLiteral("TQREditPanelForm")), designer_(designer) {
  SetName(QStringLiteral("QREditPanelForm"));
  setWindowTitle(QString::fromUtf8("Панель управления"));
  SetBorderStyle(vcl::TFormBorderStyle::bsToolWindow);
  SetFormStyle(vcl::TFormStyle::fsStayOnTop);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  FormCreate();
}

TQREditPanelForm::~TQREditPanelForm() {
  FormDestroy();
  // The menu bar may stand on the host form: it goes with the window all
  // the same (the tool bar area is a component of the window and goes as
  // one).
  delete menu_bar_guard_.data();
}

void TQREditPanelForm::FormCreate() {
  BuildToolBars();
  BuildInsertMenu();
  BuildMainMenu();
  vcl::RunGuarded([this] { services::RestoreControlBar(ControlBarTop11, true, {}, QString()); });
  BuildPanelsList();
  NotSaveToolBars = false;
  InButtonsSetting = 0;
  CannotSave = false;
  // No printer fonts here: the screen's fonts, sorted.
  QStringList families = QFontDatabase::families();
  std::sort(families.begin(), families.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  EditFont->addItems(families);
  for (const int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) {
    EditFontSize->addItem(QString::number(size));
  }
  ConnectControls();
  SetEditorButtons();
}

}  // namespace tabulon::reports
