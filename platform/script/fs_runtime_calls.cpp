// The interpreter's calls: script routines with frames and var parameters,
// declared functions and methods through their handlers, constructors,
// properties (plain, indexed, default) and events bound to script routines.
#include <utility>

#include "platform/script/fs_objects.h"
#include "platform/script/fs_runtime.h"
#include "platform/script/fs_runtime_internal.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {

using runtime::HandlerStep;
using runtime::ValueStep;

namespace {

// Names the info struct that a site's untyped `member` pointer refers to, so kind and pointer must
// be set together. Zero matches the initial member_kind of TfsMemberSite, which makes a fresh site
// count as not looked up.
enum TfsMemberKind : uint8_t { kMemberNone = 0, kMemberMethod, kMemberProperty, kMemberIndexed, kMemberEvent };

QString Quoted(const QString& name) { return QLatin1Char('\'') + name + QLatin1Char('\''); }

// An Out parameter is treated just as Var: its argument is still evaluated on the way in, and the
// value is copied back afterwards.
bool IsByRef(TfsParamModifier modifier) {
  return modifier == TfsParamModifier::Var || modifier == TfsParamModifier::Out;
}

// The arguments of a handler call, by position.
class TfsCallHelper final : public TfsMethodHelper {
 public:
  // Keeps references only, so the vectors must outlive the handler call. `written` must be at
  // least as long as `by_ref`, because SetParam checks the index against `by_ref` alone before it
  // marks.
  TfsCallHelper(TfsScript& script, std::vector<TfsValue>& params, const std::vector<bool>& by_ref,
                std::vector<bool>& written)
      : script_(script), params_(params), by_ref_(by_ref), written_(written) {}
  [[nodiscard]] int ParamCount() const override { return static_cast<int>(params_.size()); }
  [[nodiscard]] const TfsValue& Params(int index) const override {
    // The sign is tested before the cast, since a negative int would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= params_.size()) {
      throw EfsValueError(QStringLiteral("Parameter index out of range: ") + QString::number(index));
    }
    return params_[static_cast<size_t>(index)];
  }
  void SetParam(int index, const TfsValue& value) override {
    // Unlike a read, a write outside the range is ignored without an error.
    if (index < 0 || static_cast<size_t>(index) >= params_.size()) return;
    const auto i = static_cast<size_t>(index);
    // A write to a by-value parameter is dropped, so Params goes on returning the old value. The
    // mark lets CallDeclared store only into variables the handler really set.
    if (i < by_ref_.size() && by_ref_[i]) {
      params_[i] = value;
      written_[i] = true;
    }
  }
  [[nodiscard]] TfsScript& Script() const override { return script_; }

 private:
  TfsScript& script_;
  std::vector<TfsValue>& params_;
  const std::vector<bool>& by_ref_;
  std::vector<bool>& written_;
};

// Type names that are never classes, so their arguments need no object
// check (compared without making new strings: calls are frequent).
bool IsPlainType(const QString& type) {
  // A type missing from this list is not taken for a class: it merely goes on to the slower
  // IsKnown lookup in CallHandler.
  static const QLatin1String kPlain[] = {
      QLatin1String("string"), QLatin1String("integer"),  QLatin1String("variant"), QLatin1String("boolean"),
      QLatin1String("double"), QLatin1String("extended"), QLatin1String("int64"),   QLatin1String("char"),
  };
  for (const QLatin1String& plain : kPlain) {
    if (type.compare(plain, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Gives null for an empty name and for a name that belongs to an item of another kind. The parent
// walks below rely on this to stop at the root or at an undeclared parent.
const TfsClassVariable* ClassNamed(const TfsScript& script, const QString& name) {
  if (name.isEmpty()) return nullptr;
  const TfsItem* item = script.Find(name);
  return item != nullptr && item->Kind() == TfsItemKind::Class ? static_cast<const TfsClassVariable*>(item) : nullptr;
}

}  // namespace

// Evaluates strictly left to right, so side effects in arguments happen in source order. Callees
// work on these values, and the caller's variables change only through WriteBack.
std::vector<TfsValue> TfsInterpreter::EvalArgs(const std::vector<TfsExprPtr>& args, Frame& frame) {
  std::vector<TfsValue> values;
  values.reserve(args.size());
  for (const TfsExprPtr& arg : args) values.push_back(Eval(*arg, frame));
  return values;
}

void TfsInterpreter::WriteBack(const std::vector<TfsExprPtr>& args, const std::vector<TfsValue>& values,
                               const std::vector<bool>& is_var, Frame& frame) {
  // The lists may differ in length. With three declared parameters and one written argument,
  // CallHandler grows `values` to three, but only the first has an expression to store into, so
  // the loop ends after index 0.
  for (size_t i = 0; i < args.size() && i < is_var.size() && i < values.size(); ++i) {
    if (is_var[i]) Store(*args[i], values[i], frame);
  }
}

// Parameters are passed by copy in and copy out: arguments fill the first frame slots, the body
// runs on the slots, and by-reference slots are copied back into `args` at the end. The script's
// own variables are not touched here; CallScriptRoutine does that.
TfsValue TfsInterpreter::CallRoutine(const TfsRoutineInfo& info, std::vector<TfsValue>& args, const TfsSourcePos& pos) {
  runtime::EntryGuard entry;
  runtime::DepthGuard depth(pos);
  Frame frame;
  frame.info = &info;
  frame.locals.reserve(info.locals.size());
  const size_t param_count = info.params.size();
  if (args.size() > param_count) {
    throw EfsRuntimeError(QStringLiteral("Too many actual parameters: ") + Quoted(info.routine->name), pos);
  }
  // The parameters take the first slots in order and the remaining locals follow. With two
  // parameters and four locals, slots 0 and 1 come from arguments or defaults, while 2 and 3 start
  // with the default of their type. `info.locals` must therefore include the parameters.
  for (size_t i = 0; i < info.locals.size(); ++i) {
    if (i >= param_count) {
      frame.locals.push_back(DefaultValueOf(info.locals[i].conv));
      continue;
    }
    TfsValue value;
    if (i < args.size()) {
      value = args[i];
    } else if (info.params[i].default_value != nullptr) {
      // A default is evaluated anew at each call that omits the argument, in the frame being
      // built, where only the slots of earlier parameters exist yet.
      value = Eval(*info.params[i].default_value, frame);
    } else {
      throw EfsRuntimeError(QStringLiteral("Not enough actual parameters: ") + Quoted(info.routine->name), pos);
    }
    // By-reference arguments are converted too, so what is later copied back started out as the
    // parameter's type and not as the caller's.
    frame.locals.push_back(ValueStep(pos, [&] { return ConvertForVariable(info.params[i].conv, value); }));
  }
  // The flow result is dropped because Exit and running off the end both simply finish the
  // routine, and no flow state may reach a loop of the caller.
  if (info.body != nullptr) (void)ExecBlock(*info.body, frame);
  // Reached only when the body ends without an exception; otherwise `args` keeps its incoming
  // values. Parameters filled from defaults have no entry in `args` and are skipped.
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsByRef(info.params[i].modifier)) args[i] = frame.locals[i];
  }
  // A procedure has result_slot -1 and yields an empty value. A function that never assigns its
  // result returns the default its slot was given above.
  return info.result_slot >= 0 ? frame.locals[static_cast<size_t>(info.result_slot)] : TfsValue();
}

// Stores every by-reference argument back, whether or not the routine assigned it. WriteBack goes
// in ascending order, so if x is passed to two var parameters that end as 1 and 2, x becomes 2.
TfsValue TfsInterpreter::CallScriptRoutine(const TfsRoutineInfo& info, const std::vector<TfsExprPtr>& args,
                                           Frame& frame, const TfsSourcePos& pos) {
  std::vector<TfsValue> values = EvalArgs(args, frame);
  TfsValue result = CallRoutine(info, values, pos);
  std::vector<bool> is_var;
  for (const TfsParamInfo& param : info.params) is_var.push_back(IsByRef(param.modifier));
  WriteBack(args, values, is_var, frame);
  return result;
}

// Shared path to the handlers of functions, methods and constructors. It extends `args` in place
// to the declared count, so a caller that keeps the vector sees the defaults and any values the
// handler set.
TfsValue TfsInterpreter::CallHandler(const TfsCallMethodEvent& handler, const TfsDeclaration& decl,
                                     const TfsObjectRef* instance, const TfsClassVariable* cls,
                                     const QString& upper_name, std::vector<TfsValue>& args, std::vector<bool>* written,
                                     const TfsSourcePos& pos) {
  const size_t declared = decl.params.size();
  if (args.size() > declared)
    throw EfsRuntimeError(QStringLiteral("Too many actual parameters: ") + Quoted(decl.name), pos);
  // With three parameters declared and one argument given, the defaults of parameters 1 and 2 are
  // appended. After this loop `args` has exactly `declared` entries, which the indexing below
  // depends on.
  for (size_t i = args.size(); i < declared; ++i) {
    if (!decl.params[i].defaultValue) {
      throw EfsRuntimeError(QStringLiteral("Not enough actual parameters: ") + Quoted(decl.name), pos);
    }
    args.push_back(*decl.params[i].defaultValue);
  }
  std::vector<bool> by_ref(declared);
  TfsClassTree& classes = TfsClassTree::Instance();
  for (size_t i = 0; i < declared; ++i) {
    const TfsParamDeclaration& param = decl.params[i];
    by_ref[i] = IsByRef(param.modifier);
    // Resolve is called for its check alone and its result is dropped: an object of the wrong
    // class is reported before the handler starts, and the handler still receives the original
    // value.
    if (!param.type.isEmpty() && !IsPlainType(param.type) && classes.IsKnown(param.type)) {
      ValueStep(pos, [&] { (void)TfsObjectTable::Instance().Resolve(args[i], param.type); });
    }
  }
  if (!handler) throw EfsRuntimeError(QStringLiteral("No handler for ") + Quoted(decl.name), pos);
  std::vector<bool> local_written(declared);
  // The helper always needs somewhere to mark, even if the caller does not ask for the marks. The
  // assign below gives either vector the declared length and clears old marks.
  std::vector<bool>& marks = written != nullptr ? *written : local_written;
  marks.assign(declared, false);
  TfsCallHelper helper(script_, args, by_ref, marks);
  return HandlerStep(pos, [&] { return handler(instance, cls, upper_name, helper); });
}

TfsValue TfsInterpreter::CallDeclared(const TfsCallMethodEvent& handler, const TfsDeclaration& decl,
                                      const TfsObjectRef* instance, const TfsClassVariable* cls,
                                      const QString& upper_name, const std::vector<TfsExprPtr>& args, Frame& frame,
                                      const TfsSourcePos& pos) {
  // Only parameters the handler set are stored back, unlike a script routine call, so an untouched
  // var argument is not assigned again.
  std::vector<TfsValue> values = EvalArgs(args, frame);
  std::vector<bool> written;
  TfsValue result = CallHandler(handler, decl, instance, cls, upper_name, values, &written, pos);
  WriteBack(args, values, written, frame);
  return result;
}

// Passes no `written` vector because the handler's changes land directly in `args`, where the
// caller reads them. There are no argument expressions to store into.
TfsValue TfsInterpreter::CallFunctionItem(const TfsFunctionItem& item, std::vector<TfsValue>& args,
                                          const TfsSourcePos& pos) {
  runtime::EntryGuard entry;
  return CallHandler(item.Info().handler, item.Info().declaration, nullptr, nullptr, item.Name().toUpper(), args,
                     nullptr, pos);
}

// Chooses the call by what the compiler resolved the callee to. The casts of `target` are valid
// only because `kind` is tested first; any other kind of name, such as a variable, is not
// callable.
TfsValue TfsInterpreter::EvalCall(const TfsCallExpr& expr, Frame& frame) {
  const TfsExpr& callee = *expr.callee;
  if (callee.kind == TfsExprKind::Member) {
    return CallMember(static_cast<const TfsMemberExpr&>(callee), &expr.args, frame, expr.pos);
  }
  const TfsResolution& r = callee.resolved;
  if (r.kind == kResRoutine) {
    return CallScriptRoutine(*static_cast<const TfsRoutineInfo*>(r.target), expr.args, frame, expr.pos);
  }
  if (r.kind == kResFunction) {
    const auto& item = *static_cast<const TfsFunctionItem*>(r.target);
    return CallDeclared(item.Info().handler, item.Info().declaration, nullptr, nullptr, item.Name().toUpper(),
                        expr.args, frame, expr.pos);
  }
  throw EfsRuntimeError(QStringLiteral("Not a routine"), expr.pos);
}

// Finds the live object and the class name to search from. A null return means nil on a site with
// a declared class, and `class_name` is then that declared class, so lookup can still go on.
const TfsObjectRef* TfsInterpreter::ObjectOf(const TfsMemberSite& site, const TfsValue& value, const TfsSourcePos& pos,
                                             QString* class_name) {
  // Nil may arrive as an empty value, a null, an object with handle 0 or the integer 0. Without a
  // declared class it is not accepted here and goes to Resolve, which is told not to allow nil.
  const bool is_nil = value.IsEmpty() || value.IsNull() || (value.IsObject() && value.AsHandle() == 0) ||
                      (value.Type() == TfsValueType::Integer && value.AsInteger() == 0);
  if (is_nil && !site.static_class.isEmpty()) {  // nil reaches the handler as a null instance
    *class_name = site.static_class;
    return nullptr;
  }
  TfsObjectTable& table = TfsObjectTable::Instance();
  const TfsObjectRef* ref = nullptr;
  // Repeated use of the same object skips the class check. Find still has to return the object; if
  // it gives null, the full Resolve below runs and reports the problem.
  if (value.IsObject() && site.checked_handle != 0 && value.AsHandle() == site.checked_handle) {
    ref = table.Find(site.checked_handle);
  }
  if (ref == nullptr) {
    const QString expected = site.static_class.isEmpty() ? QStringLiteral("TObject") : site.static_class;
    ref = ValueStep(pos, [&] { return table.Resolve(value, expected, {.allow_nil = false}); });
    const_cast<TfsMemberSite&>(site).checked_handle = ref->handle;
  }
  // A component's own class the script does not know counts as its nearest declared kind.
  *class_name = ref->class_name;
  // A cache hit proves that this class name was found before, so the script lookup can be skipped.
  // An object of an undeclared class is cached under its substitute name, so it takes the
  // ClassNamed test each time.
  const bool cached = site.member_kind != kMemberNone && site.cached_class == *class_name;
  if (!cached && ClassNamed(script_, *class_name) == nullptr) {
    *class_name = !site.static_class.isEmpty() ? site.static_class
                  : ref->component != nullptr  ? QStringLiteral("TComponent")
                                               : QStringLiteral("TObject");
  }
  return ref;
}

// Fills the site's cache by searching the class and then its parents, nearest first, so a member
// of a derived class hides one of the same name further up.
void TfsInterpreter::LookupMember(TfsMemberSite& site, const QString& class_name, const TfsSourcePos& pos) {
  if (site.member_kind != kMemberNone && site.cached_class == class_name) return;
  // Cleared before the search so that a failed lookup leaves the site unresolved, not paired with
  // the previous class's member.
  site.member_kind = kMemberNone;
  QString name = class_name;
  // The bound ends the walk even if parent names form a cycle.
  for (int guard = 0; guard < 256; ++guard) {
    const TfsClassVariable* cls = ClassNamed(script_, name);
    if (cls == nullptr) break;
    const void* found = nullptr;
    uint8_t kind = kMemberNone;
    // The order decides when one class declares the same name twice: method, then property,
    // indexed property and event.
    if ((found = cls->FindMethod(site.upper_name)) != nullptr) {
      kind = kMemberMethod;
    } else if ((found = cls->FindProperty(site.upper_name)) != nullptr) {
      kind = kMemberProperty;
    } else if ((found = cls->FindIndexProperty(site.upper_name)) != nullptr) {
      kind = kMemberIndexed;
    } else if ((found = cls->FindEvent(site.upper_name)) != nullptr) {
      kind = kMemberEvent;
    }
    if (kind != kMemberNone) {
      // The key is the object's class, not the class that declares the member, because the next
      // call compares it with the object's class. The declaring class goes into `owner`, which
      // handlers receive.
      site.cached_class = class_name;
      site.owner = cls;
      site.member_kind = kind;
      site.member = found;
      return;
    }
    name = cls->ParentName();
  }
  throw EfsRuntimeError(
      QStringLiteral("Undeclared identifier: '") + class_name + QLatin1Char('.') + site.upper_name + QLatin1Char('\''),
      pos);
}

// Handles `Class.Create` and object members, with or without parentheses. A null `args` means none
// were written; for a method or constructor this equals an empty list, so defaults still apply.
TfsValue TfsInterpreter::CallMember(const TfsMemberExpr& callee, const std::vector<TfsExprPtr>* args, Frame& frame,
                                    const TfsSourcePos& pos) {
  const TfsResolution& object = callee.object->resolved;
  if (callee.object->kind == TfsExprKind::Name && object.kind == kResClass) {
    const auto* cls = static_cast<const TfsClassVariable*>(object.target);
    const auto& site = *static_cast<const TfsMemberSite*>(callee.resolved.target);
    if (site.upper_name == QLatin1String("CREATE")) {
      const TfsClassVariable* owner = cls;
      // The nearest ancestor with a constructor supplies the handler, but the class named in the
      // script is passed on, so the handler can tell which class was asked for.
      for (int guard = 0; owner != nullptr && guard < 256; ++guard) {
        if (const TfsClassVariable::TMethodInfo* ctor = owner->Constructor()) {
          static const std::vector<TfsExprPtr> kNone;
          return CallDeclared(ctor->handler, ctor->declaration, nullptr, cls, site.upper_name,
                              args != nullptr ? *args : kNone, frame, pos);
        }
        owner = ClassNamed(script_, owner->ParentName());
      }
    }
    throw EfsRuntimeError(
        QStringLiteral("Undeclared identifier: '") + cls->Name() + QLatin1Char('.') + callee.name + QLatin1Char('\''),
        pos);
  }
  // The object is evaluated once and before any argument, since GetMember evaluates the arguments
  // later.
  const TfsValue value = Eval(*callee.object, frame);
  return GetMember(callee, value, args, frame, pos);
}

// Reading a member shares the path of a call without arguments, so naming a method without
// parentheses calls it.
TfsValue TfsInterpreter::EvalMember(const TfsMemberExpr& expr, Frame& frame) {
  return CallMember(expr, nullptr, frame, expr.pos);
}

TfsValue TfsInterpreter::GetMember(const TfsMemberExpr& member, const TfsValue& object,
                                   const std::vector<TfsExprPtr>* args, Frame& frame, const TfsSourcePos& pos) {
  auto& site = *static_cast<TfsMemberSite*>(const_cast<void*>(member.resolved.target));
  QString class_name;
  const TfsObjectRef* ref = ObjectOf(site, object, pos, &class_name);
  LookupMember(site, class_name, pos);
  switch (site.member_kind) {
    case kMemberMethod: {
      const auto& method = *static_cast<const TfsClassVariable::TMethodInfo*>(site.member);
      static const std::vector<TfsExprPtr> kNone;
      return CallDeclared(method.handler, method.declaration, ref, site.owner, site.upper_name,
                          args != nullptr ? *args : kNone, frame, pos);
    }
    case kMemberProperty: {
      // Empty parentheses after a property are accepted, while real arguments are an error.
      if (args != nullptr && !args->empty()) {
        throw EfsRuntimeError(QStringLiteral("Not a method: ") + Quoted(member.name), pos);
      }
      const auto& prop = *static_cast<const TfsClassVariable::TPropertyInfo*>(site.member);
      if (!prop.getter) throw EfsRuntimeError(QStringLiteral("Property cannot be read: ") + Quoted(member.name), pos);
      return HandlerStep(pos, [&] { return prop.getter(ref, site.owner, site.upper_name); });
    }
    case kMemberIndexed: {
      if (args == nullptr || args->empty()) {
        throw EfsRuntimeError(QStringLiteral("Index expected: ") + Quoted(member.name), pos);
      }
      const auto& prop = *static_cast<const TfsClassVariable::TIndexedPropertyInfo*>(site.member);
      // Arguments in parentheses act as indexes here, so Obj.Items(2) reads the same element as
      // Obj.Items[2].
      return CallIndexed(prop, ref, site.owner, EvalArgs(*args, frame), nullptr, pos);
    }
    default: return {};  // an event reads as nothing
  }
}

// Serves both reads and writes through one handler. `index` is taken by value because defaults and
// the value to write are appended to it.
TfsValue TfsInterpreter::CallIndexed(const TfsClassVariable::TIndexedPropertyInfo& prop, const TfsObjectRef* ref,
                                     const TfsClassVariable* owner, std::vector<TfsValue> index,
                                     const TfsValue* value_to_write, const TfsSourcePos& pos) {
  const size_t declared = prop.declaration.params.size();
  if (index.size() > declared)
    throw EfsRuntimeError(QStringLiteral("Too many indexes: ") + Quoted(prop.declaration.name), pos);
  for (size_t i = index.size(); i < declared; ++i) {
    if (!prop.declaration.params[i].defaultValue) {
      throw EfsRuntimeError(QStringLiteral("Not enough indexes: ") + Quoted(prop.declaration.name), pos);
    }
    index.push_back(*prop.declaration.params[i].defaultValue);
  }
  if (value_to_write != nullptr) {
    if (prop.options.read_only) {
      throw EfsRuntimeError(QStringLiteral("Property is read-only: ") + Quoted(prop.declaration.name), pos);
    }
    // The new value follows the last index. A property with two indexes thus gives its handler two
    // parameters on a read and three on a write, with the value at position 2.
    index.push_back(*value_to_write);
  }
  if (!prop.handler) throw EfsRuntimeError(QStringLiteral("No handler for ") + Quoted(prop.declaration.name), pos);
  // No parameter is by reference, so SetParam has no effect in an indexed property handler.
  const std::vector<bool> by_ref(index.size());
  std::vector<bool> written(index.size());
  TfsCallHelper helper(script_, index, by_ref, written);
  const QString upper = prop.declaration.name.toUpper();
  return HandlerStep(pos, [&] { return prop.handler(ref, owner, upper, helper); });
}

// Also writes when `value_to_write` is given. If the member is not an indexed property, `handled`
// is false and nothing has been read or written, so the caller can fetch the member's value and
// index that instead.
TfsValue TfsInterpreter::ReadIndexed(const TfsMemberExpr& member, const TfsValue& object,
                                     const std::vector<TfsValue>& index, const TfsValue* value_to_write,
                                     const TfsSourcePos& pos, bool* handled) {
  auto& site = *static_cast<TfsMemberSite*>(const_cast<void*>(member.resolved.target));
  QString class_name;
  const TfsObjectRef* ref = ObjectOf(site, object, member.pos, &class_name);
  LookupMember(site, class_name, member.pos);
  *handled = site.member_kind == kMemberIndexed;
  if (!*handled) return {};
  const auto& prop = *static_cast<const TfsClassVariable::TIndexedPropertyInfo*>(site.member);
  return CallIndexed(prop, ref, site.owner, index, value_to_write, pos);
}

TfsValue TfsInterpreter::DefaultProperty(const TfsValue& object, std::vector<TfsValue> index,
                                         const TfsValue* value_to_write, const TfsSourcePos& pos) {
  const TfsMemberSite any;
  QString class_name;
  const TfsObjectRef* ref = ObjectOf(any, object, pos, &class_name);
  const TfsClassVariable* cls = ClassNamed(script_, class_name);
  // The nearest class with a default property wins. `index` is moved only on the path that
  // returns, so no later pass sees the emptied vector.
  for (int guard = 0; cls != nullptr && guard < 256; ++guard) {
    if (const TfsClassVariable::TIndexedPropertyInfo* prop = cls->DefaultProperty()) {
      return CallIndexed(*prop, ref, cls, std::move(index), value_to_write, pos);
    }
    cls = ClassNamed(script_, cls->ParentName());
  }
  throw EfsRuntimeError(class_name + QStringLiteral(" has no default property"), pos);
}

// The object is evaluated before the source, and the member kind is settled in between, because an
// event takes a routine name as a binding and not as a value to evaluate.
TfsValue TfsInterpreter::StoreMember(const TfsMemberExpr& target, const TfsExpr* source, const TfsValue& value,
                                     Frame& frame) {
  if (target.object->resolved.kind == kResClass) {
    throw EfsRuntimeError(QStringLiteral("Cannot assign to ") + Quoted(target.name), target.pos);
  }
  auto& site = *static_cast<TfsMemberSite*>(const_cast<void*>(target.resolved.target));
  const TfsValue object = Eval(*target.object, frame);
  QString class_name;
  const TfsObjectRef* ref = ObjectOf(site, object, target.pos, &class_name);
  LookupMember(site, class_name, target.pos);
  if (site.member_kind == kMemberEvent) {
    const auto& event = *static_cast<const TfsClassVariable::TEventInfo*>(site.member);
    TfsNotifyCallback callback;
    if (source != nullptr && source->kind == TfsExprKind::Name && source->resolved.kind == kResRoutine &&
        program_ != nullptr) {
      const auto* info = static_cast<const TfsRoutineInfo*>(source->resolved.target);
      TfsScript* script = &script_;
      TfsProgram* program = program_;
      // The callback may outlast the program, so it holds its own share of the flag and reads it
      // before using the raw `program` and `info` pointers.
      std::shared_ptr<bool> alive = program_->alive;
      callback = [alive, script, program, info](vcl::TComponent* sender) {
        if (*alive) RunEventRoutine(*script, *program, *info, sender);
      };
    } else {
      const TfsValue assigned = source != nullptr ? Eval(*source, frame) : value;
      // Apart from a routine, only nil is accepted: it leaves `callback` empty, which is what the
      // binder then receives. The integer 0 does not count as nil here, though ObjectOf treats it
      // so.
      const bool unbinds = assigned.IsEmpty() || assigned.IsNull() || (assigned.IsObject() && assigned.AsHandle() == 0);
      if (!unbinds)
        throw EfsRuntimeError(QStringLiteral("A procedure expected for ") + Quoted(target.name), target.pos);
    }
    // A binder takes the object by reference, so nil must be refused here, whereas property
    // setters below are handed the null pointer.
    if (ref == nullptr)
      throw EfsRuntimeError(QStringLiteral("Object reference is nil: ") + class_name + QStringLiteral(" expected"),
                            target.pos);
    if (event.binder) HandlerStep(target.pos, [&] { event.binder(*ref, std::move(callback)); });
    return {};
  }
  const TfsValue assigned = source != nullptr ? Eval(*source, frame) : value;
  if (site.member_kind == kMemberProperty) {
    const auto& prop = *static_cast<const TfsClassVariable::TPropertyInfo*>(site.member);
    if (!prop.setter)
      throw EfsRuntimeError(QStringLiteral("Property is read-only: ") + Quoted(target.name), target.pos);
    HandlerStep(target.pos, [&] { prop.setter(ref, site.owner, site.upper_name, assigned); });
    // The result is the value given to the setter, not what the getter would return afterwards.
    return assigned;
  }
  throw EfsRuntimeError(QStringLiteral("Cannot assign to ") + Quoted(target.name), target.pos);
}

// Runs as part of the current run when the script is already running, and as a run of its own
// otherwise. The two cases differ in who deals with errors and in who resets the run state.
void RunEventRoutine(TfsScript& script, TfsProgram& program, const TfsRoutineInfo& info, vcl::TComponent* sender) {
  std::vector<TfsValue> args;
  // The sender is passed only if the routine has a parameter for it; further parameters need
  // defaults or CallRoutine raises an error. A missing sender becomes an object with handle 0.
  if (!info.params.empty()) {
    args.push_back(sender != nullptr ? TfsObjectTable::Instance().ValueOf(sender, sender->ClassName())
                                     : TfsValue::MakeObject(0));
  }
  TfsScript::Impl& impl = script.Internals();
  const TfsSourcePos pos = info.routine != nullptr ? info.routine->pos : TfsSourcePos{};
  // Errors and termination pass through to the run in progress, and its running and terminate
  // flags are left alone, since they belong to that outer run.
  if (impl.running) {
    TfsInterpreter interpreter(script, &program);
    (void)interpreter.CallRoutine(info, args, pos);
    return;
  }
  // Ties the run state to a scope so that it is reset however the routine ends. The guard is
  // created before the try block, so the catch parts record the error first and EndRun is called
  // after that.
  struct Running {
    TfsScript::Impl& impl;
    explicit Running(TfsScript::Impl& i) : impl(i) {
      impl.running = true;
      impl.terminate_requested = false;
    }
    ~Running() {
      impl.running = false;
      impl.terminate_requested = false;
      impl.EndRun();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running(impl);
  // No outer run exists to receive an error, so it is kept in the script. EfsRuntimeError is
  // caught separately because it also carries a source position.
  try {
    TfsInterpreter interpreter(script, &program);
    (void)interpreter.CallRoutine(info, args, pos);
  } catch (const EfsTerminated&) {
    // a normal stop
  } catch (const EfsRuntimeError& error) {
    script.SetError(error.Message(), error.Pos());
  } catch (const std::exception& error) {
    script.SetErrorMsg(ErrorText(error));
  }
}

}  // namespace tabulon::fs
