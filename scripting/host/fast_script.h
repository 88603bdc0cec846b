// TMyFastScript: the program's script host. A script object that finds a
// script by name in the database file store or in the script folders,
// picks the language from the extension, resolves included units from the
// same places and words its errors in a fixed way. Every host gets the
// declarations of all registered script modules.
//
// Ownership: a component (owned by its owner, else by its creator); the
// texts it returns by reference stay valid until the next LoadFromFile or
// setter call. GUI thread only. ScriptPathList is process-wide, set by the scripting
// start-up and cleared by its shutdown.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/rtl/exceptions.h"
#include "platform/script/fs_script.h"

namespace tabulon::scripting {

// Raised by RaiseErrorStr with the host's error text.
class MyScriptCompilerException : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

// The script folders, separated by ";" (each ending in "/").
[[nodiscard]] QString ScriptPathList();
void SetScriptPathList(const QString& value);

// The language name for a file name (quotes removed first): "JScript",
// "BasicScript", "C++Script", "PascalScript" (also without extension) or ""
// for any other extension.
[[nodiscard]] QString GetSyntaxTypeByExt(const QString& FileName);

class TMyFastScript : public fs::TfsScript {
 public:
  // Sets the unit lookup to DoGetUnit and adds every registered module.
  explicit TMyFastScript(vcl::TComponent* AOwner);
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TMyFastScript"); }

  // Where the current text came from: a store name ("scripts\...") or a
  // disk path; the name LoadFromFile was given; a free text for callers.
  [[nodiscard]] const QString& FileName() const { return file_name_; }
  [[nodiscard]] const QString& ScriptName() const { return script_name_; }
  [[nodiscard]] const QString& ScriptVarName() const { return script_var_name_; }
  void SetScriptVarName(const QString& value) { script_var_name_ = value; }

  // Finds the script in the store, then in the script folders, then as a
  // disk path; sets Lines, SyntaxType, FileName and adds the script's
  // folder and the script folders to IncludePath. Not found raises
  // vcl::Exception "Скрипт <Value> не найден.".
  void LoadFromFile(const QString& Value);

  // "Ошибка : <ErrorMsg> в модуле <ErrorUnit> (<ErrorPos>)".
  [[nodiscard]] QString GetErrorString() const;
  // An error alert headed "Ошибка в TMyFastScript" (also for a derived class).
  void ShowErrorStr() const;
  // An error alert with the default header.
  void HintErrorStr() const;
  // Raises MyScriptCompilerException with GetErrorString.
  [[noreturn]] void RaiseErrorStr() const;

  using fs::TfsScript::SetVariable;
  // Sets the value of the script's own item Name, else adds a variable of
  // type Typ.
  void SetVariable(const QString& Name, const QString& Typ, const fs::TfsValue& Value);
  // The engine's evaluation; a failed one raises vcl::Exception
  // "Ошибка выполнения функции: " with the error text.
  [[nodiscard]] fs::TfsValue Evaluate(const QString& Expression);

  // The unit lookup: an absolute unit path, the absolute folders of
  // Sender's IncludePath, then the store (its relative folders, then the
  // scripts folder). Not found raises vcl::Exception
  // "Модуль <UnitName> не найден скриптом!".
  void DoGetUnit(fs::TfsScript& Sender, const QString& UnitName, QString& UnitText);

  // The script handle of the object AddedBy was last set to through
  // SetAddedByObject; 0 when AddedBy is nil or that object is gone.
  [[nodiscard]] uint32_t AddedByHandle() const;
  // Sets AddedBy to the object of a live handle (0 for nil).
  void SetAddedByObject(uint32_t handle);

 private:
  QString file_name_;
  QString script_name_;
  QString script_var_name_;
  uint32_t added_by_handle_ = 0;
};

}  // namespace tabulon::scripting
