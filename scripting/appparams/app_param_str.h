// TAppParamStr: the program's command line parsed into named switches
// (server, user, password, database, scripts, flags) for scripts, and the
// source of the program's arguments, which tests replace.
//
// Ownership: a plain object; scripts create and free it through the script
// module. GUI thread only (the argument source included).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/rtl/string_list.h"

namespace tabulon::scripting {

// The program's arguments, the program itself first: those given to
// SetAppArguments, else QCoreApplication::arguments().
[[nodiscard]] QStringList AppArguments();
void SetAppArguments(QStringList arguments);
// Back to QCoreApplication::arguments().
void RestoreAppArguments();

class TAppParamStr {
 public:
  // Parses the command line; an error while parsing is shown as an error
  // alert and the object is made all the same.
  TAppParamStr();

  // Adds the switches of arguments 1 onwards to the list: "-NAME" or
  // "/NAME" stores NAME (renamed: S, SRV SERVER; U, USERNAME USER; P, PASS
  // PASSWORD; D, DB DATABASE; SC SCRIPT; UF USERFILE) with the next
  // argument as its value; "-NAME=VALUE" is stored whole, upper-cased.
  void Check();

  [[nodiscard]] bool Find(const QString& ParamName) const;
  [[nodiscard]] int GetCount() const { return FList.Count(); }
  // The trimmed value of the entry named Index; "" when none.
  [[nodiscard]] QString GetValues(const QString& Index) const;
  // Every entry as a NAME=VALUE line.
  [[nodiscard]] QString GetAllParams() const;
  // The Index-th script (from 0) in the order given: entries named SCRIPT
  // or SC, alone or followed by a number.
  [[nodiscard]] QString MainScript(int Index = 0) const;
  // SCRIPT<Num>; for 0, SCRIPT, or SCRIPT0 when that is empty.
  [[nodiscard]] QString MainScriptByNUMBER(int Num) const;

  // USER and PASSWORD, else lines 1 and 2 of the USERFILE file.
  [[nodiscard]] QString UserName() const;
  [[nodiscard]] QString Password() const;
  [[nodiscard]] QString Database() const;
  [[nodiscard]] QString Server() const;
  [[nodiscard]] QString MainScriptLog() const;
  [[nodiscard]] QString Ini() const;
  // TERMINATE or EXIT given.
  [[nodiscard]] bool HasExit() const;
  [[nodiscard]] bool NoSave() const;
  [[nodiscard]] bool NoSysTray() const;
  [[nodiscard]] bool Auto() const;
  // The executable's folder, ending in "/".
  [[nodiscard]] QString AppPath() const;

 private:
  [[nodiscard]] QString UserFileLine(int line_no) const;

  vcl::TStringList FList;
};

}  // namespace tabulon::scripting
