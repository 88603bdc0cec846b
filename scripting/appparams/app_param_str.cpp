// Parsing the program's switches and answering for them.
#include "scripting/appparams/app_param_str.h"

#include <QCoreApplication>

#include <optional>

#include "platform/rtl/exceptions.h"
#include "services/core/app_data_folder.h"
#include "services/core/string_helpers.h"
#include "services/core/text_file_line.h"
#include "services/gui/show_hint.h"

namespace tabulon::scripting {

namespace {

// Turns the program's arguments into NAME=VALUE entries of one string list, FList, and answers the
// queries by looking names up in it. The constructor runs Check once; a further Check adds to the
// entries already there. The arguments come from a replacement list kept in a function-local
// static, or from Qt when none is set, so a replacement must be in place before an object is made.
// Values pass through GetValues or MainScript, which trim them.
std::optional<QStringList>& ArgumentsOverride() {
  static std::optional<QStringList> arguments;
  return arguments;
}

// The stored name of a switch typed as `text` (upper case).
QString SwitchName(const QString& text) {
  // The text is compared whole: "S" becomes SERVER, while "S=MAIN" matches no row and is kept as
  // typed.
  static const struct {
    const char16_t* typed;
    const char16_t* stored;
  } kNames[] = {
      {u"SRV", u"SERVER"}, {u"S", u"SERVER"},    {u"U", u"USER"},     {u"USERNAME", u"USER"}, {u"PASS", u"PASSWORD"},
      {u"P", u"PASSWORD"}, {u"DB", u"DATABASE"}, {u"D", u"DATABASE"}, {u"SC", u"SCRIPT"},     {u"UF", u"USERFILE"},
  };
  for (const auto& name : kNames) {
    if (text == name.typed) return QString::fromUtf16(name.stored);
  }
  return text;
}

// An argument that starts with "-", or with "/" and is no path: a path has
// another "/" or a "." before any "=".
bool IsSwitch(const QString& argument) {
  if (argument.startsWith(u'-')) return true;
  if (!argument.startsWith(u'/')) return false;
  // "/UF=/tmp/a.txt" has the head "UF" and is a switch; "/home/ann" and "/run.fs" are paths.
  const QString head = argument.mid(1).section(u'=', 0, 0);
  return !head.contains(u'/') && !head.contains(u'.');
}

// SCRIPT or SC, alone or followed by a number.
bool IsScriptName(const QString& name) {
  // SCRIPT2 leaves "2" and passes. SCRIPTLOG leaves "LOG", then "RIPTLOG" for the shorter prefix,
  // and fails, so the log is not taken for a script.
  for (const QLatin1StringView prefix : {QLatin1StringView("SCRIPT"), QLatin1StringView("SC")}) {
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = name.mid(prefix.size());
    bool number = rest.isEmpty();
    if (!number) (void)rest.toInt(&number);
    if (number) return true;
  }
  return false;
}

}  // namespace

QStringList AppArguments() {
  // A replacement that is an empty list still counts as set.
  if (ArgumentsOverride().has_value()) return *ArgumentsOverride();
  return QCoreApplication::arguments();
}

void SetAppArguments(QStringList arguments) { ArgumentsOverride() = std::move(arguments); }

void RestoreAppArguments() { ArgumentsOverride().reset(); }

TAppParamStr::TAppParamStr() {
  try {
    // Entries added before an exception stay in the list. Only this call catches it; a direct call
    // of Check lets it through.
    Check();
  } catch (const vcl::Exception& e) {
    (void)services::ShowErrorHint(e.Message(),
                                  QStringLiteral("Ошибка при парсинге параметров командной строки приложения"), -1);
  }
}

void TAppParamStr::Check() {
  const QStringList arguments = AppArguments();
  bool pending = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // An empty argument does not end the wait for a value: -P "" abc stores PASSWORD=abc.
    if (argument.isEmpty()) continue;
    if (IsSwitch(argument)) {
      const QString text = argument.mid(1).toUpper();
      if (text.isEmpty()) continue;
      const QString name = SwitchName(text);
      // A switch that brought its own "=" waits for nothing, so a plain argument after it is
      // dropped.
      pending = !name.contains(u'=');
      // A bare switch counts as present: it gets a blank until its value
      // comes.
      FList.Add(pending ? name + QStringLiteral("= ") : name);
    } else if (pending) {
      // While pending is set, the last entry is the switch that waits. For "-U Ann" the entry
      // "USER= " becomes "USER=Ann"; the value keeps its case, unlike the "-NAME=VALUE" form.
      const int last = FList.Count() - 1;
      FList.SetStrings(last, FList.Names(last) + u'=' + services::DequoteStr(argument));
      pending = false;
    }
  }
}

bool TAppParamStr::Find(const QString& ParamName) const { return FList.IndexOfName(ParamName) >= 0; }

// Trimming also removes the blank of a bare switch, so "" does not tell a bare switch from an
// absent one; Find does.
QString TAppParamStr::GetValues(const QString& Index) const { return services::TrimStr(FList.Values(Index)); }

QString TAppParamStr::GetAllParams() const { return FList.Text(); }

QString TAppParamStr::MainScript(int Index) const {
  int seen = 0;
  for (int i = 0; i < FList.Count(); ++i) {
    if (!IsScriptName(FList.Names(i))) continue;
    // With SCRIPT, SERVER and SCRIPT2 in the list, Index 1 gives the value of SCRIPT2.
    if (seen++ == Index) return services::TrimStr(FList.ValueFromIndex(i));
  }
  return QString();
}

QString TAppParamStr::MainScriptByNUMBER(int Num) const {
  if (Num != 0) return GetValues(QStringLiteral("SCRIPT%1").arg(Num));
  const QString script = GetValues(QStringLiteral("SCRIPT"));
  return script.isEmpty() ? GetValues(QStringLiteral("SCRIPT0")) : script;
}

QString TAppParamStr::UserFileLine(int line_no) const {
  const QString file_name = GetValues(QStringLiteral("USERFILE"));
  if (file_name.isEmpty()) return QString();
  try {
    return services::ReadTextFileLine(file_name, line_no);
  } catch (const vcl::Exception&) {
    // Login data that cannot be read counts as not given.
    return QString();
  }
}

QString TAppParamStr::UserName() const {
  const QString user = GetValues(QStringLiteral("USER"));
  return user.isEmpty() ? UserFileLine(1) : user;
}

QString TAppParamStr::Password() const {
  const QString password = GetValues(QStringLiteral("PASSWORD"));
  return password.isEmpty() ? UserFileLine(2) : password;
}

QString TAppParamStr::Database() const { return GetValues(QStringLiteral("DATABASE")); }
QString TAppParamStr::Server() const { return GetValues(QStringLiteral("SERVER")); }
QString TAppParamStr::MainScriptLog() const { return GetValues(QStringLiteral("SCRIPTLOG")); }
QString TAppParamStr::Ini() const { return GetValues(QStringLiteral("INI")); }
bool TAppParamStr::HasExit() const { return Find(QStringLiteral("TERMINATE")) || Find(QStringLiteral("EXIT")); }
bool TAppParamStr::NoSave() const { return Find(QStringLiteral("NOSAVE")); }
bool TAppParamStr::NoSysTray() const { return Find(QStringLiteral("NOSYSTRAY")); }
bool TAppParamStr::Auto() const { return Find(QStringLiteral("AUTO")); }
QString TAppParamStr::AppPath() const { return services::ExecutableFolder(); }

}  // namespace tabulon::scripting
