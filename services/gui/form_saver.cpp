// The form saver: the positions file of the process, restoring and saving
// one form's rectangle and state, and chaining into the form's handlers.
#include "services/gui/form_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/application.h"
#include "services/core/app_data_folder.h"
#include "services/core/file_list.h"
#include "services/core/file_names.h"
#include "services/gui/sdi_child_maximize_helper.h"
#include "services/gui/work_area.h"
#include "services/gui/zk_controls.h"

namespace tabulon::services {
namespace {

// Keeps each form's placement as five integers in a section of one ini file, which all savers of
// the process share in memory. A saver hooks its form's OnShow and OnDestroy: Restore runs at the
// first show and Save at destruction, each before the handler that was there earlier. Both work
// with the normal bounds, so a maximized form keeps the size it returns to. SaveFormPosition and
// RestoreFormPosition run the same code through a saver that lives only for the call.
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kWindowState = QStringLiteral("WindowState");

// Hands out the holder itself, so OpenFormsIni can fill it and CloseFormsIni can empty it.
std::unique_ptr<vcl::TMemIniFile>& FormsIni() {
  static std::unique_ptr<vcl::TMemIniFile> ini;
  return ini;
}

// Writes the in-memory file to disk; a file that cannot be written loses
// the positions but never stops the form.
void WriteThrough(vcl::TMemIniFile& ini) {
  try {
    ini.UpdateFile();
  } catch (const vcl::Exception&) {
  }
}

// The old per-form files ("Forms/<form>.ini", section "common") become
// sections of the new file; the old files stay.
void MigrateOldForms(vcl::TMemIniFile& ini) {
  const QString folder = GetAppDataFolder() + QStringLiteral("Forms");
  if (!QFileInfo(folder).isDir()) return;
  vcl::TStringList files;
  FileListOptions options;
  options.masks = QStringLiteral("*.ini;*.");
  options.full_path = true;
  options.with_ext = true;
  GetFileList(folder, &files, options);
  const QString common = QStringLiteral("common");
  for (int i = 0; i < files.Count(); ++i) {
    const vcl::TMemIniFile old(files.Strings(i));
    // The old file's base name becomes the section, so "Forms/OrderForm.ini" is found again by a
    // form named OrderForm.
    const QString section = FileNameWithoutExt(files.Strings(i));
    for (const QString& key : {kTop, kLeft, kWidth, kHeight, kWindowState}) {
      // A missing key is carried over as 0. Restore does not apply a width of 0, so such a form
      // keeps its own bounds.
      ini.WriteInteger(section, key, old.ReadInteger(common, key, 0));
    }
  }
  // Written at once: when the new file exists at the next start, the migration is not repeated
  // over newer positions.
  WriteThrough(ini);
}

// For these positions Restore ignores the saved left and top, though it still uses a saved size.
bool CentresItself(vcl::TPosition position) {
  switch (position) {
    case vcl::TPosition::poScreenCenter:
    case vcl::TPosition::poDesktopCenter:
    case vcl::TPosition::poMainFormCenter:
    case vcl::TPosition::poOwnerFormCenter: return true;
    default: return false;
  }
}

// A point of the form's coordinate space in screen coordinates: an MDI
// child's rectangle is in its area's coordinates.
QPoint OnScreen(vcl::TForm* form, const QPoint& point) {
  // For an area whose corner is at (100, 200) on the screen, the child's point (10, 10) becomes
  // (110, 210).
  if (QMdiSubWindow* sub = form->MDISubWindow(); sub != nullptr && sub->parentWidget() != nullptr) {
    return sub->parentWidget()->mapToGlobal(point);
  }
  return point;
}

bool OnSomeMonitor(vcl::TForm* form, const QPoint& point) {
  return QGuiApplication::screenAt(OnScreen(form, point)) != nullptr;
}

bool IsMDIChildOfFrame(vcl::TForm* form) { return form->MDISubWindow() != nullptr; }

}  // namespace

// For a program "Tool.exe" the name is "Tool.Forms.ini". The folder is joined without a separator,
// so it must end in one.
QString FormsIniFileName() {
  return GetAppDataFolder() + FileNameWithoutExt(ExecutablePath()) + QStringLiteral(".Forms.ini");
}

// The returned object belongs to the process-wide holder and is valid until CloseFormsIni; callers
// must not delete it or keep it beyond that.
vcl::TMemIniFile* OpenFormsIni() {
  std::unique_ptr<vcl::TMemIniFile>& ini = FormsIni();
  if (ini) return ini.get();
  const QString file_name = FormsIniFileName();
  // Asked before the file object is made, since the answer decides on both the folder's creation
  // and the migration.
  const bool existed = QFileInfo::exists(file_name);
  if (!existed) QDir().mkpath(QFileInfo(file_name).absolutePath());
  ini = std::make_unique<vcl::TMemIniFile>(file_name);
  if (!existed) MigrateOldForms(*ini);
  return ini.get();
}

// Writes nothing itself, as Save and the migration have already written their changes. A later
// OpenFormsIni reads the file anew.
void CloseFormsIni() { FormsIni().reset(); }

// ---- TzkFormSaver

TzkFormSaver::TzkFormSaver(vcl::TComponent* owner) : TComponent(owner), form_(dynamic_cast<vcl::TForm*>(owner)) {
  if (form_ == nullptr) throw vcl::Exception(NoFormOwnerMessage(ClassName()));
  if (form_->IsLoading()) {
    // Read with its form: the form's end of loading calls Loaded.
    BeginLoading();
  } else if (!form_->IsDestroying()) {
    Install();
  }
}

TzkFormSaver::~TzkFormSaver() {
  // While the form itself goes its handlers are gone already.
  if (Owner() != nullptr && !Owner()->IsDestroying()) PutHandlersBack();
}

void TzkFormSaver::Loaded() {
  TComponent::Loaded();
  if (IsDesigning() || form_->IsDestroying()) return;
  Install();
  DoCheckMDI();
}

void TzkFormSaver::Install() {
  vcl::TForm* main = vcl::MainTForm();
  // The helper is added once per form and is owned by the form, so it outlives a temporary saver.
  // The search keeps a second saver on the same form from adding another.
  if (main != nullptr && main->FormStyle() != vcl::TFormStyle::fsMDIForm &&
      FindComponentByClass(form_, {vcl::ClassOf<TSDIChildMaximizeHelper>()}, nullptr, QString()) == nullptr) {
    new TSDIChildMaximizeHelper(form_);
  }
  // The old handlers are stored before being replaced, as FormShow and FormDestroy pass the event
  // on to them. The Data field marks the new ones as this saver's.
  FOldOnFormShow = form_->OnShow;
  FOldOnFormDestroy = form_->OnDestroy;
  form_->OnShow = vcl::TNotifyEvent{[this](vcl::TComponent* sender) { FormShow(sender); }, this};
  form_->OnDestroy = vcl::TNotifyEvent{[this](vcl::TComponent* sender) { FormDestroy(sender); }, this};
}

// A handler installed later by someone else carries other Data and is left in place.
void TzkFormSaver::PutHandlersBack() {
  if (form_->OnDestroy.Data == this) form_->OnDestroy = FOldOnFormDestroy;
  if (form_->OnShow.Data == this) form_->OnShow = FOldOnFormShow;
}

void TzkFormSaver::FormShow(vcl::TComponent* sender) {
  // Later shows keep the place the user gave the form. While Enabled is false Restore leaves the
  // flag unset, so the next show tries again.
  if (!FIsRestored) Restore();
  FOldOnFormShow(sender);
}

void TzkFormSaver::FormDestroy(vcl::TComponent* sender) {
  if (Enabled) Save();
  // Keeps a later Save on this saver from writing the section again during teardown.
  Enabled = false;
  FOldOnFormDestroy(sender);
  // The form's handler (this very call) may be replaced now: nothing of
  // it is touched after.
  PutHandlersBack();
}

// Form "OrderForm" with the extra name "Small" gives "OrderForm_Small", so one form can keep
// several placements.
QString TzkFormSaver::GetSectionName() const {
  QString section = form_->Name();
  if (!FAdvName.isEmpty()) section += u'_' + FAdvName;
  return section;
}

void TzkFormSaver::DoCheckMDI() {
  if (!CheckMDI || !IsMainFormMDI()) return;
  if (form_ == vcl::MainTForm() || form_->FormStyle() == vcl::TFormStyle::fsMDIChild) return;
  form_->SetFormStyle(vcl::TFormStyle::fsMDIChild);
}

// Works out size, default position and saved position in turn, applies them if they fit the
// monitors, then sets the window state. Each computed value is the default of the next read, so a
// single missing key falls back alone.
void TzkFormSaver::Restore() {
  if (!Enabled) return;
  const vcl::TMemIniFile& ini = *OpenFormsIni();
  const QString section = GetSectionName();
  vcl::TForm* main = vcl::MainTForm();
  const bool main_is_mdi = IsMainFormMDI();

  const QRect current = form_->NormalBounds();
  FFirstLeft = current.left();
  FFirstTop = current.top();
  FFirstWidth = current.width();
  FFirstHeight = current.height();

  int min_top = 0;
  if (main != nullptr && !main_is_mdi && main != form_) {
    const QRect main_bounds = main->BoundsRect();
    // The lower edge of a non-MDI main form, so that other forms start below it; it counts only
    // when the form is not centred by default.
    min_top = main_bounds.top() + main_bounds.height();
  }

  // Size.
  int width = current.width();
  int height = current.height();
  if (!RestorePosOnly && form_->BorderStyle() != vcl::TFormBorderStyle::bsDialog) {
    if (!DefaultSize && CheckMDI) {
      // Three quarters of the client area, but at least 640 by 480: a width of 1200 gives 900,
      // while 800 gives 600 and is raised to 640.
      width = std::max(MDIClientWidth() * 3 / 4, 640);
      height = std::max(MDIClientHeight() * 3 / 4, 480);
    }
    width = ini.ReadInteger(section, kWidth, width);
    height = ini.ReadInteger(section, kHeight, height);
  }

  // Default position: in an MDI frame, centred in its client area; else
  // centred in the work area, whose origin need not be the screen's.
  int left = 0;
  int top = min_top;
  if (DefaultCenter) {
    if (IsMDIChildOfFrame(form_)) {
      left = (MDIClientWidth() - width) / 2;
      top = (MDIClientHeight() - height) / 2;
    } else {
      const QRect area = GetMainFormWorkArea();
      left = area.left() + (area.width() - width) / 2;
      top = area.top() + (area.height() - height) / 2;
    }
  }
  if (ini.SectionExists(section) && !CentresItself(form_->Position())) {
    // Negative coordinates are raised to 0, so a saved left of -800 becomes 0.
    left = std::max(ini.ReadInteger(section, kLeft, left), 0);
    top = std::max(ini.ReadInteger(section, kTop, top), 0);
  }

  const QRect bounds(left, top, width, height);
  // Both the first and the last pixel must lie on a monitor, not necessarily the same one; with
  // left 100 and width 800 the last column is 899. Otherwise, as after a monitor was removed, the
  // form keeps its present bounds.
  if (width > 0 && OnSomeMonitor(form_, bounds.topLeft()) &&
      OnSomeMonitor(form_, QPoint(left + width - 1, top + height - 1))) {
    vcl::TPosition position = vcl::TPosition::poDesigned;
    if (RestorePosOnly) {
      position = form_->Position() == vcl::TPosition::poDefault ? vcl::TPosition::poDefaultSizeOnly
                                                                : vcl::TPosition::poDesigned;
    }
    form_->SetPosition(position);
    form_->SetNormalBounds(bounds);
  }

  const bool many_mdi_children =
      main_is_mdi && IsMDIChildOfFrame(form_) && main != nullptr && main->MDIChildren().size() > 1;
  // With other MDI children open the state is left alone.
  if (RestoreWindowState && !RestorePosOnly && !many_mdi_children) {
    vcl::TWindowState state = form_->WindowState();
    if (main == nullptr || main == form_) {
      if (form_->FormStyle() == vcl::TFormStyle::fsMDIForm ||
          (form_->FormStyle() == vcl::TFormStyle::fsNormal && form_->Position() == vcl::TPosition::poDefault)) {
        state = vcl::TWindowState::wsMaximized;
      }
    }
    const int saved = ini.ReadInteger(section, kWindowState, static_cast<int>(state));
    if (saved == static_cast<int>(vcl::TWindowState::wsMaximized)) {
      // A saved minimized state comes back as normal, so the form does not reappear hidden in the
      // taskbar. An unknown number keeps the default chosen above.
      state = vcl::TWindowState::wsMaximized;
    } else if (saved == static_cast<int>(vcl::TWindowState::wsNormal) ||
               saved == static_cast<int>(vcl::TWindowState::wsMinimized)) {
      state = vcl::TWindowState::wsNormal;
    }
    if (state == vcl::TWindowState::wsMinimized) state = vcl::TWindowState::wsNormal;
    if (state != form_->WindowState()) form_->SetWindowState(state);
  }

  if (QLayout* layout = form_->layout()) layout->activate();
  form_->update();
  // Set even when the bounds were refused, so the next show does not try again.
  FIsRestored = true;
}

void TzkFormSaver::Save() {
  if (!Enabled || IsDesigning() || form_->IsDesigning()) return;
  vcl::TMemIniFile& ini = *OpenFormsIni();
  // Another copy of the program may have written its forms since this
  // process read the file: take the file as it is on disk now and change
  // only this form's section. The lock keeps two saves from interleaving.
  QLockFile lock(ini.FileName() + QStringLiteral(".lock"));
  lock.setStaleLockTime(5000);
  // Waits at most two seconds and then saves without the lock, so another copy cannot hold up the
  // closing form.
  const bool locked = lock.tryLock(2000);
  if (QFileInfo::exists(ini.FileName())) {
    vcl::TStringList lines;
    lines.LoadFromFile(ini.FileName());
    // Replaces the whole in-memory content, so this must come before the form's own values are
    // written.
    ini.SetStrings(lines);
  }
  const QString section = GetSectionName();
  const QRect normal = form_->NormalBounds();
  ini.WriteInteger(section, kTop, normal.top());
  ini.WriteInteger(section, kLeft, normal.left());
  ini.WriteInteger(section, kWidth, normal.width());
  ini.WriteInteger(section, kHeight, normal.height());
  ini.WriteInteger(section, kWindowState, static_cast<int>(form_->WindowState()));
  WriteThrough(ini);
  if (locked) lock.unlock();
}

// ---- Routines for forms without a saver

void SaveFormPosition(vcl::TForm* form, const QString& adv_name) {
  // The constructor hooks the form's handlers and the destructor puts them back on return. A null
  // form makes the constructor throw.
  const auto saver = std::make_unique<TzkFormSaver>(form);
  saver->SetAdvName(adv_name);
  saver->Save();
}

void RestoreFormPosition(vcl::TForm* form, const RestoreFormPositionOptions& options) {
  const auto saver = std::make_unique<TzkFormSaver>(form);
  // The options and the name must be set before Restore, which reads them at once without waiting
  // for the form to be shown.
  saver->RestorePosOnly = options.restore_pos_only;
  saver->RestoreWindowState = options.restore_window_state;
  saver->SetAdvName(options.adv_name);
  saver->DefaultCenter = options.default_center;
  saver->DefaultSize = options.default_size;
  saver->Restore();
}

}  // namespace tabulon::services
