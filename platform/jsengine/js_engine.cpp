// The QJSEngine wrapper: running and checking texts with their errors,
// interruption, and host objects as Proxies whose traps call the bridge
// (a QObject the engine sees) by upper-case member name.
#include "platform/jsengine/js_engine.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace tabulon::js {
namespace {

const QString kHostKey = QStringLiteral("\u0001host");

// The proxy maker: member kinds 1 (value) and 2 (method) come from the
// bridge; a method's function is made once per object and name.
// A callback's failure comes back as the `failed` marker (or -1 from
// member) and is thrown here: an error raised inside a trap's C++ call
// would not unwind the trap.
// Arguments cross as variants (QJSValue parameters are slow to pass), so a
// host object among them crosses as { "\u0001host": id }. Methods take up
// to six arguments, passed one by one (a rest array would be garbage each
// call); trailing undefined ones count as not given, as for JS defaults.
// The bridge's methods are bound once: reading a method of a QObject makes
// a new function object each time.
const char kMakeProxy[] = R"JS((function (bridge, failed) {
  const member = bridge.member.bind(bridge), get = bridge.get.bind(bridge), set = bridge.set.bind(bridge);
  const call = bridge.call.bind(bridge), takeError = bridge.takeError.bind(bridge);
  const plain = function (x) {
    if (typeof x === 'object' && x !== null) {
      const h = x['\u0001host'];
      if (typeof h === 'number') return { '\u0001host': h };
    }
    return x;
  };
  return function (id) {
  const methods = Object.create(null);
  return new Proxy({}, {
    get(t, k) {
      if (typeof k !== 'string') return Reflect.get(t, k);
      if (k === '\u0001host') return id;
      const f = methods[k];
      if (f !== undefined) return f;
      const u = k.toUpperCase();
      const m = member(id, u);
      if (m < 0) throw takeError();
      if (m === 2) {
        const fn = function (a, b, c, d, e, f, g) {
          if (g !== undefined) throw new TypeError("Too many actual parameters: '" + k + "'");
          const r = call(id, u, plain(a), plain(b), plain(c), plain(d), plain(e), plain(f));
          if (r === failed) throw takeError();
          return r;
        };
        methods[k] = fn;
        return fn;
      }
      if (m === 1) {
        const r = get(id, u);
        if (r === failed) throw takeError();
        return r;
      }
      return Reflect.get(t, k);
    },
    set(t, k, v) {
      if (typeof k !== 'string') return false;
      if (!set(id, k.toUpperCase(), plain(v))) throw takeError();
      return true;
    },
    has(t, k) {
      if (typeof k !== 'string') return false;
      const m = member(id, k.toUpperCase());
      if (m < 0) throw takeError();
      return m !== 0;
    },
  });
  };
}))JS";

// Calls a function and reports whether it threw (QJSValue::call alone does
// not tell a thrown string from a returned one).
const char kGuardedCall[] = R"JS((function (f, args) {
  try { return [true, f.apply(null, args)]; } catch (e) { return [false, e]; }
}))JS";

// The wrapper's own scripts, so their frames are not taken for the text's.
const QString kInternalFile = QStringLiteral("tabulon-js-host");

// The line of the innermost frame of the text in a stack trace (entries
// "function:line:column:file"); 0 when none.
int LineOfStack(const QStringList& stack) {
  for (const QString& frame : stack) {
    if (frame.contains(kInternalFile)) continue;
    const QStringList parts = frame.split(u':');
    return parts.size() > 1 ? parts[1].toInt() : 0;
  }
  return 0;
}

// The error a thrown value describes; `stack_line` (the text's own frame)
// wins over the line the error object holds (a host callback's frame).
TJsError ErrorOf(const QJSValue& value, int stack_line) {
  TJsError error;
  if (value.isError()) {
    error.name = value.property(QStringLiteral("name")).toString();
    error.message = value.property(QStringLiteral("message")).toString();
    error.line = value.property(QStringLiteral("lineNumber")).toInt();
  } else {
    error.message = value.toString();
  }
  if (stack_line > 0) error.line = stack_line;
  return error;
}

}  // namespace

struct TJsEngine::Bridge : public QObject {
  Q_OBJECT

 public:
  QJSEngine* engine = nullptr;
  std::vector<std::shared_ptr<TJsHostObject>> hosts;
  std::vector<QJSValue> proxies;  // the JS object of each host, by id - 1
  QJSValue failed;                // the marker a failed get or call returns
  QJSValue error;                 // the failure's Error object, until taken

  [[nodiscard]] TJsHostObject* Host(int id) const {
    return id > 0 && static_cast<size_t>(id) <= hosts.size() ? hosts[static_cast<size_t>(id) - 1].get() : nullptr;
  }

  Q_INVOKABLE int member(int id, const QString& name) {
    return Guarded(-1, [&] { return static_cast<int>(HostOrThrow(id).Member(name)); });
  }
  Q_INVOKABLE QJSValue get(int id, const QString& name) {
    return Guarded(failed, [&] { return HostOrThrow(id).Get(name); });
  }
  Q_INVOKABLE bool set(int id, const QString& name, const QVariant& value) {
    return Guarded(false, [&] {
      HostOrThrow(id).Set(name, FromVariant(value));
      return true;
    });
  }
  Q_INVOKABLE QJSValue takeError() {
    QJSValue taken = error;
    error = QJSValue();
    return taken;
  }
  Q_INVOKABLE QJSValue call(int id, const QString& name, const QVariant& a, const QVariant& b, const QVariant& c,
                            const QVariant& d, const QVariant& e, const QVariant& f) {
    return Guarded(failed, [&] {
      const QVariant* given[] = {&a, &b, &c, &d, &e, &f};
      qsizetype count = 6;
      while (count > 0 && !given[count - 1]->isValid()) --count;
      QJSValueList list;
      list.reserve(count);
      for (qsizetype i = 0; i < count; ++i) list.push_back(FromVariant(*given[i]));
      return HostOrThrow(id).Call(name, list);
    });
  }

  // A variant argument as a JS value: the marker of a host object becomes
  // the object again.
  QJSValue FromVariant(const QVariant& value) const {
    if (value.typeId() == QMetaType::QVariantMap) {
      const QVariantMap map = value.toMap();
      if (map.size() == 1) {
        const auto it = map.constFind(kHostKey);
        if (it != map.constEnd()) {
          const int id = it->toInt();
          if (id > 0 && static_cast<size_t>(id) <= proxies.size() &&
              !proxies[static_cast<size_t>(id) - 1].isUndefined()) {
            return proxies[static_cast<size_t>(id) - 1];
          }
        }
      }
    }
    switch (value.typeId()) {  // plain values need no engine (cheaper)
      case QMetaType::QString: return QJSValue(value.toString());
      case QMetaType::Double:
      case QMetaType::Int: return QJSValue(value.toDouble());
      case QMetaType::Bool: return QJSValue(value.toBool());
      case QMetaType::UnknownType: return QJSValue(QJSValue::UndefinedValue);
      case QMetaType::Nullptr: return QJSValue(QJSValue::NullValue);
      default: return engine->toScriptValue(value);
    }
  }

 private:
  TJsHostObject& HostOrThrow(int id) const {
    TJsHostObject* host = Host(id);
    if (host == nullptr) throw TJsHostError(QStringLiteral("Unknown host object"));
    return *host;
  }
  // Runs a callback; its exception becomes a JS error of the running text.
  template <class R, class F>
  R Guarded(R fallback, F&& body) {
    try {
      return body();
    } catch (const TJsHostError& error) {
      Throw(error.Message(), error.Name());
    } catch (const std::exception& error) {
      Throw(QString::fromUtf8(error.what()), QString());
    }
    return fallback;
  }
  void Throw(const QString& message, const QString& name) {
    error = engine->newErrorObject(QJSValue::GenericError, message);
    if (!name.isEmpty()) error.setProperty(QStringLiteral("name"), name);
  }
};

TJsEngine::TJsEngine() : bridge_(std::make_unique<Bridge>()), engine_(std::make_unique<QJSEngine>()) {
  bridge_->engine = engine_.get();
  const QJSValue maker = engine_->evaluate(QString::fromLatin1(kMakeProxy), kInternalFile);
  guarded_call_ = engine_->evaluate(QString::fromLatin1(kGuardedCall), kInternalFile);
  QJSEngine::setObjectOwnership(bridge_.get(), QJSEngine::CppOwnership);  // the wrapper deletes it
  bridge_value_ = engine_->newQObject(bridge_.get());
  bridge_->failed = engine_->newObject();
  make_proxy_ = maker.call({bridge_value_, bridge_->failed});
}

TJsEngine::~TJsEngine() = default;

bool TJsEngine::Finish(const QJSValue& value, bool threw, int stack_line, QJSValue* result, TJsError* error) {
  if (depth_ == 0 && engine_->isInterrupted()) {
    engine_->setInterrupted(false);
    if (error != nullptr)
      *error = TJsError{.name = QString(), .message = QStringLiteral("Script interrupted"), .line = 0};
    return false;
  }
  if (threw) {
    if (error != nullptr) *error = ErrorOf(value, stack_line);
    return false;
  }
  if (result != nullptr) *result = value;
  return true;
}

bool TJsEngine::Evaluate(const QString& text, const QString& file_name, QJSValue* result, TJsError* error) {
  if (depth_ == 0) engine_->setInterrupted(false);
  QStringList stack;
  ++depth_;
  const QJSValue value = engine_->evaluate(text, file_name, 1, &stack);
  --depth_;
  return Finish(value, !stack.isEmpty(), LineOfStack(stack), result, error);
}

bool TJsEngine::Call(const QJSValue& function, const QJSValueList& args, QJSValue* result, TJsError* error) {
  if (depth_ == 0) engine_->setInterrupted(false);
  QJSValue list = engine_->newArray(static_cast<uint>(args.size()));
  for (qsizetype i = 0; i < args.size(); ++i) list.setProperty(static_cast<quint32>(i), args[i]);
  ++depth_;
  const QJSValue outcome = guarded_call_.call({function, list});
  --depth_;
  if (engine_->hasError()) {  // thrown past the guard (an interruption)
    const QJSValue thrown = engine_->catchError();
    return Finish(thrown, true, 0, result, error);
  }
  const bool ok = outcome.property(0).toBool();
  return Finish(outcome.property(1), !ok, 0, result, error);
}

bool TJsEngine::CheckSyntax(const QString& text, TJsError* error) {
  // The Function constructor parses the text as a body on its own, so a
  // text cannot close it early and run; it gives no line, though.
  const QJSValue made = engine_->globalObject().property(QStringLiteral("Function")).callAsConstructor({text});
  if (engine_->hasError()) (void)engine_->catchError();
  if (!made.isError()) return true;
  // For the line, a throwaway engine parses the text as a script: what
  // fails as a function body fails as a script too, so nothing runs there.
  QJSEngine sandbox;
  QStringList stack;
  const QJSValue value = sandbox.evaluate(text, QString(), 1, &stack);
  TJsError found = ErrorOf(made, 0);
  if (value.isError() && value.property(QStringLiteral("name")).toString() == found.name) {
    found = ErrorOf(value, LineOfStack(stack));
  }
  if (error != nullptr) *error = found;
  return false;
}

QJSValue TJsEngine::EvaluateInternal(const QString& text) { return engine_->evaluate(text, kInternalFile); }

void TJsEngine::Interrupt() { engine_->setInterrupted(true); }

QJSValue TJsEngine::NewHostObject(std::shared_ptr<TJsHostObject> host) {
  bridge_->hosts.push_back(std::move(host));
  QJSValue proxy = make_proxy_.call({QJSValue(static_cast<int>(bridge_->hosts.size()))});
  bridge_->proxies.push_back(proxy);
  return proxy;
}

void TJsEngine::ReleaseHostObject(const QJSValue& value) {
  if (!value.isObject()) return;
  const int id = value.property(kHostKey).toInt();
  if (id > 0 && static_cast<size_t>(id) <= bridge_->proxies.size()) {
    bridge_->proxies[static_cast<size_t>(id) - 1] = QJSValue();
  }
}

TJsHostObject* TJsEngine::HostOf(const QJSValue& value) const {
  if (!value.isObject()) return nullptr;
  const QJSValue id = value.property(kHostKey);
  return id.isNumber() ? bridge_->Host(id.toInt()) : nullptr;
}

}  // namespace tabulon::js

#include "js_engine.moc"
