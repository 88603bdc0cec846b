// The tool bar layout of the tool window: restored again from
// "Controlbars.ini", forgotten, hidden or shown, and saved when the window
// goes.
#include <QToolBar>

#include "platform/vcl/control_bar.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "services/gui/message_form.h"
#include "services/gui/zk_controls.h"

namespace tabulon::reports {

void TQREditPanelForm::N16Click() {
  if (control_bar_guard_.isNull()) return;
  services::RestoreControlBar(ControlBarTop11, true, {}, QString());
  // The "Панели" items follow the bars' visibility.
  for (int i = 0; i < NPanelsList->Count(); ++i) {
    vcl::TMenuItem* item = NPanelsList->Items(i);
    for (const QToolBar* bar : tool_bars_) {
      if (bar->property("Tag").toInt() == item->Tag()) item->setChecked(!bar->isHidden());
    }
  }
}

void TQREditPanelForm::N15Click() {
  if (!control_bar_guard_.isNull()) services::EraseControlBar(ControlBarTop11);
  NotSaveToolBars = true;
  services::ShowInfoMessage(QString::fromUtf8("Перезагрузите форму, чтобы восстановить настройки панелей по-умолчанию"),
                            QStringLiteral("!"));
}

void TQREditPanelForm::NHideButtonsClick() {
  if (!control_bar_guard_.isNull()) ControlBarTop11->setVisible(!NHideButtons->isChecked());
}

void TQREditPanelForm::FormDestroy() {
  if (NotSaveToolBars || control_bar_guard_.isNull()) return;
  vcl::RunGuarded([this] { services::SaveControlBar(ControlBarTop11, QString()); });
}

}  // namespace tabulon::reports
