// Script languages that run on an engine of their own instead of the
// program tree (the JavaScript-like one runs on QJSEngine): a script whose
// SyntaxType names a registered backend compiles, runs and evaluates
// through it; its items (declared classes, functions, enumerations,
// variables) are what the backend offers the text as globals.
//
// Registration is for start-up and tests (GUI thread). A script makes its
// backend object on its first Compile in that language and keeps it until
// the language changes or the script is cleared or destroyed.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/script/fs_value.h"

namespace tabulon::fs {

class TfsScript;

class TfsScriptBackend {
 public:
  virtual ~TfsScriptBackend() = default;
  // Checks the script's Lines without running them (syntax only); on
  // failure sets the script's ErrorMsg, ErrorPos and ErrorUnit and returns
  // false.
  [[nodiscard]] virtual bool Compile(TfsScript& script) = 0;
  // Runs the checked text; errors land in the script's error fields.
  virtual void Execute(TfsScript& script) = 0;
  // Evaluates an expression against the backend's globals (end values of
  // the last Execute); on failure *failed is true and the result is the
  // error's text.
  [[nodiscard]] virtual TfsValue Evaluate(TfsScript& script, const QString& expression, bool* failed) = 0;
  // Calls a function of the text by name with Params (an array for
  // several parameters, a single value otherwise).
  [[nodiscard]] virtual TfsValue CallFunction(TfsScript& script, const QString& name, const TfsValue& params) = 0;
  // Interrupts a running text (from a handler of the same thread).
  virtual void Terminate() = 0;
  // The backend's global `name`, when the text defined one.
  [[nodiscard]] virtual bool GetGlobal(const QString& name, TfsValue* value) = 0;
  // Sets the backend's global `name` (SetVariable and AddVariable reach it).
  virtual void SetGlobal(const QString& name, const TfsValue& value) = 0;
};

using TfsBackendFactory = std::function<std::unique_ptr<TfsScriptBackend>()>;

// Registers a language by name (letter case ignored); registering a name
// again replaces its factory.
void RegisterScriptBackend(const QString& syntax_type, TfsBackendFactory factory);
void UnregisterScriptBackend(const QString& syntax_type);
// The factory of `syntax_type`; empty when none is registered.
[[nodiscard]] TfsBackendFactory FindScriptBackend(const QString& syntax_type);

}  // namespace tabulon::fs
