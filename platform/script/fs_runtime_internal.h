// What the interpreter's source files share: the frame of a routine call,
// the guards of call depth and native stack, and turning a value error into
// a run-time error at a place. Internal to the script engine.
#pragma once

#include <vector>

#include "platform/script/fs_errors.h"
#include "platform/script/fs_runtime.h"

namespace tabulon::fs {

struct TfsInterpreter::Frame {
  std::vector<TfsValue> locals;
  const TfsRoutineInfo* info = nullptr;  // null outside routines (Evaluate, constants)
};

namespace runtime {

// Native stack kept free at the thread's stack end for handlers and the
// error path; where the thread's stack cannot be asked, the stack a script
// may use below its outermost entry.
inline constexpr size_t kStackMargin = 512 * 1024;
inline constexpr long kStackBudget = 4L * 1024 * 1024;

// Raises "Stack overflow" when the native stack is used past the limit.
void CheckStack(const TfsSourcePos& pos);

// Marks an entry into the interpreter; the outermost sets the stack base.
struct EntryGuard {
  EntryGuard();
  ~EntryGuard();
  EntryGuard(const EntryGuard&) = delete;
  EntryGuard& operator=(const EntryGuard&) = delete;
};

// Counts a routine call; raises "Stack overflow" past kMaxCallDepth.
struct DepthGuard {
  explicit DepthGuard(const TfsSourcePos& pos);
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Runs `step`; a value error it raises becomes a run-time error at `pos`.
template <class F>
auto ValueStep(const TfsSourcePos& pos, F&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const EfsValueError& error) {
    throw EfsRuntimeError(error.Message(), pos);
  }
}

// Runs a handler; its exceptions become run-time errors at `pos` with
// their text (termination and run-time errors pass as they are).
template <class F>
auto HandlerStep(const TfsSourcePos& pos, F&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const EfsTerminated&) {
    throw;
  } catch (const EfsRuntimeError&) {
    throw;
  } catch (const vcl::Exception& error) {
    throw EfsRuntimeError(error.Message(), pos);
  } catch (const std::exception& error) {
    throw EfsRuntimeError(QString::fromUtf8(error.what()), pos);
  }
}

}  // namespace runtime
}  // namespace tabulon::fs
