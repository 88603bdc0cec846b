// The inside of a script object, shared by the engine's source files: the
// item store, the module instances, the compiled program and the running
// state. Internal to the script engine.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "platform/script/fs_backend.h"
#include "platform/script/fs_item_store.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {

class TfsProgram;  // the runtime's compiled program (fs_runtime.h)

struct TfsScript::Impl {
  Impl();
  ~Impl();

  TfsScript* parent = nullptr;  // the library; null for the library itself
  TfsItemStore items;
  std::vector<std::unique_ptr<TfsRTTIModule>> modules;
  std::vector<std::pair<QString, QString>> code_lines;  // AddCodeLine (unit, position)
  std::unique_ptr<TfsProgram> program;                  // null before Compile
  // The engine of a backend language (fs_backend.h): made on the first
  // Compile in that language, kept while the language stays.
  std::unique_ptr<TfsScriptBackend> backend;
  QString backend_language;
  QString backend_source;  // the text the backend last compiled; null when none
  bool running = false;
  bool terminate_requested = false;

  // Programs dropped while running: kept until the run ends.
  std::vector<std::unique_ptr<TfsProgram>> retired;
  // Modules cleared while running: kept until the run ends.
  std::vector<std::unique_ptr<TfsRTTIModule>> retired_modules;
  // Backends dropped while running: kept until the run ends.
  std::vector<std::unique_ptr<TfsScriptBackend>> retired_backends;

  // Drops the compiled program and the items it added (its globals and
  // routines). While running, both stay alive (unseen) until EndRun.
  void DropProgram();
  // Drops the backend (kept alive until EndRun while running).
  void DropBackend();
  // The backend when the script's language `syntax_type` is a backend's;
  // made when `create` and none is there. Null for tree languages.
  [[nodiscard]] TfsScriptBackend* BackendFor(const QString& syntax_type, bool create);
  // The outermost run ended: frees what was dropped meanwhile.
  void EndRun();
};

}  // namespace tabulon::fs
