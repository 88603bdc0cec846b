// The script object's life and its compile, run, evaluate and call
// operations; its items are in fs_script_items.cpp. Errors never leave
// these operations: they land in ErrorMsg, ErrorPos and ErrorUnit.
#include "platform/script/fs_script.h"

#include <exception>
#include <utility>

#include "platform/script/fs_compiler.h"
#include "platform/script/fs_runtime.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {

namespace {

// Compile and Evaluate share this text. A name of blanks only counts as no language given; any
// other name is quoted as it stands, untrimmed.
QString UnknownLanguage(const QString& name) {
  if (name.trimmed().isEmpty()) return QStringLiteral("No script language given");
  return QStringLiteral("Unknown script language '") + name + QLatin1Char('\'');
}

// Marks a script running for the outermost entry and clears the mark and
// a pending Terminate when that entry ends.
class RunningScope {
 public:
  // outer_ is taken from impl.running before the body sets that flag, so only the first entry on
  // the stack owns the run. A nested entry leaves a pending Terminate in place, and the outer run
  // still sees it.
  explicit RunningScope(TfsScript::Impl& impl) : impl_(impl), outer_(!impl.running) {
    if (outer_) {
      impl_.running = true;
      impl_.terminate_requested = false;
    }
  }
  ~RunningScope() {
    if (outer_) {
      impl_.running = false;
      impl_.terminate_requested = false;
      // What was retired during the run can go now, as the entry that was using it has ended.
      impl_.EndRun();
    }
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
  [[nodiscard]] bool Nested() const { return !outer_; }

 private:
  TfsScript::Impl& impl_;
  bool outer_;
};

// An array is spread into one argument per element, an empty value gives no arguments, and
// anything else is the single argument. To pass an array as one argument, wrap it in another
// array.
std::vector<TfsValue> ArgumentsOf(const TfsValue& params) {
  if (params.IsArray()) return params.Elements();
  if (params.IsEmpty()) return {};
  return {params};
}

}  // namespace

TfsScript::Impl::Impl() = default;
TfsScript::Impl::~Impl() = default;

// Takes the program's items out of the store and retires the program itself. Outside a run EndRun
// frees it at once; during a run it waits until the outermost RunningScope ends.
void TfsScript::Impl::DropProgram() {
  if (program) {
    const void* tag = program.get();
    // The program's address is the tag that its items carry in AddedBy, so items declared by
    // others stay.
    items.RemoveIf([tag](const TfsItem& item) { return item.AddedBy() == tag; },
                   TfsItemStore::TRemoveOptions{.keep_alive = running});
    *program->alive = false;  // events bound to its routines no longer run them
    // Moving the pointer keeps the tree at its address for an interpreter still working on it, and
    // leaves `program` null.
    retired.push_back(std::move(program));
  }
  if (!running) EndRun();
}

// A backend in use by a run is parked until EndRun instead of being destroyed under its own call.
// The null backend_source makes the next Execute compile again.
void TfsScript::Impl::DropBackend() {
  if (backend && running) retired_backends.push_back(std::move(backend));
  backend.reset();
  backend_language.clear();
  backend_source = QString();
}

// Reuses the present backend when its language matches, ignoring letter case. With `create`, a new
// one is made only for a name that is no built-in language and has a factory; until a factory is
// found the old backend is kept, so a null result does not mean that it is gone.
TfsScriptBackend* TfsScript::Impl::BackendFor(const QString& syntax_type, bool create) {
  if (backend && backend_language.compare(syntax_type, Qt::CaseInsensitive) == 0) return backend.get();
  if (!create || FindLanguage(syntax_type) != nullptr) return nullptr;
  TfsBackendFactory factory = FindScriptBackend(syntax_type);
  if (!factory) return nullptr;
  DropBackend();
  backend = factory();
  if (backend) backend_language = syntax_type;
  return backend.get();
}

void TfsScript::Impl::EndRun() {
  retired.clear();
  retired_modules.clear();
  retired_backends.clear();
  // Removed items stay held while a program is present; Execute asks RefreshProgramItems whether
  // that program must be compiled again because of them.
  if (!program) items.ReleaseRemoved();
}

TfsScript::TfsScript(vcl::TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  impl_->parent = &Library();
}

// The library gets no parent: asking for Library() here would enter its own construction again.
TfsScript::TfsScript(LibraryTag) : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TfsScript::~TfsScript() {
  Destroying();
  impl_->modules.clear();
  // Dropping the program removes its items through the store, so this comes before the store is
  // cleared.
  impl_->DropProgram();
  impl_->DropBackend();
  impl_->items.Clear();
}

bool TfsScript::Compile() {
  if (impl_->running) {
    error_msg_ = QStringLiteral("Cannot compile a running script");
    return false;
  }
  // The old program goes first, so a failed compile leaves nothing older to run.
  impl_->DropProgram();
  error_msg_.clear();
  error_pos_.clear();
  error_unit_.clear();
  const TfsLanguage* language = FindLanguage(syntax_type_);
  if (language == nullptr) {
    TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, true);
    if (backend == nullptr) {
      // BackendFor may have left the backend of an earlier language in place; it must not stay
      // once the language is unknown.
      impl_->DropBackend();
      error_msg_ = UnknownLanguage(syntax_type_);
      return false;
    }
    // Stays null if the compile fails, which tells Execute that there is no usable result.
    impl_->backend_source = QString();
    try {
      if (!backend->Compile(*this)) return false;
    } catch (const std::exception& error) {
      error_msg_ = ErrorText(error);
      return false;
    }
    impl_->backend_source = lines_.Text();
    return true;
  }
  impl_->DropBackend();
  impl_->program = std::make_unique<TfsProgram>();
  // Execute compares these three settings with the script's present ones to decide whether the
  // program is still current.
  impl_->program->source_text = lines_.Text();
  impl_->program->syntax_type = syntax_type_;
  impl_->program->extended_charset = extended_charset_;
  try {
    CompileProgram(*this, *language, *impl_->program);
    return true;
  } catch (const EfsCompileError& error) {
    SetError(error.Message(), error.Pos());
  } catch (const EfsRuntimeError& error) {
    SetError(error.Message(), error.Pos());
  } catch (const std::exception& error) {
    error_msg_ = ErrorText(error);
  }
  // Also removes the items that the failed compile had already added under this program's tag.
  impl_->DropProgram();
  return false;
}

void TfsScript::Execute() {
  if (impl_->running) {
    error_msg_ = QStringLiteral("The script is running already");
    return;
  }
  if (FindLanguage(syntax_type_) == nullptr) {  // a backend's language, or none
    TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, false);
    // Compiles again when the language has no backend yet, when its last compile did not succeed,
    // or when the text has changed since.
    if (backend == nullptr || impl_->backend_source.isNull() || impl_->backend_source != lines_.Text()) {
      if (!Compile()) return;
      // Compile may have created or replaced the backend, so the pointer is fetched again.
      backend = impl_->backend.get();
    }
    error_msg_.clear();
    error_pos_.clear();
    error_unit_.clear();
    RunningScope running(*impl_);
    try {
      backend->Execute(*this);
    } catch (const std::exception& error) {
      error_msg_ = ErrorText(error);
    }
    return;
  }
  const TfsProgram* compiled = impl_->program.get();
  // The language name is compared with its letter case here: changing "PascalScript" to
  // "pascalscript" forces a new compile.
  const bool current = compiled != nullptr && compiled->syntax_type == syntax_type_ &&
                       compiled->extended_charset == extended_charset_ && compiled->source_text == lines_.Text();
  if (!current && !Compile()) return;
  error_msg_.clear();
  error_pos_.clear();
  error_unit_.clear();
  if (!RefreshProgramItems(*this, *impl_->program)) {  // items it used were removed: compile again
    if (!Compile()) return;
  }
  // Bound only now, because either Compile above may have replaced the program and left `compiled`
  // dangling.
  TfsProgram& program = *impl_->program;
  for (TfsMemberSite& site : program.arena.members) site.member_kind = 0;  // classes may have changed
  // Opened after the compile steps, since Compile refuses to work while the script is marked as
  // running.
  RunningScope running(*impl_);
  try {
    TfsInterpreter interpreter(*this, &program);
    // Initial values are evaluated and stored one by one in list order, so a later one sees the
    // globals set before it. Globals without one are left untouched by this loop.
    for (TfsGlobalInfo& global : program.globals) {
      if (global.initial == nullptr) continue;
      const TfsValue value = interpreter.EvaluateTop(*global.initial);
      try {
        global.item->SetValue(ConvertForVariable(global.conv, value));
      } catch (const EfsValueError& error) {
        // A conversion error has no place of its own, so it is reported at the initial expression.
        throw EfsRuntimeError(error.Message(), global.initial->pos);
      }
    }
    for (size_t i = 0; i < program.main_blocks.size(); ++i) {
      // The last block is the main text. With three blocks and MainProg off, blocks 0 and 1 run
      // and block 2 is skipped.
      const bool is_main_text = i + 1 == program.main_blocks.size();
      if (program.main_blocks[i] == nullptr || (is_main_text && !main_prog_)) continue;
      interpreter.RunMain(*program.main_blocks[i]);
    }
  } catch (const EfsTerminated&) {
    // a normal stop
  } catch (const EfsRuntimeError& error) {
    SetError(error.Message(), error.Pos());
  } catch (const std::exception& error) {
    error_msg_ = ErrorText(error);
  }
}

bool TfsScript::Run() {
  if (!Compile()) return false;
  Execute();
  // A script stopped by Terminate counts as a success, as Execute sets no message for it.
  return error_msg_.isEmpty();
}

void TfsScript::Terminate() {
  // Has effect only on a run in progress: the next outermost RunningScope clears the flag as it
  // starts.
  impl_->terminate_requested = true;
  if (impl_->backend && impl_->running) impl_->backend->Terminate();
}

bool TfsScript::IsRunning() const { return impl_->running; }

TfsValue TfsScript::Evaluate(const QString& Expression) {
  evaluation_failed_ = false;
  if (TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, true)) {
    RunningScope running(*impl_);
    bool failed = false;
    TfsValue result;
    try {
      result = backend->Evaluate(*this, Expression, &failed);
    } catch (const std::exception& error) {
      failed = true;
      result = TfsValue(ErrorText(error));
    }
    // A backend can report failure through the flag without raising; its result then holds the
    // error text.
    evaluation_failed_ = failed;
    if (failed) {
      error_msg_ = result.AsString();
      error_unit_.clear();
    }
    return result;
  }
  RunningScope running(*impl_);
  QString message;
  TfsSourcePos pos;
  try {
    const TfsLanguage* language = FindLanguage(syntax_type_);
    if (language == nullptr) throw vcl::Exception(UnknownLanguage(syntax_type_));
    TfsExprPtr expr = language->parse_expression(
        Expression, TfsParseOptions{.unit_name = QString(), .extended_charset = extended_charset_});
    // Done only at the outermost entry, so that a running program is not dropped midway. After a
    // drop the expression is evaluated without a program, against the remaining items.
    if (impl_->program && !running.Nested() && !RefreshProgramItems(*this, *impl_->program)) impl_->DropProgram();
    // What resolving the expression produces goes into this local arena, which must live until
    // EvaluateTop returns.
    TfsResolveArena arena;
    ResolveExpression(*this, impl_->program.get(), arena, *expr);
    TfsInterpreter interpreter(*this, impl_->program.get());
    return interpreter.EvaluateTop(*expr);
  } catch (const EfsTerminated&) {
    // Passed on so that the outer run stops too, instead of receiving an error text as a value.
    if (running.Nested()) throw;
    message = QStringLiteral("Script terminated");
  } catch (const EfsCompileError& error) {
    message = error.Message();
    pos = error.Pos();
  } catch (const EfsRuntimeError& error) {
    message = error.Message();
    pos = error.Pos();
  } catch (const std::exception& error) {
    message = ErrorText(error);
  }
  evaluation_failed_ = true;
  error_msg_ = message;
  error_pos_ = pos.Text();
  error_unit_.clear();
  return TfsValue(message);
}

TfsValue TfsScript::CallFunction(const QString& Name, const TfsValue& Params) {
  // Var parameters are written back to this copy, and the caller's value stays unchanged.
  TfsValue params = Params;
  return CallFunction1(Name, params);
}

// Errors of a nested call are raised again for the outer run to handle; at the outermost entry
// they go to the error fields and the result is empty.
TfsValue TfsScript::CallFunction1(const QString& Name, TfsValue& Params) {
  if (TfsScriptBackend* backend = impl_->BackendFor(syntax_type_, true)) {
    RunningScope running(*impl_);
    try {
      return backend->CallFunction(*this, Name, Params);
    } catch (const std::exception& error) {
      if (running.Nested()) throw;
      error_msg_ = ErrorText(error);
    }
    return {};
  }
  RunningScope running(*impl_);
  std::vector<TfsValue> args = ArgumentsOf(Params);
  // The call may lengthen `args`, for instance with default values; cutting back to this count
  // returns just what the caller passed.
  const size_t given = args.size();
  try {
    if (impl_->program && !running.Nested() && !RefreshProgramItems(*this, *impl_->program)) impl_->DropProgram();
    TfsItem* item = Find(Name);
    if (item == nullptr) {
      throw EfsRuntimeError(QStringLiteral("Undeclared identifier: '") + Name + QLatin1Char('\''), TfsSourcePos{});
    }
    TfsValue result;
    if (item->Kind() == TfsItemKind::ScriptRoutine && impl_->program) {
      TfsInterpreter interpreter(*this, impl_->program.get());
      result = interpreter.CallRoutine(*static_cast<TfsScriptRoutineItem*>(item)->Info(), args, TfsSourcePos{});
    } else if (item->Kind() == TfsItemKind::Function) {
      // A declared function needs no compiled program, so the interpreter may get null here.
      TfsInterpreter interpreter(*this, impl_->program.get());
      result = interpreter.CallFunctionItem(*static_cast<TfsFunctionItem*>(item), args, TfsSourcePos{});
    } else {
      throw EfsRuntimeError(QStringLiteral("Not a routine: '") + Name + QLatin1Char('\''), TfsSourcePos{});
    }
    args.resize(given);
    // An array comes back as a new array and a single value as itself; an empty Params had no
    // argument to write back and stays empty.
    if (Params.IsArray()) {
      Params = TfsValue::MakeArray(std::move(args));
    } else if (given == 1) {
      Params = args[0];
    }
    return result;
  } catch (const EfsTerminated&) {
    if (running.Nested()) throw;
  } catch (const EfsRuntimeError& error) {
    if (running.Nested()) throw;
    SetError(error.Message(), error.Pos());
  } catch (const std::exception& error) {
    if (running.Nested()) throw;
    error_msg_ = ErrorText(error);
  }
  return {};
}

}  // namespace tabulon::fs
