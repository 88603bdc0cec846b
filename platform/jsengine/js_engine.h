// A small wrapper over QJSEngine for the program's JavaScript hosts: run a
// text and read its error (message, name, line), check a text's syntax
// without running it, interrupt a running text from a callback, and give
// the text objects whose members are C++ callbacks found in any letter case.
//
// Ownership and threads: a TJsEngine owns its QJSEngine and every host
// object handed to NewHostObject (kept until the engine is destroyed). Use
// it from the thread that made it (the GUI thread). QJSValues it returns
// stay valid while the engine lives.
#pragma once

#include <QByteArray>
#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace tabulon::js {

// An error of a text: the JS error's name ("SyntaxError", "ReferenceError",
// "Error"; empty for a thrown value that is no Error), its message (the
// thrown value's text for other values) and its line (1 first; 0 unknown).
struct TJsError {
  QString name;
  QString message;
  int line = 0;
};

// An error a host callback raises: the text sees a JS Error of `name`
// ("Error" when empty) with `message`, catchable by try/catch. Other
// std::exceptions raised by callbacks become an Error with what() (UTF-8).
class TJsHostError : public std::exception {
 public:
  explicit TJsHostError(QString message, QString name = {})
      : message_(std::move(message)), name_(std::move(name)), utf8_(message_.toUtf8()) {}
  [[nodiscard]] const char* what() const noexcept override { return utf8_.constData(); }
  [[nodiscard]] const QString& Message() const { return message_; }
  [[nodiscard]] const QString& Name() const { return name_; }

 private:
  QString message_;
  QString name_;
  QByteArray utf8_;
};

// The C++ side of a host object. Member names arrive in upper case
// (however the text spells them).
class TJsHostObject {
 public:
  enum class TMember : uint8_t { None, Value, Method };
  virtual ~TJsHostObject() = default;
  // What the name is; None lets the text see the plain object's own member
  // (toString and the like) or undefined.
  [[nodiscard]] virtual TMember Member(const QString& upper_name) = 0;
  [[nodiscard]] virtual QJSValue Get(const QString& upper_name) = 0;
  virtual void Set(const QString& upper_name, const QJSValue& value) = 0;
  [[nodiscard]] virtual QJSValue Call(const QString& upper_name, const QJSValueList& args) = 0;
};

class TJsEngine {
 public:
  TJsEngine();
  ~TJsEngine();
  TJsEngine(const TJsEngine&) = delete;
  TJsEngine& operator=(const TJsEngine&) = delete;

  [[nodiscard]] QJSEngine& Engine() { return *engine_; }
  [[nodiscard]] QJSValue Global() { return engine_->globalObject(); }

  // Runs `text` as a script named `file_name`; false with *error set when it
  // fails (a syntax error, an uncaught exception, an interruption:
  // "Script interrupted"). An outermost run clears a pending interruption
  // first.
  [[nodiscard]] bool Evaluate(const QString& text, const QString& file_name, QJSValue* result, TJsError* error);
  // Calls a function value; false with *error set when it throws.
  [[nodiscard]] bool Call(const QJSValue& function, const QJSValueList& args, QJSValue* result, TJsError* error);
  // Checks that `text` parses (as a function body, so nothing runs); false
  // with the syntax error and its line.
  [[nodiscard]] bool CheckSyntax(const QString& text, TJsError* error);

  // Evaluates a helper of the host's own (a function maker): its frames
  // are not taken for the text's when an error's line is looked up.
  [[nodiscard]] QJSValue EvaluateInternal(const QString& text);

  // Stops the running text at its next loop pass or call (from a callback
  // of the same thread).
  void Interrupt();
  [[nodiscard]] bool IsRunning() const { return depth_ > 0; }

  // A JS object over `host`: reads, writes, `in` and method calls by the
  // upper-case name. The engine keeps `host` until it is destroyed.
  [[nodiscard]] QJSValue NewHostObject(std::shared_ptr<TJsHostObject> host);
  // The engine stops holding the JS object of `value` (made by
  // NewHostObject): it goes once the text drops it too. Its host stays, so
  // references the text still has keep reaching it.
  void ReleaseHostObject(const QJSValue& value);
  // The host behind a value NewHostObject made; null for other values.
  [[nodiscard]] TJsHostObject* HostOf(const QJSValue& value) const;

  struct Bridge;  // the QObject the host objects' proxies call

 private:
  [[nodiscard]] bool Finish(const QJSValue& value, bool threw, int stack_line, QJSValue* result, TJsError* error);

  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<QJSEngine> engine_;  // destroyed before the bridge
  QJSValue make_proxy_;
  QJSValue guarded_call_;
  QJSValue bridge_value_;
  int depth_ = 0;
};

}  // namespace tabulon::js
