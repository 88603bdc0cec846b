// The inside of a script object, shared by the engine's source files: the
// item store, the module instances, the compiled program and the running
// state. Internal to the script engine.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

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
  bool running = false;
  bool terminate_requested = false;

  // Programs dropped while running: kept until the run ends.
  std::vector<std::unique_ptr<TfsProgram>> retired;
  // Modules cleared while running: kept until the run ends.
  std::vector<std::unique_ptr<TfsRTTIModule>> retired_modules;

  // Drops the compiled program and the items it added (its globals and
  // routines). While running, both stay alive (unseen) until EndRun.
  void DropProgram();
  // The outermost run ended: frees what was dropped meanwhile.
  void EndRun();
};

}  // namespace tabulon::fs
