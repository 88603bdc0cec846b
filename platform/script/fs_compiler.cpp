// Compiling: the language table, loading used units once each through
// OnGetUnit, making the program's globals, constants and routines items of
// the script, and resolving every name of the trees before anything runs.
#include "platform/script/fs_compiler.h"

#include <QSet>

#include <exception>
#include <utility>

#include "platform/script/fs_objects.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {

namespace {

// The order here is the order TreeLanguageNames reports. An entry needs both parsers: one for
// whole units, one for a lone expression.
const TfsLanguage kLanguages[] = {
    {"PascalScript", &ParsePascalUnit, &ParsePascalExpression},
    {"C++Script", &ParseCUnit, &ParseCExpression},
    {"BasicScript", &ParseBasicUnit, &ParseBasicExpression},
};

// Deeper nesting of expressions and statements than this is refused, so
// neither the resolver nor the interpreter runs out of native stack.
constexpr int kMaxNesting = 1000;

// Errors are thrown, not collected, so the first one ends the compile. As it does not return,
// callers can use it as the last step of a lookup without giving a value.
[[noreturn]] void Fail(const QString& message, const TfsSourcePos& pos) { throw EfsCompileError(message, pos); }

QString Quoted(const QString& name) { return QLatin1Char('\'') + name + QLatin1Char('\''); }

// Accepts a class found as an item of the script as well as one known only to the shared class
// tree. An item of another kind with that name does not rule out the tree's answer.
bool IsClassName(const TfsScript& script, const QString& type) {
  if (type.isEmpty()) return false;
  const TfsItem* item = script.Find(type);
  return (item != nullptr && item->Kind() == TfsItemKind::Class) || TfsClassTree::Instance().IsKnown(type);
}

// How the surrounding code uses an expression: Read takes its value, Target stores into it or
// passes it by reference, Callee calls it. The checks on names depend on this.
enum class Ctx : uint8_t { Read, Target, Callee };

// Walks a tree once and writes into its nodes what each name refers to. Slots, member sites and
// fixed values live in the arena and the nodes point at them, so the arena must outlive the tree's
// use and keep its elements in place as it grows. Without a call to Routine there is no current
// routine, and thus no locals.
class Resolver {
 public:
  Resolver(TfsScript& script, TfsProgram* program, TfsResolveArena& arena)
      : script_(script), program_(program), arena_(arena) {}

  // Resolves a routine's or main block's body into `info`.
  void Routine(TfsRoutineInfo& info) {
    routine_ = &info;
    locals_.clear();
    loops_ = 0;
    switches_ = 0;
    if (info.routine != nullptr) {
      // Defaults first: they are evaluated before the frame exists, so
      // they must not see the parameters.
      for (size_t i = 0; i < info.routine->params.size(); ++i) {
        if (TfsExpr* def = info.routine->params[i].default_value.get()) {
          Expr(*def, Ctx::Read);
          info.params[i].default_value = def;
        }
      }
      // Parameters take the first slots in declaration order, followed by Result and then the
      // body's own variables. A function with two parameters has them in slots 0 and 1, Result in
      // 2, and its first local in 3.
      for (const TfsParameter& param : info.routine->params) {
        Declare(param.name, param.type, param.pos);
        if (param.modifier == TfsParamModifier::Const) MakeReadOnly(param.name);
      }
      if (info.routine->kind == TfsRoutineKind::Function) {
        // Reserved for functions only. A negative result_slot is how the rest of the resolver
        // tells that there is no result to assign.
        info.result_slot = Declare(QStringLiteral("Result"), info.routine->result_type, info.routine->pos);
      }
    }
    // The info holds the body as const, but resolving has to write into its nodes; the tree itself
    // belongs to a unit that is not const.
    if (info.body != nullptr) Stmt(const_cast<TfsBlockStmt&>(*info.body));
    routine_ = nullptr;
  }

  // The context matters to names and to indexing; the other kinds choose the context of their
  // operands themselves.
  void Expr(TfsExpr& expr, Ctx ctx) {
    Nest nest(*this, expr.pos);
    switch (expr.kind) {
      case TfsExprKind::Literal: return;
      case TfsExprKind::Name: return Name(static_cast<TfsNameExpr&>(expr), ctx);
      case TfsExprKind::Member: {
        auto& member = static_cast<TfsMemberExpr&>(expr);
        Expr(*member.object, Ctx::Read);
        TfsMemberSite& site = arena_.members.emplace_back();
        site.upper_name = member.name.toUpper();
        // Must follow the resolving of the object, because StaticClass reads the resolution just
        // stored in it.
        site.static_class = StaticClass(*member.object);
        member.resolved = {kResMember, -1, &site};
        return;
      }
      case TfsExprKind::Index: {
        auto& index = static_cast<TfsIndexExpr&>(expr);
        // Storing into an element counts as writing to the variable that holds it: a[1][2] = 3
        // passes Target down through both indexes to a, so a constant a is refused. When a member
        // is indexed, as in obj.Items[1] = 3, obj is merely read and may be constant.
        const bool nested_target = ctx == Ctx::Target && index.object->kind != TfsExprKind::Member;
        Expr(*index.object, nested_target ? Ctx::Target : Ctx::Read);
        for (TfsExprPtr& arg : index.args) Expr(*arg, Ctx::Read);
        return;
      }
      case TfsExprKind::Call: return Call(static_cast<TfsCallExpr&>(expr));
      case TfsExprKind::Unary: return Expr(*static_cast<TfsUnaryExpr&>(expr).operand, Ctx::Read);
      case TfsExprKind::Binary: {
        auto& binary = static_cast<TfsBinaryExpr&>(expr);
        Expr(*binary.left, Ctx::Read);
        Expr(*binary.right, Ctx::Read);
        return;
      }
      case TfsExprKind::Assign: {
        auto& assign = static_cast<TfsAssignExpr&>(expr);
        Expr(*assign.target, Ctx::Target);
        Expr(*assign.value, Ctx::Read);
        return;
      }
      case TfsExprKind::IncDec: return Expr(*static_cast<TfsIncDecExpr&>(expr).target, Ctx::Target);
      case TfsExprKind::Conditional: {
        auto& cond = static_cast<TfsConditionalExpr&>(expr);
        Expr(*cond.condition, Ctx::Read);
        Expr(*cond.then_value, Ctx::Read);
        Expr(*cond.else_value, Ctx::Read);
        return;
      }
      case TfsExprKind::ArrayLiteral:
        for (TfsExprPtr& element : static_cast<TfsArrayLiteralExpr&>(expr).elements) Expr(*element, Ctx::Read);
        return;
    }
  }

  // Resolves the body of a loop (or of a fall-through case) counting it
  // in `counter` while `counts`.
  void LoopBody(TfsStmt& body, int* counter, bool counts) {
    // With counts false the body is still resolved but leaves the counter alone, so a Break inside
    // is judged by what surrounds the statement.
    if (counts) ++*counter;
    Stmt(body);
    if (counts) --*counter;
  }

  void Stmt(TfsStmt& stmt) {
    Nest nest(*this, stmt.pos);
    switch (stmt.kind) {
      case TfsStmtKind::Block:
        for (TfsStmtPtr& child : static_cast<TfsBlockStmt&>(stmt).statements) Stmt(*child);
        return;
      case TfsStmtKind::Expr: return Expr(*static_cast<TfsExprStmt&>(stmt).expr, Ctx::Read);
      case TfsStmtKind::VarDecl:
        for (TfsVarDeclaration& var : static_cast<TfsVarDeclStmt&>(stmt).vars) {
          // Resolved before the variable is declared, so in x = x + 1 the x on the right is an
          // earlier x, or an error if there is none.
          if (var.initial) Expr(*var.initial, Ctx::Read);
          const int slot = Declare(var.name, var.type, var.pos);
          if (var.constant) MakeReadOnly(var.name);
          // Declare has just appended this variable's slot, so back() is that slot. Nothing that
          // adds locals may come between the two.
          var.resolved = {kResLocal, slot, &arena_.locals.back()};
        }
        return;
      case TfsStmtKind::If: {
        auto& s = static_cast<TfsIfStmt&>(stmt);
        Expr(*s.condition, Ctx::Read);
        if (s.then_branch) Stmt(*s.then_branch);
        if (s.else_branch) Stmt(*s.else_branch);
        return;
      }
      case TfsStmtKind::Case: {
        auto& s = static_cast<TfsCaseStmt&>(stmt);
        Expr(*s.selector, Ctx::Read);
        for (TfsCaseBranch& branch : s.branches) {
          for (TfsCaseLabel& label : branch.labels) {
            Expr(*label.low, Ctx::Read);
            if (label.high) Expr(*label.high, Ctx::Read);
          }
          // Only a fall-through case gives Break something to leave. In the other form a Break
          // belongs to the loop around the case, and is refused when there is none.
          if (branch.body) LoopBody(*branch.body, &switches_, s.fall_through);
        }
        if (s.else_branch) LoopBody(*s.else_branch, &switches_, s.fall_through);
        return;
      }
      case TfsStmtKind::ForRange: {
        auto& s = static_cast<TfsForRangeStmt&>(stmt);
        // The loop writes its variable, hence Target: a constant or a read-only parameter is
        // refused here.
        Expr(*s.variable, Ctx::Target);
        Expr(*s.from, Ctx::Read);
        Expr(*s.to, Ctx::Read);
        if (s.step) Expr(*s.step, Ctx::Read);
        if (s.body) LoopBody(*s.body, &loops_, true);
        return;
      }
      case TfsStmtKind::ForLoop: {
        auto& s = static_cast<TfsForLoopStmt&>(stmt);
        // Comes first because the init statement may declare the variable that the condition, step
        // and body use.
        if (s.init) Stmt(*s.init);
        if (s.condition) Expr(*s.condition, Ctx::Read);
        // Resolved ahead of the body although it runs after it, so a variable declared in the body
        // under the same name cannot capture the step's i.
        if (s.step) Expr(*s.step, Ctx::Read);
        if (s.body) LoopBody(*s.body, &loops_, true);
        return;
      }
      case TfsStmtKind::While: {
        auto& s = static_cast<TfsWhileStmt&>(stmt);
        Expr(*s.condition, Ctx::Read);
        if (s.body) LoopBody(*s.body, &loops_, true);
        return;
      }
      case TfsStmtKind::Repeat: {
        auto& s = static_cast<TfsRepeatStmt&>(stmt);
        // Body before condition, as they run, so the condition can use variables declared inside
        // the body.
        if (s.body) LoopBody(*s.body, &loops_, true);
        Expr(*s.condition, Ctx::Read);
        return;
      }
      case TfsStmtKind::Exit: {
        auto& s = static_cast<TfsJumpStmt&>(stmt);
        if (s.value) {
          // A value needs a result slot to go to, so procedures and main blocks may use Exit only
          // without one.
          if (routine_ == nullptr || routine_->result_slot < 0)
            Fail(QStringLiteral("Exit value outside a function"), s.pos);
          Expr(*s.value, Ctx::Read);
        }
        return;
      }
      case TfsStmtKind::Break:
        if (loops_ == 0 && switches_ == 0) Fail(QStringLiteral("Break outside a loop"), stmt.pos);
        return;
      case TfsStmtKind::Continue:
        // Fall-through cases do not count here: inside a switch with no loop around it Break is
        // accepted and Continue is refused.
        if (loops_ == 0) Fail(QStringLiteral("Continue outside a loop"), stmt.pos);
        return;
      case TfsStmtKind::Empty: return;
      case TfsStmtKind::Try: {
        auto& s = static_cast<TfsTryStmt&>(stmt);
        if (s.body) Stmt(*s.body);
        if (!s.except_variable.isEmpty()) {
          // Declared after the protected body has been resolved, so that body does not see this
          // variable, while the except and finally parts do.
          const int slot = Declare(s.except_variable, QString(), s.pos);
          s.except_resolved = {kResLocal, slot, &arena_.locals.back()};
        }
        if (s.except_body) Stmt(*s.except_body);
        if (s.finally_body) Stmt(*s.finally_body);
        return;
      }
      case TfsStmtKind::Raise: {
        auto& s = static_cast<TfsRaiseStmt&>(stmt);
        if (s.value) Expr(*s.value, Ctx::Read);
        return;
      }
    }
  }

  // The declared class of what an expression gives, when known.
  [[nodiscard]] QString StaticClass(const TfsExpr& expr) const {
    QString type;
    const TfsResolution& r = expr.resolved;
    if (expr.kind == TfsExprKind::Name) {
      if (r.kind == kResLocal) type = static_cast<const TfsSlotInfo*>(r.target)->type_name;
      if (r.kind == kResGlobal) type = static_cast<const TfsGlobalInfo*>(r.target)->item->TypeName();
      if (r.kind == kResItem) type = static_cast<const TfsItem*>(r.target)->TypeName();
    } else if (expr.kind == TfsExprKind::Call) {
      const TfsResolution& c = static_cast<const TfsCallExpr&>(expr).callee->resolved;
      if (c.kind == kResFunction) type = static_cast<const TfsFunctionItem*>(c.target)->Info().declaration.resultType;
      if (c.kind == kResRoutine) {
        const TfsRoutine* routine = static_cast<const TfsRoutineInfo*>(c.target)->routine;
        if (routine != nullptr) type = routine->result_type;
      }
    }
    return IsClassName(script_, type) ? type : QString();
  }

 private:
  // Counts nesting on the way down and refuses trees too deep to walk.
  struct Nest {
    Nest(Resolver& r, const TfsSourcePos& pos) : resolver(r) {
      // Expressions and statements share one count, so depth 1000 passes and 1001 fails. When this
      // throws, the destructor does not run and the count stays raised, which does no harm because
      // the resolver is abandoned with the error.
      if (++resolver.depth_ > kMaxNesting) Fail(QStringLiteral("Nesting too deep"), pos);
    }
    ~Nest() { --resolver.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Resolver& resolver;
  };

  // The slot is recorded twice: the arena entry has the address that resolutions keep, and the
  // routine's list sets the index, taken before the push so the first local gets 0. Names belong
  // to the whole routine, not to a block: a second declaration of i gets a new slot and takes over
  // the name from there on, while nodes resolved earlier keep the old slot.
  int Declare(const QString& name, const QString& type, const TfsSourcePos& pos) {
    if (routine_ == nullptr) Fail(QStringLiteral("Variables cannot be declared here"), pos);
    TfsSlotInfo& slot = arena_.locals.emplace_back();
    slot.type_name = type;
    slot.conv = TypeConvOf(type);
    const int index = static_cast<int>(routine_->locals.size());
    routine_->locals.push_back(slot);
    locals_.insert(name.toUpper(), Local{index, &slot, false});
    return index;
  }

  // A const parameter or a local constant: read, never assigned to.
  void MakeReadOnly(const QString& name) { locals_[name.toUpper()].read_only = true; }

  // The search order decides what hides what: locals, then the program's own names, then items of
  // the script, and last the fixed words. A program variable named Nil therefore hides the
  // built-in one.
  void Name(TfsNameExpr& expr, Ctx ctx) {
    const QString upper = expr.name.toUpper();
    if (routine_ != nullptr) {
      if (auto it = locals_.constFind(upper); it != locals_.cend()) {
        expr.resolved = {kResLocal, it->index, it->slot};
        if (ctx == Ctx::Target && it->read_only)
          Fail(QStringLiteral("Cannot assign to ") + Quoted(expr.name), expr.pos);
        // Locals hold values and cannot be called, even when a routine of the same name exists
        // further out.
        if (ctx == Ctx::Callee) Fail(QStringLiteral("Not a routine: ") + Quoted(expr.name), expr.pos);
        return;
      }
      // Inside a function, assigning to its own name sets the result, as in Fact := 1. Reading or
      // calling the name falls through to the lookups below, which is what makes recursion work.
      if (ctx == Ctx::Target && routine_->result_slot >= 0 && upper == routine_->upper_name) {
        expr.resolved = locals_.value(QStringLiteral("RESULT")).Resolution();
        return;
      }
    }
    if (program_ != nullptr) {
      if (auto it = program_->names.constFind(upper); it != program_->names.cend()) {
        expr.resolved = {it->kind, -1, it->target};
        // CheckUse looks at the resolution, so it must be stored first.
        CheckUse(expr, ctx);
        return;
      }
    }
    if (TfsItem* item = script_.Find(expr.name)) {
      // Recorded so that RefreshProgramItems can later tell whether the item still exists.
      // Expressions resolved into another arena are not part of the program's trees and are left
      // out.
      if (program_ != nullptr && &arena_ == &program_->arena) program_->referenced.push_back(item);
      switch (item->Kind()) {
        case TfsItemKind::Variable:
        case TfsItemKind::Constant:
        case TfsItemKind::Object:
        case TfsItemKind::EnumType: expr.resolved = {kResItem, -1, item}; break;
        case TfsItemKind::Class: expr.resolved = {kResClass, -1, item}; break;
        case TfsItemKind::Function: expr.resolved = {kResFunction, -1, item}; break;
        case TfsItemKind::ScriptRoutine:
          // Points straight at the routine's info, the same form a routine of this program
          // resolves to, so Call needs no separate case for it.
          expr.resolved = {kResRoutine, -1, static_cast<TfsScriptRoutineItem*>(item)->Info()};
          break;
      }
      CheckUse(expr, ctx);
      return;
    }
    if (const TfsValue* fixed = FixedValue(upper)) {
      expr.resolved = {kResValue, -1, fixed};
      CheckUse(expr, ctx);
      return;
    }
    Fail(QStringLiteral("Undeclared identifier: ") + Quoted(expr.name), expr.pos);
  }

  // Adds a new value to the arena for each use, because the node needs an address that outlasts
  // this call. Null means the word is not a fixed one, which the caller reports as undeclared.
  const TfsValue* FixedValue(const QString& upper) {
    TfsValue value;
    if (upper == QLatin1String("TRUE")) {
      value = TfsValue(true);
    } else if (upper == QLatin1String("FALSE")) {
      value = TfsValue(false);
    } else if (upper == QLatin1String("NIL")) {
      value = TfsValue::MakeObject(0);
    } else if (upper == QLatin1String("NULL")) {
      value = TfsValue::MakeNull();
    } else {
      return nullptr;
    }
    return &arena_.values.emplace_back(std::move(value));
  }

  // Handles names other than locals, which Name checks itself. Assignable are program globals and
  // items that are variables or objects; constants, enum types, classes, routines and fixed words
  // are refused. As a callee only a routine or a function passes, so a class name cannot be called
  // here.
  void CheckUse(const TfsNameExpr& expr, Ctx ctx) {
    const uint8_t kind = expr.resolved.kind;
    if (ctx == Ctx::Target) {
      bool assignable = kind == kResGlobal;
      if (kind == kResItem) {
        const TfsItemKind item = static_cast<const TfsItem*>(expr.resolved.target)->Kind();
        assignable = item == TfsItemKind::Variable || item == TfsItemKind::Object;
      }
      if (!assignable) Fail(QStringLiteral("Cannot assign to ") + Quoted(expr.name), expr.pos);
    } else if (ctx == Ctx::Callee && kind != kResRoutine && kind != kResFunction) {
      Fail(QStringLiteral("Not a routine: ") + Quoted(expr.name), expr.pos);
    }
  }

  void Call(TfsCallExpr& call) {
    std::vector<TfsParamModifier> modifiers;
    QString name;
    size_t required = 0;
    size_t declared = 0;
    bool known = false;
    // A plain name is resolved as a callee, so its parameter list is known now. For another form,
    // such as obj.Run(x), nothing is known about the parameters: the counts go unchecked and the
    // arguments are resolved as plain reads.
    if (call.callee->kind == TfsExprKind::Name) {
      Expr(*call.callee, Ctx::Callee);
      name = static_cast<const TfsNameExpr&>(*call.callee).name;
      const TfsResolution& r = call.callee->resolved;
      if (r.kind == kResRoutine) {
        const TfsRoutine* routine = static_cast<const TfsRoutineInfo*>(r.target)->routine;
        for (const TfsParameter& p : routine->params) {
          modifiers.push_back(p.modifier);
          // Ends as the position of the last parameter without a default. For (a, b = 1) it is 1,
          // so one or two arguments pass; for (a, b = 1, c) it is 3, since c cannot be reached
          // without giving b.
          if (!p.default_value) required = modifiers.size();
        }
      } else {
        // The cast holds because resolving as Callee has refused everything but routines and
        // functions, and routines took the branch above.
        for (const TfsParamDeclaration& p : static_cast<const TfsFunctionItem*>(r.target)->Info().declaration.params) {
          modifiers.push_back(p.modifier);
          if (!p.defaultValue) required = modifiers.size();
        }
      }
      declared = modifiers.size();
      known = true;
    } else {
      Expr(*call.callee, Ctx::Read);
    }
    if (known && call.args.size() > declared)
      Fail(QStringLiteral("Too many actual parameters: ") + Quoted(name), call.pos);
    if (known && call.args.size() < required)
      Fail(QStringLiteral("Not enough actual parameters: ") + Quoted(name), call.pos);
    for (size_t i = 0; i < call.args.size(); ++i) {
      const bool by_ref =
          i < modifiers.size() && (modifiers[i] == TfsParamModifier::Var || modifiers[i] == TfsParamModifier::Out);
      TfsExpr& arg = *call.args[i];
      // A var or out parameter needs a place to store into, which a literal or a sum does not
      // have. Resolving the argument as Target below then also refuses a constant variable.
      if (by_ref && arg.kind != TfsExprKind::Name && arg.kind != TfsExprKind::Index &&
          arg.kind != TfsExprKind::Member) {
        Fail(QStringLiteral("Variable required for var parameter of ") + Quoted(name), arg.pos);
      }
      Expr(arg, by_ref ? Ctx::Target : Ctx::Read);
    }
  }

  TfsScript& script_;
  TfsProgram* program_;
  TfsResolveArena& arena_;
  TfsRoutineInfo* routine_ = nullptr;
  struct Local {
    int index = -1;
    TfsSlotInfo* slot = nullptr;
    bool read_only = false;
    [[nodiscard]] TfsResolution Resolution() const { return {kResLocal, index, slot}; }
  };
  QHash<QString, Local> locals_;
  int depth_ = 0;
  int loops_ = 0;     // loops around the statement being resolved
  int switches_ = 0;  // fall-through cases around it (break leaves them)
};

// Loads the units `unit` uses (and theirs), depth first, each name once.
void LoadUnits(TfsScript& script, const TfsLanguage& language, const TfsUnit& unit, QSet<QString>& seen,
               std::vector<std::unique_ptr<TfsUnit>>& ordered) {
  for (const TfsUsesEntry& entry : unit.uses) {
    const QString key = entry.unit_name.toUpper();
    if (seen.contains(key)) continue;
    // Marked before the unit is loaded, not after, so units that use each other end the recursion:
    // when A uses B and B uses A, the second mention of A is skipped.
    seen.insert(key);
    TfsSourcePos where = entry.pos;
    where.unit = unit.name;
    // The position carries the name of the unit with the uses entry, so the message points at the
    // place that asked for the missing unit.
    if (!script.OnGetUnit) Fail(QStringLiteral("Unit not found: ") + Quoted(entry.unit_name), where);
    QString text;
    try {
      script.OnGetUnit(script, entry.unit_name, text);
    } catch (const std::exception& e) {
      // Whatever standard exception the host's callback throws becomes a compile error at the uses
      // entry, so callers have one error type to handle.
      Fail(ErrorText(e), where);
    }
    std::unique_ptr<TfsUnit> used;
    try {
      used = language.parse_unit(
          text, TfsParseOptions{.unit_name = entry.unit_name, .extended_charset = script.ExtendedCharset()});
    } catch (const EfsCompileError& e) {
      TfsSourcePos pos = e.Pos();
      // The position is inside the text just loaded, so the error is labelled with that unit and
      // not with the one using it.
      pos.unit = entry.unit_name;
      Fail(e.Message(), pos);
    }
    // The name from the uses entry replaces whatever the parser set; errors about this unit's own
    // uses entries are reported under it.
    used->name = entry.unit_name;
    LoadUnits(script, language, *used, seen, ordered);
    // Appended after its own uses, so a unit follows those it depends on. If main uses A and A
    // uses B, the order is B, A.
    ordered.push_back(std::move(used));
  }
}

// Globals, routines and constants of all units share one table and ignore case, so Count in one
// unit and COUNT in another clash.
void AddName(TfsProgram& program, const QString& name, uint8_t kind, void* target, const TfsSourcePos& pos) {
  const QString upper = name.toUpper();
  if (program.names.contains(upper)) Fail(QStringLiteral("Identifier redeclared: ") + Quoted(name), pos);
  program.names.insert(upper, TfsProgram::TName{kind, target});
}

}  // namespace

std::vector<QString> TreeLanguageNames() {
  std::vector<QString> names;
  for (const TfsLanguage& language : kLanguages) names.push_back(QLatin1String(language.name));
  return names;
}

// Ignores case, so "c++script" finds C++Script; null when no language has that name.
const TfsLanguage* FindLanguage(const QString& syntax_type) {
  for (const TfsLanguage& language : kLanguages) {
    if (syntax_type.compare(QLatin1String(language.name), Qt::CaseInsensitive) == 0) return &language;
  }
  return nullptr;
}

// Works in passes over all units, and their order matters: variables and routines are registered
// first, constants are evaluated next, and initial values and bodies come last, when every name
// they may use is in the table.
void CompileProgram(TfsScript& script, const TfsLanguage& language, TfsProgram& program) {
  TfsItemStore& items = script.Internals().items;
  const TfsParseOptions main_options{.unit_name = QString(), .extended_charset = script.ExtendedCharset()};
  std::unique_ptr<TfsUnit> main = language.parse_unit(script.Lines().Text(), main_options);
  main->name.clear();
  QSet<QString> seen;
  LoadUnits(script, language, *main, seen, program.units);
  // The main text goes last, so its constants can use those of the units it loads.
  program.units.push_back(std::move(main));

  // Every unit's variables and routines first, so any body may use them.
  for (const auto& unit : program.units) {
    for (TfsVarDeclaration& var : unit->variables) {
      // The name table and the trees keep this address, so the container must not move its
      // elements as it grows. The second index over globals below also relies on entries being
      // appended here in unit and declaration order.
      TfsGlobalInfo& global = program.globals.emplace_back();
      global.name = var.name;
      global.type_name = var.type;
      global.conv = TypeConvOf(var.type);
      global.item = items.Add(std::make_unique<TfsVariableItem>(TfsItemKind::Variable, var.name, var.type, &program));
      global.item->SetValue(DefaultValueOf(global.conv));
      var.resolved = {kResGlobal, -1, &global};
      AddName(program, var.name, kResGlobal, &global, var.pos);
    }
    for (const auto& routine : unit->routines) {
      const QString upper = routine->name.toUpper();
      // A body that follows a bodiless declaration joins the existing info, so callers reach the
      // same routine whichever declaration they come after. A second body for the same name does
      // not match and ends in AddName as a redeclaration.
      if (auto it = program.names.find(upper); it != program.names.end() && it->kind == kResRoutine) {
        auto* earlier = static_cast<TfsRoutineInfo*>(it->target);
        if (earlier->body == nullptr && routine->body) {  // the forward declaration's body
          earlier->routine = routine.get();
          earlier->body = routine->body.get();
          routine->resolved = {kResRoutine, -1, earlier};
          continue;
        }
      }
      TfsRoutineInfo& info = program.routines.emplace_back();
      info.routine = routine.get();
      info.body = routine->body.get();
      info.upper_name = upper;
      for (const TfsParameter& param : routine->params) {
        // The default stays null until Resolver::Routine resolves the expression and fills it in,
        // since names cannot be looked up yet.
        info.params.push_back(
            TfsParamInfo{.modifier = param.modifier, .conv = TypeConvOf(param.type), .default_value = nullptr});
      }
      routine->resolved = {kResRoutine, -1, &info};
      AddName(program, routine->name, kResRoutine, &info, routine->pos);
      items.Add(std::make_unique<TfsScriptRoutineItem>(routine->name, &info, &program));
    }
  }
  // Constants in order: each may use those before it.
  for (const auto& unit : program.units) {
    for (TfsConstDeclaration& constant : unit->constants) {
      Resolver resolver(script, &program, program.arena);
      // The constant's own name is not in the table yet, so its value cannot refer to itself. With
      // A = 2 already added, B = A + 1 is evaluated here to 3.
      resolver.Expr(*constant.value, Ctx::Read);
      TfsValue value;
      try {
        TfsInterpreter interpreter(script, &program);
        value = interpreter.EvaluateTop(*constant.value);
      } catch (const EfsRuntimeError& e) {
        // Constants are evaluated during compiling, so a runtime error in one is reported as a
        // compile error at the same place.
        Fail(e.Message(), e.Pos());
      }
      TfsItem* item =
          items.Add(std::make_unique<TfsVariableItem>(TfsItemKind::Constant, constant.name, QString(), &program));
      item->SetValue(value);
      constant.resolved = {kResItem, -1, item};
      AddName(program, constant.name, kResItem, item, constant.pos);
    }
  }
  // Then the bodies.
  size_t global_index = 0;
  for (const auto& unit : program.units) {
    for (TfsVarDeclaration& var : unit->variables) {
      // Advances before the check below, so variables without an initial value still use up their
      // entry and the index stays in step with the first pass.
      TfsGlobalInfo& global = program.globals[global_index++];
      if (!var.initial) continue;
      Resolver resolver(script, &program, program.arena);
      resolver.Expr(*var.initial, Ctx::Read);
      if (var.initial->kind == TfsExprKind::Literal) {  // set now, so SetVariable before Execute wins
        try {
          // Converted to the declared type now, so a literal that does not fit is a compile error
          // at the literal.
          global.item->SetValue(
              ConvertForVariable(global.conv, static_cast<const TfsLiteralExpr&>(*var.initial).value));
        } catch (const EfsValueError& error) {
          Fail(error.Message(), var.initial->pos);
        }
        // Leaves global.initial alone, as the value is already in place.
        continue;
      }
      global.initial = var.initial.get();
    }
    for (const auto& routine : unit->routines) {
      auto* info = static_cast<TfsRoutineInfo*>(const_cast<void*>(routine->resolved.target));
      // After a forward declaration has been joined, info->routine is the one with the body.
      // Skipping the other keeps the body from being resolved twice, which would add its slots
      // again.
      if (info->routine != routine.get()) continue;  // a forward declaration
      Resolver resolver(script, &program, program.arena);
      resolver.Routine(*info);
    }
    TfsRoutineInfo* main_info = nullptr;
    if (unit->main_block) {
      // A main block gets an info without a routine, so it has no parameters or result but can
      // still hold local variables.
      main_info = &program.routines.emplace_back();
      main_info->body = unit->main_block.get();
      Resolver resolver(script, &program, program.arena);
      resolver.Routine(*main_info);
    }
    // Null is pushed for a unit without a main block, so the entries line up with program.units by
    // index.
    program.main_blocks.push_back(main_info);
  }
}

// Brings the program's pointers back in line with items that were added or removed since it was
// compiled. False means that an item the trees point at is gone, so they must not be run as they
// are.
bool RefreshProgramItems(TfsScript& script, TfsProgram& program) {
  // Holds the addresses of existing items. Stored pointers are checked against it without being
  // followed, because the item behind them may have been deleted.
  QSet<const void*> live;
  for (TfsScript* holder : {&script, &TfsScript::Library()}) {
    const TfsItemStore& store = holder->Internals().items;
    for (int i = 0; i < store.Count(); ++i) live.insert(store.At(i));
  }
  for (TfsGlobalInfo& global : program.globals) {
    TfsItem* found = script.Internals().items.Find(global.name);
    if (found == global.item) continue;
    if (found != nullptr && (found->Kind() == TfsItemKind::Variable || found->Kind() == TfsItemKind::Object)) {
      global.item = found;  // added after Compile: it hides the program's and is what GetVariable sees
    } else if (!live.contains(global.item)) {
      global.item = script.Internals().items.Add(
          std::make_unique<TfsVariableItem>(TfsItemKind::Variable, global.name, global.type_name, &program));
      global.item->SetValue(DefaultValueOf(global.conv));
    }
  }
  for (const TfsItem* item : program.referenced) {
    // Unlike a global, this item was not created from the program's declarations, and resolved
    // nodes hold its address, so it cannot simply be made again here.
    if (!live.contains(item)) return false;
  }
  return true;
}

// Resolves a lone expression outside a routine, so locals are not visible. With a null program
// only script items and the fixed words can be found. The caller's arena must live as long as the
// expression is evaluated.
void ResolveExpression(TfsScript& script, TfsProgram* program, TfsResolveArena& arena, TfsExpr& expr) {
  Resolver resolver(script, program, arena);
  resolver.Expr(expr, Ctx::Read);
}

}  // namespace tabulon::fs
