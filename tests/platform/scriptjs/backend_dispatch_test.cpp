// How a script hands its operations to a registered backend: made on the
// first Compile in its language and kept while the language stays, dropped
// when the language changes or the script is cleared; GetVariable asks it
// first, SetVariable reaches it.
#include <gtest/gtest.h>

#include <QMap>

#include "platform/script/fs_backend.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// A backend that records what reached it; "bad" in the text fails Compile.
struct Log {
  int made = 0;
  int destroyed = 0;
  int compiled = 0;
  int executed = 0;
  QMap<QString, TfsValue> globals;
};

class FakeBackend final : public TfsScriptBackend {
 public:
  explicit FakeBackend(Log& log) : log_(log) { ++log_.made; }
  ~FakeBackend() override { ++log_.destroyed; }
  bool Compile(TfsScript& script) override {
    ++log_.compiled;
    if (!script.Lines().Text().contains(QStringLiteral("bad"))) return true;
    script.SetErrorMsg(QStringLiteral("bad text"));
    script.SetErrorPos(QStringLiteral("1:0"));
    return false;
  }
  void Execute(TfsScript& script) override {
    ++log_.executed;
    EXPECT_TRUE(script.IsRunning());
  }
  TfsValue Evaluate(TfsScript&, const QString& expression, bool* failed) override {
    *failed = expression == QLatin1String("fail");
    return TfsValue(*failed ? QStringLiteral("no") : expression);
  }
  TfsValue CallFunction(TfsScript&, const QString& name, const TfsValue&) override { return TfsValue(name); }
  void Terminate() override {}
  bool GetGlobal(const QString& name, TfsValue* value) override {
    if (!log_.globals.contains(name)) return false;
    *value = log_.globals.value(name);
    return true;
  }
  void SetGlobal(const QString& name, const TfsValue& value) override { log_.globals.insert(name, value); }

 private:
  Log& log_;
};

TEST(ScriptBackendTest, MadeOnceKeptWhileTheLanguageStaysAndDroppedAfter) {
  Log log;
  RegisterScriptBackend(QStringLiteral("FakeScript"), [&log] { return std::make_unique<FakeBackend>(log); });
  {
    TfsScript script(nullptr);
    script.SetSyntaxType(QStringLiteral("fakescript"));
    script.Lines().SetText(QStringLiteral("one"));
    ASSERT_TRUE(script.Compile());
    script.Execute();  // the text did not change: no second compile
    script.Lines().SetText(QStringLiteral("two"));
    script.Execute();  // it did
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.compiled, 2);
    EXPECT_EQ(log.executed, 2);
    EXPECT_FALSE(script.IsRunning());

    script.SetVariable(QStringLiteral("X"), TfsValue(7));
    EXPECT_EQ(log.globals.value(QStringLiteral("X")).AsInteger(), 7);
    log.globals.insert(QStringLiteral("X"), TfsValue(8));  // the backend's end value wins
    EXPECT_EQ(script.GetVariable(QStringLiteral("X")).AsInteger(), 8);
    EXPECT_EQ(script.Evaluate(QStringLiteral("1+1")).AsString(), QStringLiteral("1+1"));
    EXPECT_FALSE(script.EvaluationFailed());
    (void)script.Evaluate(QStringLiteral("fail"));
    EXPECT_TRUE(script.EvaluationFailed());
    EXPECT_EQ(script.ErrorMsg(), QStringLiteral("no"));
    EXPECT_EQ(script.CallFunction(QStringLiteral("F"), TfsValue()).AsString(), QStringLiteral("F"));

    script.Lines().SetText(QStringLiteral("bad"));
    EXPECT_FALSE(script.Run());
    EXPECT_EQ(script.ErrorMsg(), QStringLiteral("bad text"));
    EXPECT_EQ(script.ErrorPos(), QStringLiteral("1:0"));

    // Another language drops it; coming back makes a new one.
    script.SetSyntaxType(QStringLiteral("PascalScript"));
    script.Lines().SetText(QStringLiteral("begin end."));
    ASSERT_TRUE(script.Compile());
    EXPECT_EQ(log.destroyed, 1);
    script.SetSyntaxType(QStringLiteral("FakeScript"));
    ASSERT_TRUE(script.Compile());
    EXPECT_EQ(log.made, 2);
    script.Clear();
    EXPECT_EQ(log.destroyed, 2);
    ASSERT_TRUE(script.Compile());
  }
  EXPECT_EQ(log.destroyed, log.made);  // the script's end drops it
  UnregisterScriptBackend(QStringLiteral("FAKESCRIPT"));
  TfsScript script(nullptr);
  script.SetSyntaxType(QStringLiteral("FakeScript"));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Unknown script language 'FakeScript'"));
}

}  // namespace
}  // namespace tabulon::fs
