// The QJSEngine wrapper: a text's errors with name and line, syntax checks
// that run nothing, interruption from a callback, and host objects whose
// members are found in any letter case.
#include "platform/jsengine/js_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tabulon::js {
namespace {

TEST(JsEngineTest, ErrorsCarryNameMessageAndLine) {
  struct Case {
    // Passed to the engine under the file name "a.js". The second and third rows put blank lines
    // or a good statement first, so the expected line must be counted from the start of the text.
    const char* text;
    const char* name;
    // nullptr skips the message check. Only the syntax error row uses it, so the parser's own
    // wording is left open while name and line stay fixed.
    const char* message;
    int line;
  };
  const Case cases[] = {
      {"var a = 1;\n\nnosuch();", "ReferenceError", "nosuch is not defined", 3},
      {"var a = 1;\nthrow 'plain text';", "", "plain text", 2},
      {"var a = 1;\n\n\nthrow new TypeError('typed');", "TypeError", "typed", 4},
      {"var a = 1;\n1 +\n)", "SyntaxError", nullptr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each row gets its own engine, so a global such as `a` from one text cannot reach the next.
    TJsEngine engine;
    TJsError error;
    QJSValue result;
    EXPECT_FALSE(engine.Evaluate(QString::fromUtf8(c.text), QStringLiteral("a.js"), &result, &error));
    // A thrown plain string has no name property: the row with 'plain text' expects an empty name
    // and the string itself as the message.
    EXPECT_EQ(error.name, QString::fromUtf8(c.name));
    if (c.message != nullptr) {
      EXPECT_EQ(error.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(error.line, c.line);
  }
  TJsEngine engine;
  QJSValue result;
  TJsError error;
  // The result is the value of the last expression, here 20 + 1 = 21. The next text then reads x
  // from the same engine and gets 20 * 2 = 40.
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("var x = 20;\nx + 1"), QString(), &result, &error));
  EXPECT_EQ(result.toInt(), 21);
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("x * 2"), QString(), &result, &error));  // globals stay
  EXPECT_EQ(result.toInt(), 40);
}

TEST(JsEngineTest, CheckSyntaxRunsNothingAndFindsTheLine) {
  TJsEngine engine;
  TJsError error;
  // This text would loop forever if it ran, so coming back from the call is already part of the
  // proof.
  EXPECT_TRUE(engine.CheckSyntax(QStringLiteral("ran = true;\nwhile (true) {}"), &error));
  // A text that tries to close the checking wrapper runs nothing either.
  EXPECT_FALSE(engine.CheckSyntax(QStringLiteral("}); ran = true; (function () {"), &error));
  EXPECT_EQ(error.name, QStringLiteral("SyntaxError"));
  EXPECT_EQ(error.line, 1);
  QJSValue ran;
  // typeof gives "undefined" for a name that was not declared instead of throwing, so Evaluate
  // succeeds. Had either checked text run, `ran` would be a global and this would read "boolean".
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("typeof ran"), QString(), &ran, &error));
  EXPECT_EQ(ran.toString(), QStringLiteral("undefined"));

  // The bracket left open is on the third line, and the error has to point there rather than at
  // the start or end of the text.
  EXPECT_FALSE(engine.CheckSyntax(QStringLiteral("var a = 1;\nvar b = 2;\nif (a {\n}"), &error));
  EXPECT_EQ(error.name, QStringLiteral("SyntaxError"));
  EXPECT_EQ(error.line, 3);
}

// A host object with one value "COUNT", one method "ADD" and an
// interrupting method "STOP"; it records the names it was asked for.
class Counter final : public TJsHostObject {
 public:
  explicit Counter(TJsEngine* engine) : engine_(engine) {}
  // The names are compared in upper case only. Texts can still write c.add or c.CoUnT because the
  // engine's wrapper hands the name over in upper case, so a new member here must be spelled in
  // capitals too.
  TMember Member(const QString& name) override {
    if (name == QLatin1String("COUNT")) return TMember::Value;
    if (name == QLatin1String("ADD") || name == QLatin1String("STOP") || name == QLatin1String("FAIL")) {
      return TMember::Method;
    }
    return TMember::None;
  }
  // The name can be ignored because COUNT is the one member reported as a Value.
  QJSValue Get(const QString&) override { return QJSValue(count); }
  void Set(const QString& name, const QJSValue& value) override {
    // Names that Member does not know still arrive here on assignment. The throw turns `c.other =
    // 1` into a script error instead of a silently added property.
    if (name != QLatin1String("COUNT")) throw TJsHostError(QStringLiteral("No property ") + name);
    count = value.toInt();
  }
  QJSValue Call(const QString& name, const QJSValueList& args) override {
    if (name == QLatin1String("STOP")) {
      // Called while the engine is still evaluating the text that invoked the method. The call
      // returns normally and the running text is then stopped.
      engine_->Interrupt();
      return {};
    }
    if (name == QLatin1String("FAIL")) throw TJsHostError(QStringLiteral("failed here"), QStringLiteral("HostError"));
    // Each argument goes through toInt, and the new total is returned. After add(2, 3) on a fresh
    // object the count is 5.
    for (const QJSValue& arg : args) count += arg.toInt();
    return QJSValue(count);
  }
  int count = 0;

 private:
  // Not owned. The engine must outlive every call of STOP, which holds in these tests because the
  // engine is declared first and used to the end.
  TJsEngine* engine_;
};

TEST(JsEngineTest, HostObjectsFindMembersInAnyCase) {
  TJsEngine engine;
  // The test keeps its own shared pointer so that it can compare the host's address and read count
  // directly, without going through a script.
  auto counter = std::make_shared<Counter>(&engine);
  QJSValue object = engine.NewHostObject(counter);
  engine.Global().setProperty(QStringLiteral("c"), object);
  EXPECT_EQ(engine.HostOf(object), counter.get());
  // An ordinary value has no host behind it, and asking for one gives nullptr rather than an
  // error.
  EXPECT_EQ(engine.HostOf(QJSValue(5)), nullptr);

  QJSValue result;
  TJsError error;
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("c.add(2, 3); c.ADD(4); c.Count = c.count + 10;"
                                             "['count' in c, 'nope' in c, c.nope === undefined, c.CoUnT]"),
                              QString(), &result, &error))
      << error.message.toStdString();
  // add(2, 3) gives 5, ADD(4) gives 9, and the assignment reads 9 and stores 9 + 10 = 19, so three
  // spellings reach the same member.
  EXPECT_EQ(counter->count, 19);
  EXPECT_TRUE(result.property(0).toBool());
  EXPECT_FALSE(result.property(1).toBool());
  EXPECT_TRUE(result.property(2).toBool());
  EXPECT_EQ(result.property(3).toInt(), 19);

  // A callback's error is a JS error the text can catch, with its name.
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("var m; try { c.fail(); } catch (e) { m = e.name + ': ' + e.message; } m"),
                              QString(), &result, &error));
  EXPECT_EQ(result.toString(), QStringLiteral("HostError: failed here"));
  EXPECT_FALSE(engine.Evaluate(QStringLiteral("\nc.other = 1;"), QString(), &result, &error));
  EXPECT_EQ(error.message, QStringLiteral("No property OTHER"));
  EXPECT_EQ(error.line, 2);
}

TEST(JsEngineTest, AReleasedHostObjectStillReachesItsHostFromTheText) {
  TJsEngine engine;
  auto counter = std::make_shared<Counter>(&engine);
  QJSValue object = engine.NewHostObject(counter);
  engine.Global().setProperty(QStringLiteral("c"), object);
  // After the release, the dropped C++ handle and the collection, the global `c` is the script's
  // remaining way to the object. The order matters: a handle still held during the collection
  // would keep the object alive by itself.
  engine.ReleaseHostObject(object);
  object = QJSValue();
  engine.Engine().collectGarbage();
  QJSValue result;
  TJsError error;
  // c.Add(2) makes the count 2. c.add(c) passes the host object itself as an argument, which
  // counts as 0 in toInt, so the total stays 2.
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("c.Add(2); c.add(c); c.count"), QString(), &result, &error))
      << error.message.toStdString();
  EXPECT_EQ(result.toInt(), 2);
  EXPECT_EQ(engine.HostOf(engine.Global().property(QStringLiteral("c"))), counter.get());
}

TEST(JsEngineTest, InterruptStopsAnEndlessLoopAndTheNextRunIsClean) {
  TJsEngine engine;
  // No shared pointer is kept by the test here, so the host has to be kept alive from the engine's
  // side.
  engine.Global().setProperty(QStringLiteral("c"), engine.NewHostObject(std::make_shared<Counter>(&engine)));
  QJSValue result;
  TJsError error;
  // The loop has no exit of its own; c.stop() is called once, when n reaches 1000.
  EXPECT_FALSE(engine.Evaluate(QStringLiteral("var n = 0; while (true) { if (++n == 1000) c.stop(); }"), QString(),
                               &result, &error));
  EXPECT_EQ(error.message, QStringLiteral("Script interrupted"));
  // No reset is called in between: the interruption must not carry over into the next Evaluate. n
  // may be above 1000, since the loop can go on a little before the stop takes effect.
  ASSERT_TRUE(engine.Evaluate(QStringLiteral("n"), QString(), &result, &error));
  EXPECT_GE(result.toInt(), 1000);

  // The Function constructor takes the parameter names first and the body last, so this builds
  // function(a) { if (a) throw 'no'; return 7; }.
  const QJSValue function =
      engine.Global()
          .property(QStringLiteral("Function"))
          .callAsConstructor({QStringLiteral("a"), QStringLiteral("if (a) throw 'no'; return 7;")});
  ASSERT_TRUE(engine.Call(function, {QJSValue(false)}, &result, &error));
  EXPECT_EQ(result.toInt(), 7);
  // Call reports a thrown value the same way as Evaluate: false, with the thrown string as the
  // message.
  EXPECT_FALSE(engine.Call(function, {QJSValue(true)}, &result, &error));
  EXPECT_EQ(error.message, QStringLiteral("no"));
}

}  // namespace
}  // namespace tabulon::js
