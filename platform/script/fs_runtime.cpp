// The interpreter's statements and expressions: it walks a resolved tree
// with a frame of locals per routine call. Calls, members and properties are
// in fs_runtime_calls.cpp.
#include "platform/script/fs_runtime.h"

#include <pthread.h>

#include <limits>
#include <utility>

#include "platform/script/fs_library.h"
#include "platform/script/fs_runtime_internal.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {

// Executes a resolved tree by walking it: Exec runs statements and reports through Flow how each
// one ended, Eval computes expressions, and Store writes to whatever can be assigned. Break,
// Continue and Exit travel upwards as return values until a loop, a case or the routine takes
// them, while script errors travel as C++ exceptions. Locals sit in the Frame by slot index, so
// names must be resolved before a run. Conversions to a variable's declared type go through the
// helpers below. The entry points hold an EntryGuard, which sets the stack limit that CheckStack
// tests against.
TfsTypeConv TypeConvOf(const QString& type_name) {
  static const QHash<QString, TfsTypeConv> kTypes = {
      {QStringLiteral("INTEGER"), TfsTypeConv::Integer},   {QStringLiteral("INT64"), TfsTypeConv::Integer},
      {QStringLiteral("BYTE"), TfsTypeConv::Integer},      {QStringLiteral("WORD"), TfsTypeConv::Integer},
      {QStringLiteral("CARDINAL"), TfsTypeConv::Integer},  {QStringLiteral("SMALLINT"), TfsTypeConv::Integer},
      {QStringLiteral("SHORTINT"), TfsTypeConv::Integer},  {QStringLiteral("LONGINT"), TfsTypeConv::Integer},
      {QStringLiteral("DOUBLE"), TfsTypeConv::Float},      {QStringLiteral("EXTENDED"), TfsTypeConv::Float},
      {QStringLiteral("SINGLE"), TfsTypeConv::Float},      {QStringLiteral("REAL"), TfsTypeConv::Float},
      {QStringLiteral("CURRENCY"), TfsTypeConv::Float},    {QStringLiteral("TDATETIME"), TfsTypeConv::Float},
      {QStringLiteral("STRING"), TfsTypeConv::String},     {QStringLiteral("ANSISTRING"), TfsTypeConv::String},
      {QStringLiteral("WIDESTRING"), TfsTypeConv::String}, {QStringLiteral("CHAR"), TfsTypeConv::String},
      {QStringLiteral("BOOLEAN"), TfsTypeConv::Boolean},
  };
  // Names match in any letter case. An empty or unlisted name, such as a class, gives Keep, which
  // lets the variable hold a value of any type.
  if (type_name.isEmpty()) return TfsTypeConv::Keep;
  return kTypes.value(type_name.toUpper(), TfsTypeConv::Keep);
}

// The value a variable has before anything is assigned: 0, 0.0, an empty string or false, and for
// Keep a default-constructed TfsValue.
TfsValue DefaultValueOf(TfsTypeConv conv) {
  switch (conv) {
    case TfsTypeConv::Integer: return TfsValue(int64_t{0});
    case TfsTypeConv::Float: return TfsValue(0.0);
    case TfsTypeConv::String: return TfsValue(QString());
    case TfsTypeConv::Boolean: return TfsValue(false);
    case TfsTypeConv::Keep: break;
  }
  return {};
}

// A value already of the right type is returned as it is, with no narrowing: all integer names
// share one conversion, so 300 stored in a BYTE variable stays 300. The other cases convert, and
// callers wrap this in ValueStep to supply the script position.
TfsValue ConvertForVariable(TfsTypeConv conv, const TfsValue& value) {
  switch (conv) {
    case TfsTypeConv::Integer: return value.Type() == TfsValueType::Integer ? value : TfsValue(value.AsInteger());
    case TfsTypeConv::Float: return value.Type() == TfsValueType::Float ? value : TfsValue(value.AsFloat());
    case TfsTypeConv::String: return value.IsString() ? value : TfsValue(value.AsString());
    case TfsTypeConv::Boolean: return value.Type() == TfsValueType::Boolean ? value : TfsValue(value.AsBoolean());
    case TfsTypeConv::Keep: break;
  }
  return value;
}

TfsProgram::TfsProgram() = default;
// Cleared through the pointer, so other holders of the flag can tell that the program is gone.
TfsProgram::~TfsProgram() { *alive = false; }

namespace runtime {

// Counts the EntryGuard objects alive on this thread. Only the outermost one sets and clears the
// limit, so a script started from within another leaves it in place.
thread_local int g_entries = 0;
// Counts the DepthGuard objects alive on this thread, across nested entries.
thread_local int g_call_depth = 0;
thread_local const char* g_stack_limit = nullptr;  // below this the script stops

namespace {

// The lowest address the interpreter may reach: the thread's stack end
// plus a margin for handlers and the error path, or the budget below the
// outermost entry when the thread's stack cannot be asked.
const char* StackLimit(const char* base) {
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    // The attributes must be released once they were obtained, even when the stack query on the
    // line above failed.
    pthread_attr_destroy(&attr);
    // Requiring more than two margins leaves over one margin to run in: a stack of three margins
    // keeps two above the limit. Smaller stacks use the fallback below.
    if (known && low != nullptr && size > 2 * kStackMargin) {
      return static_cast<const char*>(low) + kStackMargin;
    }
  }
  return base - kStackBudget;
}

}  // namespace

// The stack grows downwards, so a frame address below the limit means too deep. Without an active
// entry the limit is null and nothing is checked.
void CheckStack(const TfsSourcePos& pos) {
  const auto* here = static_cast<const char*>(__builtin_frame_address(0));
  if (g_stack_limit != nullptr && here < g_stack_limit) {
    throw EfsRuntimeError(QStringLiteral("Stack overflow"), pos);
  }
}

EntryGuard::EntryGuard() {
  // Asking the thread's stack reads the process's map for the main thread:
  // once per thread.
  thread_local const char* const limit = StackLimit(static_cast<const char*>(__builtin_frame_address(0)));
  // The count goes up in every guard, but only the step from 0 to 1 installs the limit.
  if (g_entries++ == 0) g_stack_limit = limit;
}
EntryGuard::~EntryGuard() {
  if (--g_entries == 0) g_stack_limit = nullptr;
}

// Guards against two things: the number of nested calls, and the stack actually used, which can
// run out earlier when expressions or blocks nest deeply. The count goes up last because a
// constructor that throws gets no destructor call, so an earlier increment would never be undone.
DepthGuard::DepthGuard(const TfsSourcePos& pos) {
  if (g_call_depth >= kMaxCallDepth) throw EfsRuntimeError(QStringLiteral("Stack overflow"), pos);
  CheckStack(pos);
  ++g_call_depth;
}
DepthGuard::~DepthGuard() { --g_call_depth; }

}  // namespace runtime

using runtime::ValueStep;

TfsInterpreter::TfsInterpreter(TfsScript& script, TfsProgram* program) : script_(script), program_(program) {}

// Polled before each statement and again on each loop pass, so a loop with an empty body or only a
// condition can be stopped too.
void TfsInterpreter::CheckTerminate() {
  if (script_.Internals().terminate_requested) throw EfsTerminated();
}

// Runs a routine body as the main program. The final Flow is dropped, so an Exit at this level
// simply ends the run.
void TfsInterpreter::RunMain(const TfsRoutineInfo& info) {
  runtime::EntryGuard entry;
  Frame frame;
  frame.info = &info;
  frame.locals.reserve(info.locals.size());
  // Every slot exists before the body starts, since declarations and assignments write by index
  // and never append.
  for (const TfsSlotInfo& slot : info.locals) frame.locals.push_back(DefaultValueOf(slot.conv));
  if (info.body != nullptr) (void)ExecBlock(*info.body, frame);
}

TfsValue TfsInterpreter::EvaluateTop(TfsExpr& expr) {
  runtime::EntryGuard entry;
  // This frame has no routine info and no locals, so an expression evaluated here must not contain
  // names resolved to local slots.
  Frame frame;
  return Eval(expr, frame);
}

bool TfsInterpreter::Truth(const TfsExpr& expr, Frame& frame) {
  const TfsValue value = Eval(expr, frame);
  // Only the conversion to Boolean runs under ValueStep with this position; Eval has already
  // finished.
  return ValueStep(expr.pos, [&] { return value.AsBoolean(); });
}

TfsInterpreter::Flow TfsInterpreter::ExecBlock(const TfsBlockStmt& block, Frame& frame) {
  for (const TfsStmtPtr& stmt : block.statements) {
    const Flow flow = Exec(*stmt, frame);
    // Anything but Normal skips the remaining statements and is handed up unchanged.
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

TfsInterpreter::Flow TfsInterpreter::Exec(const TfsStmt& stmt, Frame& frame) {
  CheckTerminate();
  switch (stmt.kind) {
    case TfsStmtKind::Block:
      // Blocks can nest without any routine call, so the depth count alone would not notice them.
      runtime::CheckStack(stmt.pos);
      return ExecBlock(static_cast<const TfsBlockStmt&>(stmt), frame);
    case TfsStmtKind::Expr: (void)Eval(*static_cast<const TfsExprStmt&>(stmt).expr, frame); return Flow::Normal;
    case TfsStmtKind::VarDecl:
      for (const TfsVarDeclaration& var : static_cast<const TfsVarDeclStmt&>(stmt).vars) {
        const auto* slot = static_cast<const TfsSlotInfo*>(var.resolved.target);
        // The default is stored even without an initial value, so a declaration inside a loop body
        // resets its variable on each pass.
        TfsValue value = DefaultValueOf(slot->conv);
        if (var.initial) {
          const TfsValue initial = Eval(*var.initial, frame);
          value = ValueStep(var.pos, [&] { return ConvertForVariable(slot->conv, initial); });
        }
        // Written last, so an initial value that fails to evaluate or convert leaves the slot
        // unchanged.
        frame.locals[static_cast<size_t>(var.resolved.index)] = std::move(value);
      }
      return Flow::Normal;
    case TfsStmtKind::If: {
      const auto& s = static_cast<const TfsIfStmt&>(stmt);
      const TfsStmt* branch = Truth(*s.condition, frame) ? s.then_branch.get() : s.else_branch.get();
      return branch != nullptr ? Exec(*branch, frame) : Flow::Normal;
    }
    case TfsStmtKind::Case: return ExecCase(static_cast<const TfsCaseStmt&>(stmt), frame);
    case TfsStmtKind::ForRange: return ExecForRange(static_cast<const TfsForRangeStmt&>(stmt), frame);
    case TfsStmtKind::ForLoop: {
      const auto& s = static_cast<const TfsForLoopStmt&>(stmt);
      if (s.init) {
        const Flow flow = Exec(*s.init, frame);
        if (flow != Flow::Normal) return flow;
      }
      // A missing condition counts as true, so such a loop ends only through Break, Exit or an
      // exception.
      while (s.condition == nullptr || Truth(*s.condition, frame)) {
        CheckTerminate();
        const Flow flow = s.body ? Exec(*s.body, frame) : Flow::Normal;
        if (flow == Flow::Break) break;
        if (flow == Flow::Exit) return flow;
        // Continue gets here as well, because only Break and Exit are handled above; skipping the
        // step would leave the loop variable standing still.
        if (s.step) (void)Eval(*s.step, frame);
      }
      return Flow::Normal;
    }
    case TfsStmtKind::While: {
      const auto& s = static_cast<const TfsWhileStmt&>(stmt);
      while (Truth(*s.condition, frame)) {
        CheckTerminate();
        const Flow flow = s.body ? Exec(*s.body, frame) : Flow::Normal;
        if (flow == Flow::Break) break;
        if (flow == Flow::Exit) return flow;
      }
      return Flow::Normal;
    }
    case TfsStmtKind::Repeat: {
      const auto& s = static_cast<const TfsRepeatStmt&>(stmt);
      for (;;) {
        CheckTerminate();
        const Flow flow = s.body ? Exec(*s.body, frame) : Flow::Normal;
        if (flow == Flow::Break) break;
        if (flow == Flow::Exit) return flow;
        // Tested after the body, also after Continue. With until true, as the Pascal parser sets
        // it, the loop stops once the condition holds; with false it stops once the condition
        // fails.
        if (Truth(*s.condition, frame) == s.until) break;
      }
      return Flow::Normal;
    }
    case TfsStmtKind::Break: return Flow::Break;
    case TfsStmtKind::Continue: return Flow::Continue;
    case TfsStmtKind::Exit: {
      const auto& s = static_cast<const TfsJumpStmt&>(stmt);
      // Without a result slot, as in a main block, the value is not evaluated at all, so calls
      // inside it do not happen.
      if (s.value && frame.info != nullptr && frame.info->result_slot >= 0) {
        const auto slot = static_cast<size_t>(frame.info->result_slot);
        const TfsValue value = Eval(*s.value, frame);
        frame.locals[slot] = ValueStep(s.pos, [&] { return ConvertForVariable(frame.info->locals[slot].conv, value); });
      }
      return Flow::Exit;
    }
    case TfsStmtKind::Try: return ExecTry(static_cast<const TfsTryStmt&>(stmt), frame);
    // ExecRaise throws on every path, so control does not go on to the next case.
    case TfsStmtKind::Raise: ExecRaise(static_cast<const TfsRaiseStmt&>(stmt), frame);
    case TfsStmtKind::Empty: return Flow::Normal;
  }
  return Flow::Normal;
}

TfsInterpreter::Flow TfsInterpreter::ExecCase(const TfsCaseStmt& stmt, Frame& frame) {
  const TfsValue selector = Eval(*stmt.selector, frame);
  bool matched = false;
  for (const TfsCaseBranch& branch : stmt.branches) {
    // Labels are evaluated in order up to the first match. Once matched is set no more labels are
    // tested, and with fall_through the later bodies run as well: selector 2 against branches 1, 2
    // and 3 runs bodies 2 and 3 unless a Break comes first.
    for (size_t i = 0; !matched && i < branch.labels.size(); ++i) {
      const TfsCaseLabel& label = branch.labels[i];
      const TfsValue low = Eval(*label.low, frame);
      if (!label.high) {
        matched = ValueStep(label.low->pos, [&] { return ValuesEqual(selector, low); });
      } else {
        const TfsValue high = Eval(*label.high, frame);
        // Both ends belong to the range: for 3..5, selectors 3 and 5 match. Comparison errors are
        // given the position of the low label.
        matched = ValueStep(label.low->pos, [&] {
          return ApplyBinary(TfsBinaryOp::GreaterEqual, selector, low).AsBoolean() &&
                 ApplyBinary(TfsBinaryOp::LessEqual, selector, high).AsBoolean();
        });
      }
    }
    if (!matched) continue;
    const Flow flow = branch.body ? Exec(*branch.body, frame) : Flow::Normal;
    // Without fall_through a Break is not taken here; it goes on to the enclosing loop. With it,
    // the Break ends just the case, while Continue and Exit still pass upwards.
    if (!stmt.fall_through) return flow;
    if (flow == Flow::Break) return Flow::Normal;
    if (flow != Flow::Normal) return flow;
  }
  if (!matched && stmt.else_branch) {
    const Flow flow = Exec(*stmt.else_branch, frame);
    return stmt.fall_through && flow == Flow::Break ? Flow::Normal : flow;
  }
  return Flow::Normal;
}

TfsInterpreter::Flow TfsInterpreter::ExecForRange(const TfsForRangeStmt& stmt, Frame& frame) {
  // Both bounds and the step are evaluated once, before the first pass, so changing them in the
  // body does not alter the number of passes.
  const TfsValue from_value = Eval(*stmt.from, frame);
  const TfsValue to_value = Eval(*stmt.to, frame);
  const int64_t from = ValueStep(stmt.from->pos, [&] { return from_value.AsInteger(); });
  const int64_t to = ValueStep(stmt.to->pos, [&] { return to_value.AsInteger(); });
  int64_t step = 1;
  if (stmt.step) {
    const TfsValue step_value = Eval(*stmt.step, frame);
    step = ValueStep(stmt.step->pos, [&] { return step_value.AsInteger(); });
    if (step == 0) throw EfsRuntimeError(QStringLiteral("Loop step is zero"), stmt.step->pos);
  }
  // The sign of the step sets the direction: `10 downto 8` turns 1 into -1 and runs with 10, 9 and
  // 8.
  if (stmt.downto) step = -step;
  for (int64_t i = from; step > 0 ? i <= to : i >= to;) {
    CheckTerminate();
    // The count lives in i, and the script's variable is just set from it, so assigning to the
    // variable in the body does not change the next pass. An empty range never writes the
    // variable, and after a full run it is not moved past the last value.
    Store(*stmt.variable, TfsValue(i), frame);
    const Flow flow = stmt.body ? Exec(*stmt.body, frame) : Flow::Normal;
    if (flow == Flow::Break) break;
    if (flow == Flow::Exit) return flow;
    // If the upper bound is the largest 64-bit integer, i could never exceed it, and the addition
    // after the last pass would overflow; the loop ends here instead.
    if (__builtin_add_overflow(i, step, &i)) break;
  }
  return Flow::Normal;
}

TfsInterpreter::Flow TfsInterpreter::ExecTry(const TfsTryStmt& stmt, Frame& frame) {
  Flow flow = Flow::Normal;
  std::exception_ptr pending;
  try {
    if (stmt.except_body) {
      try {
        flow = stmt.body ? Exec(*stmt.body, frame) : Flow::Normal;
      } catch (const EfsRuntimeError& error) {
        // The message goes to a local slot only if the tree resolved one for this except part.
        if (stmt.except_resolved.kind == kResLocal) {
          frame.locals[static_cast<size_t>(stmt.except_resolved.index)] = TfsValue(error.Message());
        }
        // Makes this error the one a bare raise refers to. Handlers can nest, hence a list; Pop
        // removes the entry even when the handler itself throws.
        handling_.push_back(&error);
        struct Pop {
          std::vector<const EfsRuntimeError*>& list;
          ~Pop() { list.pop_back(); }
        } pop{handling_};
        // The handler's Flow replaces that of the body, so an Exit inside it leaves the routine.
        flow = Exec(*stmt.except_body, frame);
      }
    } else if (stmt.body) {
      flow = Exec(*stmt.body, frame);
    }
  } catch (const EfsTerminated&) {
    // A stop request that gets here goes straight on and does not run the finally part.
    throw;
  } catch (...) {
    if (!stmt.finally_body) throw;
    // Kept so that the finally part runs outside the catch block and the error can be thrown again
    // afterwards.
    pending = std::current_exception();
  }
  if (stmt.finally_body) {
    const Flow finally_flow = Exec(*stmt.finally_body, frame);
    // A jump out of the finally part wins: its Flow is returned, and neither a pending error nor
    // the Flow of the body survives.
    if (finally_flow != Flow::Normal) return finally_flow;
    if (pending) std::rethrow_exception(pending);
  }
  return flow;
}

void TfsInterpreter::ExecRaise(const TfsRaiseStmt& stmt, Frame& frame) {
  if (!stmt.value) {
    if (handling_.empty()) throw EfsRuntimeError(QStringLiteral("Re-raise outside an except part"), stmt.pos);
    // The last entry belongs to the innermost except part now running. A copy is thrown, with what
    // the original error holds, not the position of this raise.
    throw EfsRuntimeError(*handling_.back());
  }
  const TfsValue value = Eval(*stmt.value, frame);
  if (value.IsObject()) {
    if (const TfsObjectRef* ref = TfsObjectTable::Instance().Find(value.AsHandle())) {
      // An exception object supplies its message. Other objects, and handles no longer in the
      // table, fall through to the conversion to text below.
      if (const auto* exception = ref->As<TfsExceptionObject>()) {
        throw EfsRuntimeError(exception->message, stmt.pos);
      }
    }
  }
  throw EfsRuntimeError(ValueStep(stmt.value->pos, [&] { return value.AsString(); }), stmt.pos);
}

TfsValue TfsInterpreter::Eval(const TfsExpr& expr, Frame& frame) {
  switch (expr.kind) {
    case TfsExprKind::Literal: return static_cast<const TfsLiteralExpr&>(expr).value;
    case TfsExprKind::Name: return EvalName(static_cast<const TfsNameExpr&>(expr), frame);
    case TfsExprKind::Member: return EvalMember(static_cast<const TfsMemberExpr&>(expr), frame);
    case TfsExprKind::Index: return EvalIndex(static_cast<const TfsIndexExpr&>(expr), frame);
    case TfsExprKind::Call: return EvalCall(static_cast<const TfsCallExpr&>(expr), frame);
    case TfsExprKind::Unary: {
      const auto& unary = static_cast<const TfsUnaryExpr&>(expr);
      const TfsValue operand = Eval(*unary.operand, frame);
      return ValueStep(expr.pos, [&] { return ApplyUnary(unary.op, operand); });
    }
    case TfsExprKind::Binary: return EvalBinary(static_cast<const TfsBinaryExpr&>(expr), frame);
    case TfsExprKind::Assign: return EvalAssign(static_cast<const TfsAssignExpr&>(expr), frame);
    case TfsExprKind::IncDec: {
      const auto& incdec = static_cast<const TfsIncDecExpr&>(expr);
      const TfsValue old = Eval(*incdec.target, frame);
      const TfsValue updated = ValueStep(expr.pos, [&] {
        return ApplyBinary(incdec.increment ? TfsBinaryOp::Add : TfsBinaryOp::Subtract, old, TfsValue(1));
      });
      Store(*incdec.target, updated, frame);
      // With i at 5, `i++` stores 6 and yields 5, while `++i` yields 6. The result is the computed
      // value, before Store converts it for the variable.
      return incdec.prefix ? updated : old;
    }
    case TfsExprKind::Conditional: {
      const auto& cond = static_cast<const TfsConditionalExpr&>(expr);
      // Only the chosen side is evaluated, so calls in the other one do not happen.
      return Eval(Truth(*cond.condition, frame) ? *cond.then_value : *cond.else_value, frame);
    }
    case TfsExprKind::ArrayLiteral: {
      std::vector<TfsValue> elements;
      for (const TfsExprPtr& element : static_cast<const TfsArrayLiteralExpr&>(expr).elements) {
        elements.push_back(Eval(*element, frame));
      }
      return TfsValue::MakeArray(std::move(elements));
    }
  }
  return {};
}

TfsValue TfsInterpreter::EvalName(const TfsNameExpr& expr, Frame& frame) {
  // The kind tells what target points to, so each cast below must match the kind set when the name
  // was resolved.
  const TfsResolution& r = expr.resolved;
  switch (r.kind) {
    case kResLocal: return frame.locals[static_cast<size_t>(r.index)];
    case kResGlobal: return static_cast<const TfsGlobalInfo*>(r.target)->item->Value();
    case kResItem: return static_cast<const TfsItem*>(r.target)->Value();
    case kResValue: return *static_cast<const TfsValue*>(r.target);
    // A routine's bare name is a call without arguments, as is that of a library function in the
    // next case.
    case kResRoutine: return CallScriptRoutine(*static_cast<const TfsRoutineInfo*>(r.target), {}, frame, expr.pos);
    case kResFunction: {
      const auto& item = *static_cast<const TfsFunctionItem*>(r.target);
      return CallDeclared(item.Info().handler, item.Info().declaration, nullptr, nullptr, item.Name().toUpper(), {},
                          frame, expr.pos);
    }
    case kResClass:
      throw EfsRuntimeError(QStringLiteral("A class is no value: '") + expr.name + QLatin1Char('\''), expr.pos);
    default: break;
  }
  throw EfsRuntimeError(QStringLiteral("Undeclared identifier: '") + expr.name + QLatin1Char('\''), expr.pos);
}

TfsValue TfsInterpreter::EvalBinary(const TfsBinaryExpr& expr, Frame& frame) {
  const TfsValue left = Eval(*expr.left, frame);
  switch (expr.op) {
    case TfsBinaryOp::And:
      // And and Or skip the right side only for a Boolean left side that already decides the
      // result. A left value of another type needs both operands, so it goes on to ApplyBinary.
      if (left.Type() == TfsValueType::Boolean && !left.AsBoolean()) return left;
      break;
    case TfsBinaryOp::Or:
      if (left.Type() == TfsValueType::Boolean && left.AsBoolean()) return left;
      break;
    case TfsBinaryOp::AndAlso:
      // AndAlso and OrElse convert the left side whatever its type, and a decided result is a
      // plain Boolean instead of the left value itself.
      if (!ValueStep(expr.left->pos, [&] { return left.AsBoolean(); })) return TfsValue(false);
      break;
    case TfsBinaryOp::OrElse:
      if (ValueStep(expr.left->pos, [&] { return left.AsBoolean(); })) return TfsValue(true);
      break;
    default: break;
  }
  const TfsValue right = Eval(*expr.right, frame);
  return ValueStep(expr.pos, [&] { return ApplyBinary(expr.op, left, right); });
}

TfsValue TfsInterpreter::EvalAssign(const TfsAssignExpr& expr, Frame& frame) {
  // A plain assignment to a member hands over the value as an expression, not yet evaluated;
  // StoreMember also supplies the result.
  if (!expr.op && expr.target->kind == TfsExprKind::Member) {
    return StoreMember(static_cast<const TfsMemberExpr&>(*expr.target), expr.value.get(), {}, frame);
  }
  TfsValue value = Eval(*expr.value, frame);
  if (expr.op) {
    // The right side was evaluated first, then the target is read. For `x += 2` with x at 5, value
    // starts as 2, current is 5, and 7 is stored.
    const TfsValue current = Eval(*expr.target, frame);
    value = ValueStep(expr.pos, [&] { return ApplyBinary(*expr.op, current, value); });
  }
  Store(*expr.target, value, frame);
  // The value before conversion: Store converts what it writes, not this one.
  return value;
}

namespace {

// The 1-based character `index` of `text`; raises when out of range.
int CharIndex(const QString& text, const TfsValue& index, const TfsSourcePos& pos) {
  const int64_t i = ValueStep(pos, [&] { return index.AsInteger(); });
  // For 'abc' the indexes 1 to 3 are accepted, while 0 and 4 raise; index 1 becomes offset 0.
  if (i < 1 || i > text.size()) {
    throw EfsRuntimeError(QStringLiteral("String index out of range: ") + QString::number(i), pos);
  }
  return static_cast<int>(i - 1);
}

// Array indexes count from 0, unlike those of strings: three elements accept 0 to 2.
size_t ElementIndex(const std::vector<TfsValue>& elements, const TfsValue& index, const TfsSourcePos& pos) {
  const int64_t i = ValueStep(pos, [&] { return index.AsInteger(); });
  if (i < 0 || static_cast<uint64_t>(i) >= elements.size()) {
    throw EfsRuntimeError(QStringLiteral("Array index out of range: ") + QString::number(i), pos);
  }
  return static_cast<size_t>(i);
}

}  // namespace

// Prepares an indexed read or write. It returns true when an indexed property did the whole job,
// with value_to_write null for a read; otherwise it returns false with container and index filled
// for the caller to use. A member is first offered to ReadIndexed, and only if that declines is
// its value fetched as the container. A member of a class name takes the other path, because Eval
// raises on a name that is a class.
bool TfsInterpreter::IndexOperands(const TfsIndexExpr& expr, const TfsValue* value_to_write, Frame& frame,
                                   TfsValue* container, std::vector<TfsValue>* index, TfsValue* result) {
  if (expr.object->kind == TfsExprKind::Member &&
      static_cast<const TfsMemberExpr&>(*expr.object).object->resolved.kind != kResClass) {
    const auto& member = static_cast<const TfsMemberExpr&>(*expr.object);
    // Evaluated once and used for both attempts, so a call that yields the object does not run
    // twice.
    const TfsValue object = Eval(*member.object, frame);
    *index = EvalArgs(expr.args, frame);
    bool handled = false;
    *result = ReadIndexed(member, object, *index, value_to_write, expr.pos, &handled);
    if (handled) return true;
    *container = GetMember(member, object, nullptr, frame, member.pos);
  } else {
    *container = Eval(*expr.object, frame);
    *index = EvalArgs(expr.args, frame);
  }
  // Both callers read index[0] without a test of their own, so an empty list has to stop here.
  if (index->empty()) throw EfsRuntimeError(QStringLiteral("Index expected"), expr.pos);
  return false;
}

TfsValue TfsInterpreter::EvalIndex(const TfsIndexExpr& expr, Frame& frame) {
  TfsValue container;
  std::vector<TfsValue> index;
  TfsValue result;
  if (IndexOperands(expr, nullptr, frame, &container, &index, &result)) return result;
  if (container.IsString()) {
    const QString text = container.AsString();
    return TfsValue(QString(text.at(CharIndex(text, index[0], expr.pos))));
  }
  if (container.IsArray()) {
    const auto& elements = container.Elements();
    return elements[ElementIndex(elements, index[0], expr.pos)];
  }
  // The default property gets the whole index list, while strings and arrays use just the first
  // entry.
  if (container.IsObject()) return DefaultProperty(container, std::move(index), nullptr, expr.pos);
  throw EfsRuntimeError(QStringLiteral("Value cannot be indexed"), expr.pos);
}

// Writes by the kind of target, converting to the declared type of locals, globals and items.
// Indexed targets change a container value and then call Store again for the expression that held
// it.
void TfsInterpreter::Store(const TfsExpr& target, const TfsValue& value, Frame& frame) {
  switch (target.kind) {
    case TfsExprKind::Name: {
      const TfsResolution& r = target.resolved;
      if (r.kind == kResLocal) {
        const auto* slot = static_cast<const TfsSlotInfo*>(r.target);
        frame.locals[static_cast<size_t>(r.index)] =
            ValueStep(target.pos, [&] { return ConvertForVariable(slot->conv, value); });
        return;
      }
      if (r.kind == kResGlobal) {
        const auto* global = static_cast<const TfsGlobalInfo*>(r.target);
        // Converted before the global is touched, so a failing conversion leaves its old value.
        TfsValue converted = ValueStep(target.pos, [&] { return ConvertForVariable(global->conv, value); });
        global->item->MutableValue() = std::move(converted);
        return;
      }
      if (r.kind == kResItem) {
        auto* item = static_cast<TfsItem*>(const_cast<void*>(r.target));
        // Other item kinds fall out of the test and reach the error below, as do routines,
        // functions, constant values and classes.
        if (item->Kind() == TfsItemKind::Variable || item->Kind() == TfsItemKind::Object) {
          item->SetValue(
              ValueStep(target.pos, [&] { return ConvertForVariable(TypeConvOf(item->TypeName()), value); }));
          return;
        }
      }
      throw EfsRuntimeError(
          QStringLiteral("Cannot assign to '") + static_cast<const TfsNameExpr&>(target).name + QLatin1Char('\''),
          target.pos);
    }
    case TfsExprKind::Member:
      (void)StoreMember(static_cast<const TfsMemberExpr&>(target), nullptr, value, frame);
      return;
    case TfsExprKind::Index: {
      const auto& expr = static_cast<const TfsIndexExpr&>(target);
      TfsValue container;
      std::vector<TfsValue> index;
      TfsValue ignored;
      // True means the value was already written through an indexed property.
      if (IndexOperands(expr, &value, frame, &container, &index, &ignored)) return;
      if (container.IsObject()) {
        (void)DefaultProperty(container, std::move(index), &value, expr.pos);
        return;
      }
      if (container.IsString()) {
        QString text = container.AsString();
        const int at = CharIndex(text, index[0], expr.pos);
        const QString replacement = ValueStep(expr.pos, [&] { return value.AsString(); });
        // The replacement may be of any length: with 'abc', storing 'XY' at index 2 gives 'aXYc',
        // and an empty string gives 'ac'.
        text.replace(at, 1, replacement);
        container = TfsValue(text);
      } else if (container.IsArray()) {
        auto& elements = container.MutableElements();
        elements[ElementIndex(elements, index[0], expr.pos)] = value;
      } else {
        throw EfsRuntimeError(QStringLiteral("Value cannot be indexed"), expr.pos);
      }
      // Puts the changed container back where it came from, one level at a time: `m[1][2] := v`
      // changes the inner array, stores it in m[1], and that call stores m. An object expression
      // that cannot be assigned, such as a call result, raises in the default case.
      Store(*expr.object, container, frame);
      return;
    }
    default: throw EfsRuntimeError(QStringLiteral("Cannot assign to this expression"), target.pos);
  }
}

}  // namespace tabulon::fs
