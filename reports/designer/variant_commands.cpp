// The designer's variant commands: saving the edited variant here or as a
// new one, renaming it, clearing and deleting it, leaving the designer and
// the question on closing the host form whether to save.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/vcl/exception_handler.h"
#include "platform/vcl/form.h"
#include "reports/designer/forms/get_name_form.h"
#include "reports/designer/forms/new_variant_form.h"
#include "reports/designer/forms/save_var_confirm_form.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/editor/variant_names.h"
#include "services/core/user_texts.h"
#include "services/gui/confirm_form.h"
#include "services/gui/db_files_interface.h"
#include "services/gui/message_form.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

// A blank header asks for the warning alerts' default one.
const QString kDefaultHeader = QStringLiteral(" ");
constexpr int kDefaultSeconds = -1;
constexpr int kConfirmOk = 1;
constexpr int kConfirmThird = 5;

// Renames `from` to `to` unless `to` exists; an existing target is never
// replaced. The kernel's no-replace rename first; where the file system
// lacks it, a hard link that fails on an existing target, then the
// source's removal; without hard links, a rename after a look.
bool MoveFileNoReplace(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  if (QFileInfo::exists(to)) return false;
  return std::rename(source.constData(), target.constData()) == 0;
}

// True when a variant of that name would land on a file that exists where
// a new variant is written: in the file store when there is one, else on
// disk.
bool VariantFileExists(const QString& report_name, const QString& variant) {
  if (const auto store = services::FindDBFilesInterface(); store != nullptr) {
    return store->DBFileExists(GetVariantFileName(report_name, variant, VariantFileOptions{.in_store = true}));
  }
  return QFileInfo::exists(GetVariantFileName(report_name, variant, VariantFileOptions{.in_store = false}));
}

// Asks the new variant's name until it is accepted or the dialog is left;
// an accepted name becomes the editor's variant and is saved.
void SaveAsNewVariant(TRepoEdit& editor) {
  const auto form = std::make_unique<TNewVariantForm>(&editor);
  form->EditName->clear();
  while (form->ShowModal() == vcl::mrOk) {
    const QString name = form->EditName->text();
    if (name.isEmpty()) {
      (void)services::ShowWarningHint(QStringLiteral("Не указано наименование отчета"), kDefaultHeader,
                                      kDefaultSeconds);
      continue;
    }
    if (name == QString::fromUtf8(kDefaultVariantName)) {
      (void)services::ShowWarningHint(QStringLiteral("Недопустимое имя файла.\r Смените имя файла."), kDefaultHeader,
                                      kDefaultSeconds);
      continue;
    }
    if (VariantFileExists(editor.FReportName, name)) {
      (void)services::ShowWarningHint(QStringLiteral("Файл с указанным именем уже существует!\rПоменяйте наименование"),
                                      kDefaultHeader, kDefaultSeconds);
      continue;
    }
    InitRepoEditSettings();
    editor.FVariantName = name;
    editor.FISDBFile = services::FindDBFilesInterface() != nullptr;
    editor.SaveReport();
    return;
  }
}

// Moves the variant file of `old_name` to the editor's file for its
// current name, never over an existing file. A variant in the file store
// is renamed there; any other is a disk file. A move that cannot be made
// leaves the file where it was.
void MoveVariantFile(const TRepoEdit& editor, const QString& old_name) {
  const QString target = editor.FileName();
  if (const auto store = services::FindDBFilesInterface(); store != nullptr && editor.FISDBFile) {
    const QString source = GetVariantFileName(editor.FReportName, old_name, VariantFileOptions{.in_store = true});
    if (store->DBFileExists(source) && !store->DBFileExists(target)) store->DBRenameFile(source, target);
    return;
  }
  const QString source = GetVariantFileName(editor.FReportName, old_name, VariantFileOptions{.in_store = false});
  (void)MoveFileNoReplace(source, target);
}

}  // namespace

void TRepoDesigner::SaveVariant() {
  TRepoEdit& editor = Editor();
  int answer = vcl::mrNone;
  {
    const auto confirm = std::make_unique<TSaveVarConfirmForm>(&editor);
    confirm->BitBtnOk->setEnabled(editor.FVariantName != QString::fromUtf8(kDefaultVariantName));
    answer = confirm->ShowModal();
  }
  // Menu items and the close question run this from Qt's event handlers:
  // file errors go to the default handler here.
  if (answer == vcl::mrOk) {
    (void)vcl::RunGuarded([&editor] { editor.SaveReport(); });
  } else if (answer == vcl::mrRetry) {
    (void)vcl::RunGuarded([&editor] { SaveAsNewVariant(editor); });
  }
}

void TRepoDesigner::RenameVariant() {
  TRepoEdit& editor = Editor();
  QString name;
  {
    const auto form = std::make_unique<TGetNameForm>(&editor);
    form->EditName->setText(editor.FVariantName);
    if (form->ShowModal() != vcl::mrOk) return;
    name = form->EditName->text();
  }
  if (name == editor.FVariantName) return;
  const QString old_name = editor.FVariantName;
  editor.FVariantName = name;
  (void)vcl::RunGuarded([&editor, &old_name] { MoveVariantFile(editor, old_name); });
}

void TQREditPanelForm::SpeedButtonClearClick() {
  if (services::ConfirmDialog(QStringLiteral("Вы хотите очистить данный вариант, не удаляя его?")) != kConfirmOk) {
    return;
  }
  (void)Designer().Editor().DeleteSavedReport(false);
  services::ShowInfoMessage(QStringLiteral("Все индивидуальные настройки данного варианта устранены!"),
                            QStringLiteral("!"));
  CannotSave = true;
  ClosePanel();
}

void TQREditPanelForm::BtnDeleteClick() {
  if (services::ConfirmDialog(QStringLiteral("Вы хотите удалить данный вариант?")) != kConfirmOk) return;
  (void)Designer().Editor().DeleteSavedReport(true);
  services::ShowInfoMessage(QStringLiteral("Данный вариант удален"), QStringLiteral("!"));
  CannotSave = true;
  ClosePanel();
}

void TQREditPanelForm::BtnCancelClick() {
  if (vcl::TForm* host = Designer().Editor().HostForm(); host != nullptr) host->close();
}

void TQREditPanelForm::ClosePanel() {
  close();
  // The window's own close event ends the loop once the designer hooked
  // it; ending it here too keeps that true before the first hook.
  Designer().Editor().HostFormClose();
}

void TQREditPanelForm::ThOnClose(vcl::TComponent* sender, vcl::TCloseAction& action) {
  if (CannotSave) {
    CannotSave = false;
  } else {
    const int answer =
        services::ConfirmDialog(QStringLiteral("Сохранить изменения ?"), services::LoadUserText(services::kTextCancel));
    if (answer == kConfirmThird) {
      action = vcl::TCloseAction::caNone;
      return;
    }
    // The form closes whatever the save ends with.
    if (answer == kConfirmOk) Designer().SaveVariant();
  }
  const vcl::TMethod<vcl::TComponent*, vcl::TCloseAction&> previous = FOldOnClose;
  FOldOnClose = {};
  if (vcl::TForm* host = Designer().Editor().HostForm(); host != nullptr) host->OnClose = previous;
  previous(sender, action);
}

}  // namespace tabulon::reports
