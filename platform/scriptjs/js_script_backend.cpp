// The "JScript" backend: a script's text checked and run on its own
// QJSEngine. Before a text or expression runs, each item it names (in any
// letter case) becomes a global under its declared name, plus an alias
// under the spelling the text uses; `import "unit";` lines are blanked and
// their units, asked of OnGetUnit once each, run before the main text.
#include "platform/scriptjs/js_script_backend.h"

#include <QJSValueIterator>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <utility>
#include <vector>

#include "platform/jsengine/js_engine.h"
#include "platform/script/fs_backend.h"
#include "platform/script/fs_errors.h"
#include "platform/scriptjs/js_script_hosts.h"

namespace tabulon::fs {
namespace {

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'$'; }
bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The last character before `at` that is not white space; null for none.
QChar LastCodeChar(const QString& text, qsizetype at) {
  while (at > 0 && text[at - 1].isSpace()) --at;
  return at > 0 ? text[at - 1] : QChar();
}

// Whether a '/' after `previous` (the last character of code before it,
// null at the start) opens a regular expression rather than dividing.
bool StartsRegExp(QChar previous) {
  return previous.isNull() || QStringView(u"(,=:[!&|?{};+-*%<>~^").contains(previous);
}

// The identifiers of a text, outside comments, string literals and regular
// expressions (a quote inside one must not hide the names after it).
QSet<QString> IdentifiersOf(const QString& text) {
  QSet<QString> names;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
      while (i < n && text[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == u'/' && StartsRegExp(LastCodeChar(text, i))) {
      bool in_class = false;
      for (++i; i < n && text[i] != u'\n'; ++i) {
        if (text[i] == u'\\') {
          ++i;
        } else if (text[i] == u'[') {
          in_class = true;
        } else if (text[i] == u']') {
          in_class = false;
        } else if (text[i] == u'/' && !in_class) {
          break;
        }
      }
      ++i;
      while (i < n && IsIdentPart(text[i])) ++i;  // the flags
    } else if (c == u'\'' || c == u'"') {
      // A quoted string ends at its line's end at the latest.
      ++i;
      while (i < n && text[i] != c && text[i] != u'\n') i += text[i] == u'\\' ? 2 : 1;
      ++i;
    } else if (c == u'`') {
      // A template's ${...} parts are code: their names count too.
      ++i;
      while (i < n && text[i] != u'`') {
        if (text[i] == u'\\') {
          i += 2;
        } else if (text[i] == u'$' && i + 1 < n && text[i + 1] == u'{') {
          const qsizetype start = i + 2;
          int depth = 1;
          for (i = start; i < n && depth > 0; ++i) {
            if (text[i] == u'{') ++depth;
            if (text[i] == u'}') --depth;
          }
          names.unite(IdentifiersOf(text.mid(start, i - start)));
        } else {
          ++i;
        }
      }
      ++i;
    } else if (IsIdentStart(c)) {
      const qsizetype start = i;
      while (i < n && IsIdentPart(text[i])) ++i;
      names.insert(text.mid(start, i - start));
    } else if (c.isDigit()) {
      while (i < n && IsIdentPart(text[i])) ++i;
    } else {
      ++i;
    }
  }
  return names;
}

struct TUnitText {
  QString name;  // "" for the main text
  QString text;
};

class TJScriptBackend final : public TfsScriptBackend {
 public:
  bool Compile(TfsScript& script) override {
    Attach(script);
    units_.clear();
    std::vector<TUnitText> units;
    QSet<QString> asked;
    TUnitText main{.name = QString(), .text = script.Lines().Text()};
    if (!ReadImports(script, main, units, asked)) return false;
    units.push_back(std::move(main));
    for (const TUnitText& unit : units) {
      js::TJsError error;
      if (!engine_->CheckSyntax(unit.text, &error)) {
        SetError(script, error, unit.name);
        return false;
      }
    }
    units_ = std::move(units);
    return true;
  }

  void Execute(TfsScript& script) override {
    Attach(script);
    terminated_ = false;
    for (size_t i = 0; i < units_.size(); ++i) {
      const TUnitText& unit = units_[i];
      if (i + 1 == units_.size() && !script.MainProg()) break;
      DefineGlobals(unit.text, {.refresh_values = true});
      js::TJsError error;
      if (!engine_->Evaluate(unit.text, unit.name, nullptr, &error)) {
        if (!terminated_) SetError(script, error, unit.name);
        return;
      }
    }
  }

  TfsValue Evaluate(TfsScript& script, const QString& expression, bool* failed) override {
    Attach(script);
    if (!engine_->IsRunning()) terminated_ = false;
    DefineGlobals(expression, {.refresh_values = false});
    QJSValue result;
    js::TJsError error;
    if (!engine_->Evaluate(expression, QString(), &result, &error)) {
      *failed = true;
      script.SetErrorPos(PosOf(error, QString()).Text());
      return TfsValue(error.message);
    }
    *failed = false;
    return bridge_->FromJs(result);
  }

  TfsValue CallFunction(TfsScript& script, const QString& name, const TfsValue& params) override {
    Attach(script);
    if (!engine_->IsRunning()) terminated_ = false;  // a stop ends with the run it stopped
    DefineGlobals(name, {.refresh_values = false});
    const QJSValue function = FindGlobal(name);
    if (!function.isCallable()) {
      script.SetErrorMsg(QStringLiteral("Undeclared identifier: '") + name + QLatin1Char('\''));
      return {};
    }
    QJSValueList args;
    if (params.IsArray()) {
      for (const TfsValue& value : params.Elements()) args.push_back(bridge_->ToJs(value));
    } else if (!params.IsEmpty()) {
      args.push_back(bridge_->ToJs(params));
    }
    QJSValue result;
    js::TJsError error;
    if (!engine_->Call(function, args, &result, &error)) {
      if (!terminated_) SetError(script, error, QString());
      return {};
    }
    return bridge_->FromJs(result);
  }

  void Terminate() override {
    terminated_ = true;
    if (engine_) engine_->Interrupt();
  }

  bool GetGlobal(const QString& name, TfsValue* value) override {
    if (!engine_) return false;
    const QJSValue found = FindGlobal(name);
    if (found.isUndefined() || found.isCallable()) return false;
    TfsValue converted = bridge_->FromJs(found);
    if (converted.IsEmpty()) return false;  // a class or function, not a value
    *value = std::move(converted);
    return true;
  }

  void SetGlobal(const QString& name, const TfsValue& value) override {
    if (!engine_) return;
    QString key = name;
    if (const TfsItem* item = bridge_->Script().Find(name)) key = item->Name();
    engine_->Global().setProperty(key, bridge_->ToJs(value));
  }

 private:
  struct TDefineOptions {
    bool refresh_values = false;  // variables take their item's value again
  };

  void Attach(TfsScript& script) {
    if (engine_ && &bridge_->Script() == &script) return;
    bridge_.reset();
    engine_ = std::make_unique<js::TJsEngine>();
    bridge_ = std::make_unique<jscript::TJsBridge>(*engine_, script);
    defined_.clear();
    aliased_.clear();
    make_alias_ = QJSValue();
  }

  // Every item `text` names becomes a global under its declared name, and
  // the text's own spelling an alias of it. Values are set the first time
  // (and again with refresh_values); the text's own globals are left alone.
  void DefineGlobals(const QString& text, TDefineOptions options) {
    TfsScript& script = bridge_->Script();
    QJSValue global = engine_->Global();
    for (const QString& spelling : IdentifiersOf(text)) {
      const TfsItem* item = script.Find(spelling);
      if (item == nullptr) continue;
      const QString& name = item->Name();
      const bool holds_value = item->Kind() == TfsItemKind::Variable || item->Kind() == TfsItemKind::Constant ||
                               item->Kind() == TfsItemKind::Object;
      const QString key = name.toUpper();
      if (!defined_.contains(key) || (options.refresh_values && holds_value)) {
        const QJSValue value = bridge_->ItemValue(*item);
        if (!value.isUndefined() || holds_value) global.setProperty(name, value);
        defined_.insert(key);
      }
      if (spelling != name && !aliased_.contains(spelling)) {
        aliased_.insert(spelling);
        if (make_alias_.isUndefined()) {
          make_alias_ = engine_->EvaluateInternal(
              QStringLiteral("(function (g, alias, name) { Object.defineProperty(g, alias, { configurable: true,"
                             " get() { return g[name]; }, set(v) { g[name] = v; } }); })"));
        }
        (void)make_alias_.call({global, QJSValue(spelling), QJSValue(name)});
      }
    }
  }

  // The global `name`: exactly so spelt, else in any letter case.
  QJSValue FindGlobal(const QString& name) {
    QJSValue global = engine_->Global();
    if (global.hasOwnProperty(name)) return global.property(name);
    QJSValueIterator it(global);
    while (it.hasNext()) {
      it.next();
      if (it.name().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    }
    return QJSValue(QJSValue::UndefinedValue);
  }

  // Blanks the `import "name";` lines of `unit` (lines keep their numbers)
  // and reads the units they name (and theirs) into `units`, each once,
  // before the unit that imports them.
  bool ReadImports(TfsScript& script, TUnitText& unit, std::vector<TUnitText>& units, QSet<QString>& asked) {
    static const QRegularExpression kImport(QStringLiteral(R"(^\s*import\s+(["'])([^"']+)\1\s*;?\s*$)"));
    QStringList lines = unit.text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QRegularExpressionMatch match = kImport.match(lines[i]);
      if (!match.hasMatch()) continue;
      lines[i].clear();
      const QString name = match.captured(2);
      if (asked.contains(name.toUpper())) continue;
      asked.insert(name.toUpper());
      TUnitText imported{.name = name, .text = QString()};
      const js::TJsError at{.name = QString(), .message = QString(), .line = static_cast<int>(i) + 1};
      try {
        if (!script.OnGetUnit) throw EfsValueError(QStringLiteral("Unit not found: '") + name + QLatin1Char('\''));
        script.OnGetUnit(script, name, imported.text);
      } catch (const std::exception& error) {
        js::TJsError failed = at;
        failed.message = ErrorText(error);
        SetError(script, failed, unit.name);
        return false;
      }
      if (!ReadImports(script, imported, units, asked)) return false;
      units.push_back(std::move(imported));
    }
    unit.text = lines.join(u'\n');
    return true;
  }

  // The engine gives no column: the place is "line:0".
  static TfsSourcePos PosOf(const js::TJsError& error, const QString& unit) {
    return TfsSourcePos{.line = error.line, .column = 0, .unit = unit};
  }

  static void SetError(TfsScript& script, const js::TJsError& error, const QString& unit) {
    script.SetError(error.message.isEmpty() ? error.name : error.message, PosOf(error, unit));
  }

  std::unique_ptr<js::TJsEngine> engine_;
  std::unique_ptr<jscript::TJsBridge> bridge_;
  std::vector<TUnitText> units_;
  QSet<QString> defined_;  // upper-case names of items made globals
  QSet<QString> aliased_;  // spellings made aliases
  QJSValue make_alias_;
  bool terminated_ = false;
};

}  // namespace

void RegisterJScriptBackend() {
  RegisterScriptBackend(QStringLiteral("JScript"), [] { return std::make_unique<TJScriptBackend>(); });
}

}  // namespace tabulon::fs
