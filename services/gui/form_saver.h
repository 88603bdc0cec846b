// TzkFormSaver: a component that makes its form reappear where the user
// left it. On the form's first show it restores the form's normal rectangle
// and window state from the process's positions file; when the form is
// destroyed it saves them. SaveFormPosition and RestoreFormPosition do the
// same for a form without a saver of its own.
//
// The positions file is "<executable name without extension>.Forms.ini" in
// the settings folder, one section per form (the form's name, then "_" and
// AdvName when that is set) with Top, Left, Width, Height and WindowState.
// Rectangles are client geometry (the form's normal rectangle), never frame
// positions. The file is held in one in-memory INI object per process;
// each save re-reads the file from disk and changes only its own section,
// so copies of the program running side by side keep each other's entries.
//
// Ownership: the form owns the saver. Creating a saver by code chains it
// into the form's show and destroy handlers at once; one created while its
// form is loading does so in Loaded. Handlers are put back only where the
// form's handler is still the saver's own. GUI thread only.
#pragma once

#include <QString>

#include "platform/rtl/component.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/form.h"

namespace tabulon::services {

class TzkFormSaver : public vcl::TComponent {
 public:
  // `owner` must be a form: anything else raises vcl::Exception with
  // "Родителем для TzkFormSaver должен быть объект класса TForm".
  explicit TzkFormSaver(vcl::TComponent* owner);
  ~TzkFormSaver() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkFormSaver"); }
  void Loaded() override;

  // When True and the main form is an MDI frame, the form becomes an MDI
  // child when loaded.
  bool CheckMDI = false;
  // Restore and save at all.
  bool Enabled = true;
  // Restore only the position; keep the size and the state.
  bool RestorePosOnly = false;
  bool RestoreWindowState = true;
  // A form without saved values is centred.
  bool DefaultCenter = true;
  // With CheckMDI, a form without saved values keeps its size instead of
  // one derived from the MDI client area.
  bool DefaultSize = false;

  [[nodiscard]] const QString& AdvName() const { return FAdvName; }
  void SetAdvName(const QString& name) { FAdvName = name; }
  [[nodiscard]] bool IsRestored() const { return FIsRestored; }
  // The form's bounds when Restore last began; 0 before.
  [[nodiscard]] int FirstLeft() const { return FFirstLeft; }
  [[nodiscard]] int FirstTop() const { return FFirstTop; }
  [[nodiscard]] int FirstWidth() const { return FFirstWidth; }
  [[nodiscard]] int FirstHeight() const { return FFirstHeight; }

  // Puts the form where its section says (only when Enabled).
  void Restore();
  // Writes the form's normal rectangle and state to its section and the
  // file to disk (only when Enabled, never at design time).
  void Save();
  [[nodiscard]] QString GetSectionName() const;
  // With CheckMDI: a form that is not the main form becomes an MDI child
  // when the main form is an MDI frame.
  void DoCheckMDI();

 private:
  void Install();
  void FormShow(vcl::TComponent* sender);
  void FormDestroy(vcl::TComponent* sender);
  void PutHandlersBack();

  vcl::TForm* form_ = nullptr;
  QString FAdvName;
  bool FIsRestored = false;
  vcl::TNotifyEvent FOldOnFormShow;
  vcl::TNotifyEvent FOldOnFormDestroy;
  int FFirstLeft = 0;
  int FFirstTop = 0;
  int FFirstWidth = 0;
  int FFirstHeight = 0;
};

// The positions file of the process, opened (and, when it did not exist,
// filled from the old per-form files of the "Forms" folder) at the first
// call. The object stays valid until CloseFormsIni.
[[nodiscard]] vcl::TMemIniFile* OpenFormsIni();
// The positions file's name.
[[nodiscard]] QString FormsIniFileName();
// Frees the in-memory positions file; the next OpenFormsIni reads it anew
// as a new process would. Called at shutdown.
void CloseFormsIni();

// A temporary saver with `adv_name` saves `form` and is freed.
void SaveFormPosition(vcl::TForm* form, const QString& adv_name = QString());

struct RestoreFormPositionOptions {
  bool restore_pos_only = false;
  bool restore_window_state = true;
  QString adv_name{};
  bool default_center = true;
  bool default_size = false;
};

// A temporary saver with these settings restores `form` and is freed.
void RestoreFormPosition(vcl::TForm* form, const RestoreFormPositionOptions& options = {});

}  // namespace tabulon::services
