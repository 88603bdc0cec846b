// The scripting layer's start-up: the script modules in their fixed order,
// the script engines, the script folder next to the executable and the
// runner of clicked alerts' command lines.
#include "scripting/startup/scripting_startup.h"

#include <QCoreApplication>

#include "platform/activescript_js/jscript_engine.h"
#include "platform/scriptjs/js_script_backend.h"
#include "scripting/activescript/active_script_engines.h"
#include "scripting/appparams/call_method_app_param_str.h"
#include "scripting/host/call_method_class_fs.h"
#include "scripting/host/fast_script.h"
#include "scripting/repo/call_method_repo_manager.h"
#include "scripting/run/run_command_line.h"
#include "services/gui/show_hint.h"

namespace tabulon::scripting {

void StartScripting() {
  static const bool registered = [] {
    // The module order every script sees: the command-line switches
    // (TCallMethodAppParamStr) and the mail sender (TCallMethodMailSend)
    // come first once they exist, then the print manager and the script
    // host.
    RegisterCallMethodAppParamStr();
    RegisterCallMethodRepoManager();
    RegisterCallMethodClassFS();
    // The JavaScript-like language runs on an engine of its own.
    fs::RegisterJScriptBackend();
    // The Active Scripting engines: JScript on the same JavaScript engine;
    // the host's engine table is read once, after they are registered.
    com::RegisterJScriptEngine();
    InitActiveScriptEngines();
    return true;
  }();
  (void)registered;
  SetScriptPathList(QCoreApplication::applicationDirPath() + QStringLiteral("/scripts/"));
  // A clicked alert's command line; what the run raises goes to the
  // deferred-call queue that runs it, which shows it as its error alert.
  (void)services::SetAlertCommandRunner([](const QString& command_line) {
    QString result;
    RunCommandLine(command_line, 0, true, result);
  });
}

void StopScripting() {
  (void)services::SetAlertCommandRunner(nullptr);
  SetScriptPathList(QString());
}

}  // namespace tabulon::scripting
