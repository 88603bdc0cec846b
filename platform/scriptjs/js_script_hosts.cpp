// Script values and items as JavaScript values: objects become Proxies over
// their handle whose members go through the declared class and its parents
// (methods to CallMethod handlers, properties to GetProp and SetProp,
// indexed and default properties), classes offer Create, declared functions
// are callable. Every call checks the handle as the tree runtime does.
#include "platform/scriptjs/js_script_hosts.h"

#include <QJSValueIterator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/script/fs_errors.h"
#include "platform/script/fs_objects.h"

namespace tabulon::fs::jscript {
namespace {

using TMember = js::TJsHostObject::TMember;

// Runs a step that may raise the engine's errors and hands them to the
// text as JS errors.
template <class F>
auto HostStep(F&& step) -> decltype(step()) {
  // Errors leave here in one form: one already raised as a TJsHostError keeps its message, while
  // another standard exception gets its text from ErrorText.
  try {
    return step();
  } catch (const js::TJsHostError&) {
    // This handler stands first so that a message already worded for the text is not passed
    // through ErrorText.
    throw;
  } catch (const std::exception& error) {
    throw js::TJsHostError(ErrorText(error));
  }
}

// Gives null for an empty name, an unknown name or an item of another kind. The parent walks below
// rely on this to stop at the end of the chain, and the kind test is what makes the static_cast
// valid.
const TfsClassVariable* ClassNamed(const TfsScript& script, const QString& name) {
  if (name.isEmpty()) return nullptr;
  const TfsItem* item = script.Find(name);
  return item != nullptr && item->Kind() == TfsItemKind::Class ? static_cast<const TfsClassVariable*>(item) : nullptr;
}

// The parameters of a handler call, by position; var parameters are not
// written back (JavaScript passes values).
class TArgs final : public TfsMethodHelper {
 public:
  TArgs(TfsScript& script, std::vector<TfsValue> params) : script_(script), params_(std::move(params)) {}
  [[nodiscard]] int ParamCount() const override { return static_cast<int>(params_.size()); }
  [[nodiscard]] const TfsValue& Params(int index) const override {
    // The sign is tested before the cast, since a negative int would turn into a huge size_t. A
    // handler asking for a parameter it did not declare gets an error instead of a read past the
    // vector.
    if (index < 0 || static_cast<size_t>(index) >= params_.size()) {
      throw EfsValueError(QStringLiteral("Parameter index out of range: ") + QString::number(index));
    }
    return params_[static_cast<size_t>(index)];
  }
  void SetParam(int, const TfsValue&) override {}
  [[nodiscard]] TfsScript& Script() const override { return script_; }

 private:
  TfsScript& script_;
  std::vector<TfsValue> params_;
};

// Calls a handler with the JS arguments: declared defaults filled, object
// parameters checked against their declared class.
QJSValue CallHandler(TJsBridge& bridge, const TfsCallMethodEvent& handler, const TfsDeclaration& decl,
                     const TfsObjectRef* instance, const TfsClassVariable* cls, const QString& upper_name,
                     const QJSValueList& args) {
  const size_t declared = decl.params.size();
  // The count is compared with the declaration before anything is converted, so a call with
  // surplus arguments fails without touching their values.
  if (static_cast<size_t>(args.size()) > declared) {
    throw js::TJsHostError(QStringLiteral("Too many actual parameters: '") + decl.name + QLatin1Char('\''));
  }
  std::vector<TfsValue> values;
  values.reserve(declared);
  for (const QJSValue& arg : args) values.push_back(bridge.FromJs(arg));
  // Continues where the passed arguments end. With three declared parameters and a default on the
  // last, two arguments leave i = 2 and the default is added; one argument leaves i = 1, which has
  // no default, and the call fails.
  for (size_t i = values.size(); i < declared; ++i) {
    if (!decl.params[i].defaultValue) {
      throw js::TJsHostError(QStringLiteral("Not enough actual parameters: '") + decl.name + QLatin1Char('\''));
    }
    values.push_back(*decl.params[i].defaultValue);
  }
  TfsClassTree& classes = TfsClassTree::Instance();
  for (size_t i = 0; i < declared; ++i) {
    const QString& type = decl.params[i].type;
    // Resolve is called for the error it raises on an unfit object; its result is dropped.
    // Filled-in defaults go through the same check, and types that are not known classes are
    // passed over.
    if (!type.isEmpty() && classes.IsKnown(type)) (void)TfsObjectTable::Instance().Resolve(values[i], type);
  }
  // Tested last, so that a wrong argument count or object is reported ahead of a missing handler.
  if (!handler) throw js::TJsHostError(QStringLiteral("No handler for '") + decl.name + QLatin1Char('\''));
  // The helper takes over the values and lives in this frame, so a handler must not keep a
  // reference to it, or to a parameter inside it, after it returns.
  TArgs helper(bridge.Script(), std::move(values));
  return bridge.ToJs(handler(instance, cls, upper_name, helper));
}

// An object of the program, held by its handle.
class TObjectHost final : public js::TJsHostObject {
 public:
  TObjectHost(TJsBridge& bridge, uint32_t handle) : bridge_(bridge), handle_(handle) {
    // An unknown handle leaves class_name_ empty; Lookup then expects "TObject", and IsMethodOf
    // answers false.
    if (const TfsObjectRef* ref = TfsObjectTable::Instance().Find(handle)) class_name_ = ref->class_name;
  }
  [[nodiscard]] uint32_t Handle() const { return handle_; }

  TMember Member(const QString& name) override {
    return HostStep([&] {
      if (TfsObjectTable::Instance().Find(handle_) == nullptr && IsMethodOf(class_name_, name)) {
        // A gone object's method: the call reports the object's error (an
        // error raised while a call looks its method up would be lost).
        return TMember::Method;
      }
      // Raises for a gone object, so reading a property of a freed object reports the error here,
      // before Get is reached.
      const Found found = Lookup(name);
      // Indexed properties are offered as methods because they need arguments: the text reads them
      // in call form, and Call passes the arguments on as indexes.
      if (found.method != nullptr || found.indexed != nullptr) return TMember::Method;
      if (found.property != nullptr || found.default_index) return TMember::Value;
      return TMember::None;
    });
  }
  QJSValue Get(const QString& name) override {
    return HostStep([&] {
      const Found found = Lookup(name);
      if (found.property != nullptr) {
        // A property without a getter reads as undefined rather than raising an error.
        if (!found.property->getter) return QJSValue();
        // The getter receives the class that declares the property, which may be a parent of the
        // object's own class.
        return bridge_.ToJs(found.property->getter(found.ref, found.owner, name));
      }
      // An index in brackets arrives as a name made of digits: for obj[3] the name is "3", and the
      // default property's handler is called with the number 3.
      if (found.default_index) {
        const auto* indexed = found.owner->DefaultProperty();
        return CallHandler(bridge_, indexed->handler, indexed->declaration, found.ref, found.owner,
                           indexed->declaration.name.toUpper(), {QJSValue(name.toInt())});
      }
      // A name that no class in the chain declares reads as undefined, as a missing property does
      // in JavaScript; Set and Call raise an error for it instead.
      return QJSValue();
    });
  }
  void Set(const QString& name, const QJSValue& value) override {
    HostStep([&] {
      const Found found = Lookup(name);
      if (found.property != nullptr) {
        // Checked before the value is converted, so assigning to a read-only property fails with
        // the name as it was declared.
        if (!found.property->setter) {
          throw js::TJsHostError(QStringLiteral("Property is read-only: '") + found.property->name + QLatin1Char('\''));
        }
        found.property->setter(found.ref, found.owner, name, bridge_.FromJs(value));
        return 0;
      }
      if (found.default_index && !found.owner->DefaultProperty()->options.read_only) {
        const auto* indexed = found.owner->DefaultProperty();
        (void)CallHandler(bridge_, indexed->handler, indexed->declaration, found.ref, found.owner,
                          indexed->declaration.name.toUpper(), {QJSValue(name.toInt()), value});
        return 0;
      }
      throw js::TJsHostError(QStringLiteral("Undeclared identifier: '") + found.class_name + QLatin1Char('.') + name +
                             QLatin1Char('\''));
    });
  }
  QJSValue Call(const QString& name, const QJSValueList& args) override {
    return HostStep([&] {
      const Found found = Lookup(name);
      // Lookup fills in at most one kind of member, so the order of these two tests does not
      // decide which one is called.
      if (found.method != nullptr) {
        return CallHandler(bridge_, found.method->handler, found.method->declaration, found.ref, found.owner, name,
                           args);
      }
      if (found.indexed != nullptr) {
        return CallHandler(bridge_, found.indexed->handler, found.indexed->declaration, found.ref, found.owner, name,
                           args);
      }
      throw js::TJsHostError(QStringLiteral("Undeclared identifier: '") + found.class_name + QLatin1Char('.') + name +
                             QLatin1Char('\''));
    });
  }

 private:
  // The result of one Lookup. At most one of method, property, indexed and default_index is set;
  // when none is, owner is null while ref and class_name still describe the object. The pointers
  // are for use within the current step and are not kept between calls.
  struct Found {
    const TfsObjectRef* ref = nullptr;
    QString class_name;
    const TfsClassVariable* owner = nullptr;
    const TfsClassVariable::TMethodInfo* method = nullptr;
    const TfsClassVariable::TPropertyInfo* property = nullptr;
    const TfsClassVariable::TIndexedPropertyInfo* indexed = nullptr;
    bool default_index = false;  // a number naming an item of the default property
  };

  // The live object (a freed or unknown handle raises the table's error)
  // and the member `name` of its class or the nearest parent declaring it.
  Found Lookup(const QString& name) const {
    Found found;
    const TfsScript& script = bridge_.Script();
    // A gone handle's error names the class the object crossed as.
    const QString expected = class_name_.isEmpty() ? QStringLiteral("TObject") : class_name_;
    // Resolved anew on each lookup, because the object may have been freed since the text got its
    // wrapper. Nil is refused, as there is no object to take a member from.
    found.ref = TfsObjectTable::Instance().Resolve(TfsValue::MakeObject(handle_), expected, {.allow_nil = false});
    found.class_name = found.ref->class_name;
    // An object whose own class is not declared to the script still offers the members of a base
    // class: one with a component is treated as a TComponent, another as a TObject.
    if (ClassNamed(script, found.class_name) == nullptr) {
      found.class_name = found.ref->component != nullptr ? QStringLiteral("TComponent") : QStringLiteral("TObject");
    }
    // Only the success flag matters here: "12" sets numeric and "Count" does not. Get and Set
    // convert the name again when they need the number.
    bool numeric = false;
    (void)name.toInt(&numeric);
    QString current = found.class_name;
    // The cap ends the walk even if the declared parents form a circle.
    for (int guard = 0; guard < 256; ++guard) {
      const TfsClassVariable* cls = ClassNamed(script, current);
      if (cls == nullptr) break;
      // Set before the member tests because handlers are given the declaring class, not the class
      // the walk began with.
      found.owner = cls;
      if (numeric) {
        // A number is matched against default properties alone; a class without one passes the
        // search on to its parent.
        if (cls->DefaultProperty() != nullptr) {
          found.default_index = true;
          return found;
        }
      } else if ((found.method = cls->FindMethod(name)) != nullptr ||
                 (found.property = cls->FindProperty(name)) != nullptr ||
                 (found.indexed = cls->FindIndexProperty(name)) != nullptr) {
        // The tests above stop at the first match, so within one class a method hides a property
        // of the same name, and a property hides an indexed one. A nearer class hides its parents
        // in the same way.
        return found;
      }
      current = cls->ParentName();
    }
    // Nothing matched, so the last class visited must not pass for the declaring one.
    found.owner = nullptr;
    return found;
  }

  // Whether the class the object was made as (or a parent) declares a
  // method or indexed property `name`.
  bool IsMethodOf(const QString& class_name, const QString& name) const {
    // Works from the recorded class name alone, so it can answer for an object that no longer
    // exists. An undeclared class gives false at once, without the fallback to TComponent or
    // TObject that Lookup has.
    QString current = class_name;
    for (int guard = 0; guard < 256; ++guard) {
      const TfsClassVariable* cls = ClassNamed(bridge_.Script(), current);
      if (cls == nullptr) return false;
      if (cls->FindMethod(name) != nullptr || cls->FindIndexProperty(name) != nullptr) return true;
      current = cls->ParentName();
    }
    return false;
  }

  // Held by reference, so the bridge must outlive this host.
  TJsBridge& bridge_;
  // A handle instead of a pointer: a freed object is noticed at the next lookup rather than
  // followed.
  uint32_t handle_;
  QString class_name_;  // the class it had when it crossed into the text
};

// A declared class: Create(...) calls its constructor, or the nearest
// parent's, with a null instance and the named class.
class TClassHost final : public js::TJsHostObject {
 public:
  TClassHost(TJsBridge& bridge, QString name) : bridge_(bridge), name_(std::move(name)) {}
  TMember Member(const QString& name) override {
    // Member names arrive in upper case, hence the comparison with "CREATE".
    return name == QLatin1String("CREATE") ? TMember::Method : TMember::None;
  }
  QJSValue Get(const QString&) override { return {}; }
  void Set(const QString& name, const QJSValue&) override {
    throw js::TJsHostError(QStringLiteral("Cannot assign to '") + name_ + QLatin1Char('.') + name + QLatin1Char('\''));
  }
  QJSValue Call(const QString& name, const QJSValueList& args) override {
    return HostStep([&] {
      const TfsScript& script = bridge_.Script();
      const TfsClassVariable* cls = ClassNamed(script, name_);
      // owner climbs while cls stays on the named class. If TChild has no constructor and its
      // parent TBase has one, TBase's handler runs but is told to make a TChild.
      for (const TfsClassVariable* owner = cls; owner != nullptr; owner = ClassNamed(script, owner->ParentName())) {
        if (const TfsClassVariable::TMethodInfo* ctor = owner->Constructor()) {
          return CallHandler(bridge_, ctor->handler, ctor->declaration, nullptr, cls, name, args);
        }
        // A class named as its own parent would otherwise keep the loop on the same class for
        // ever.
        if (owner->ParentName().compare(owner->Name(), Qt::CaseInsensitive) == 0) break;
      }
      throw js::TJsHostError(QStringLiteral("Undeclared identifier: '") + name_ + QLatin1Char('.') + name +
                             QLatin1Char('\''));
    });
  }

 private:
  TJsBridge& bridge_;
  QString name_;
};

// A declared function, called as "CALL" by the function the text sees.
class TFunctionHost final : public js::TJsHostObject {
 public:
  TFunctionHost(TJsBridge& bridge, QString name) : bridge_(bridge), name_(std::move(name)) {}
  TMember Member(const QString& name) override {
    return name == QLatin1String("CALL") ? TMember::Method : TMember::None;
  }
  QJSValue Get(const QString&) override { return {}; }
  void Set(const QString&, const QJSValue&) override {}
  QJSValue Call(const QString&, const QJSValueList& args) override {
    return HostStep([&] {
      // Looked up by name on each call, so the cached JavaScript function holds no pointer to a
      // declaration. If the function is no longer declared, the call raises an error.
      const TfsFunctionInfo* info = bridge_.Script().FindFunction(name_);
      if (info == nullptr) {
        throw js::TJsHostError(QStringLiteral("Undeclared identifier: '") + name_ + QLatin1Char('\''));
      }
      return CallHandler(bridge_, info->handler, info->declaration, nullptr, nullptr, name_.toUpper(), args);
    });
  }

 private:
  TJsBridge& bridge_;
  QString name_;
};

}  // namespace

QJSValue TJsBridge::ToJs(const TfsValue& value) {
  switch (value.Type()) {
    case TfsValueType::Empty: return QJSValue(QJSValue::UndefinedValue);
    case TfsValueType::Null: return QJSValue(QJSValue::NullValue);
    case TfsValueType::Boolean: return QJSValue(value.AsBoolean());
    // JavaScript numbers are doubles, so an integer beyond 2^53 may be rounded on the way out.
    case TfsValueType::Integer: return QJSValue(static_cast<double>(value.AsInteger()));
    case TfsValueType::Float: return QJSValue(value.AsFloat());
    case TfsValueType::String: return QJSValue(value.AsString());
    case TfsValueType::Object: {
      const uint32_t handle = value.AsHandle();
      // Handle 0 is nil and becomes null, so the text can compare it with null; no wrapper is made
      // for it.
      if (handle == 0) return QJSValue(QJSValue::NullValue);
      // The same handle gives the same wrapper, so two references to one object compare equal with
      // === in the text.
      auto it = objects_.constFind(handle);
      if (it != objects_.constEnd()) return *it;
      // Swept before the new wrapper goes in. The sweep changes the hash, so the iterator found
      // above must not be used after this point.
      if (objects_.size() >= sweep_at_) SweepGoneObjects();
      QJSValue wrapper = engine_.NewHostObject(std::make_shared<TObjectHost>(*this, handle));
      objects_.insert(handle, wrapper);
      return wrapper;
    }
    case TfsValueType::Array: {
      const std::vector<TfsValue>& elements = value.Elements();
      // Arrays are copied element by element, nested ones included; a change the text makes to its
      // copy does not reach the script's array.
      QJSValue array = engine_.Engine().newArray(static_cast<uint>(elements.size()));
      for (size_t i = 0; i < elements.size(); ++i) array.setProperty(static_cast<quint32>(i), ToJs(elements[i]));
      return array;
    }
  }
  return {};
}

void TJsBridge::SweepGoneObjects() {
  const TfsObjectTable& table = TfsObjectTable::Instance();
  for (auto it = objects_.begin(); it != objects_.end();) {
    if (table.Find(it.key()) != nullptr) {
      ++it;
      continue;
    }
    // Released before the erase, which would destroy the value that the iterator refers to.
    engine_.ReleaseHostObject(it.value());
    it = objects_.erase(it);
  }
  // With 300 wrappers left the next sweep starts at 600; with 100 left it starts at 256, the
  // smallest threshold.
  sweep_at_ = std::max<qsizetype>(256, objects_.size() * 2);  // amortised: a sweep per doubling
}

TfsValue TJsBridge::FromJs(const QJSValue& value) const {
  if (value.isUndefined()) return {};
  if (value.isNull()) return TfsValue::MakeNull();
  if (value.isBool()) return TfsValue(value.toBool());
  if (value.isNumber()) {
    const double number = value.toNumber();
    constexpr double kLimit = 9007199254740992.0;  // 2^53: every integer below is exact
    // Whole numbers become integers: 3.0 gives the integer 3, while 2.5 and 1e300 stay floats.
    // Infinities and NaN fail isfinite, which keeps them away from the integer cast.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) <= kLimit) {
      return TfsValue(static_cast<int64_t>(number));
    }
    return TfsValue(number);
  }
  if (value.isString()) return TfsValue(value.toString());
  // Wrappers are recognised before the array and function tests and before the final conversion to
  // text, so an object of the program comes back as its handle.
  if (js::TJsHostObject* host = engine_.HostOf(value)) {
    if (const auto* object = dynamic_cast<const TObjectHost*>(host)) return TfsValue::MakeObject(object->Handle());
    // A class wrapper has no script value and comes back as Empty.
    return {};
  }
  if (value.isArray()) {
    std::vector<TfsValue> elements;
    const int count = value.property(QStringLiteral("length")).toInt();
    // A hole in the array reads as undefined and so becomes an Empty element, which keeps the
    // later positions unchanged.
    for (int i = 0; i < count; ++i) elements.push_back(FromJs(value.property(static_cast<quint32>(i))));
    return TfsValue::MakeArray(std::move(elements));
  }
  if (value.isCallable()) return {};
  // What is left, such as a plain object, is handed over as the text JavaScript gives for it.
  return TfsValue(value.toString());
}

QJSValue TJsBridge::ItemValue(const TfsItem& item) {
  switch (item.Kind()) {
    case TfsItemKind::Variable:
    case TfsItemKind::Constant:
    // Converted on each request and not cached, so the text sees the item's present value.
    case TfsItemKind::Object: return ToJs(item.Value());
    case TfsItemKind::Class:
    case TfsItemKind::Function: {
      // The final letter keeps a class and a function of the same name apart: an item Beep is
      // stored as "BEEPC" or "BEEPF".
      const QString key = item.Name().toUpper() + (item.Kind() == TfsItemKind::Class ? u'C' : u'F');
      auto it = statics_.constFind(key);
      if (it != statics_.constEnd()) return *it;
      QJSValue made;
      if (item.Kind() == TfsItemKind::Class) {
        made = engine_.NewHostObject(std::make_shared<TClassHost>(*this, item.Name()));
      } else {
        // A host object offers members but is not itself a function. This closure holds the host h
        // and forwards its arguments to h.call, so the text can write a plain call such as
        // Beep(1).
        static const QString kCallable =
            QStringLiteral("(function (h) { return function (...a) { return h.call(...a); }; })");
        const QJSValue maker = engine_.EvaluateInternal(kCallable);
        made = maker.call({engine_.NewHostObject(std::make_shared<TFunctionHost>(*this, item.Name()))});
      }
      statics_.insert(key, made);
      return made;
    }
    case TfsItemKind::EnumType:
    // These kinds leave the switch and read as undefined.
    case TfsItemKind::ScriptRoutine: break;
  }
  return QJSValue(QJSValue::UndefinedValue);
}

}  // namespace tabulon::fs::jscript
