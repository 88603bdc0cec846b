// TActiveScript over the JScript engine and a fake engine registered as
// "VBScript": which engine a file runs under, the file's text, engines not
// registered and files missing, script errors as texts or in the exception
// dialog, failures no error reached, variables shared with scripts across
// runs, the site's answers and the statistics box.
#include "scripting/activescript/active_script.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/activescript/com_classes.h"
#include "platform/activescript/ole_error.h"
#include "platform/activescript/script_error_object.h"
#include "platform/activescript/variant_convert.h"
#include "platform/activescript_js/jscript_engine.h"
#include "platform/com/com_object.h"
#include "platform/rtl/exceptions.h"
#include "scripting/activescript/active_script_engines.h"
#include "services/gui/except_form.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_form.h"
#include "services/gui/modal_responder.h"

namespace tabulon::scripting {
namespace {

constexpr CLSID kFakeVbClass = {0x0B5C0001, 0x1, 0x2, {1, 1, 1, 1, 1, 1, 1, 1}};

// What the fake engine saw and how its next parse ends.
struct FakeLog {
  int created = 0;
  int closed = 0;
  QStringList texts;
  HRESULT parse_result = S_OK;  // returned by ParseScriptText
  bool report = false;          // tell the site first (line 2, character 4)
};
// Global because the engines are made inside the class factory, where a test has no pointer to
// them. The fixture's host closes its last engine after the test body, which still counts here, so
// SetUp starts each test with a new log.
FakeLog fake_log;

// The fake "VBScript": records the text it is given.
class FakeVbEngine final : public TComObject<FakeVbEngine, ComInterface<IActiveScript, IID_IActiveScript>,
                                             ComInterface<IActiveScriptParse, IID_IActiveScriptParse>,
                                             ComInterface<IActiveScriptStats, IID_IActiveScriptStats>> {
 public:
  FakeVbEngine() { ++fake_log.created; }
  // The site has to be set before a parse with `report` on, since ParseScriptText calls it without
  // a check. Close lets it go again.
  HRESULT SetScriptSite(IActiveScriptSite* site) override {
    site_ = ComPtr<IActiveScriptSite>(site);
    return S_OK;
  }
  HRESULT GetScriptSite(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT SetScriptState(SCRIPTSTATE) override { return S_OK; }
  HRESULT GetScriptState(SCRIPTSTATE*) override { return E_NOTIMPL; }
  HRESULT Close() override {
    ++fake_log.closed;
    site_.Reset();
    return S_OK;
  }
  HRESULT AddNamedItem(LPCOLESTR, DWORD) override { return S_OK; }
  HRESULT InitNew() override { return S_OK; }
  // Runs nothing: it records the text, reports an error to the site if asked, and only then
  // returns the chosen result. The report comes first so that the host has already heard of the
  // error when it sees SCRIPT_E_REPORTED.
  HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR, IUnknown*, LPCOLESTR, DWORD, ULONG, DWORD, VARIANT*,
                          EXCEPINFO*) override {
    fake_log.texts << QString::fromUtf16(code);
    if (fake_log.report) {
      const ComPtr<IActiveScriptError> error =
          com::MakeScriptErrorObject({QStringLiteral("Ошибка выполнения Microsoft VBScript"),
                                      QStringLiteral("Требуется объект"), 0, 2, 4, QString(), 0});
      site_->OnScriptError(error.Get());
    }
    return fake_log.parse_result;
  }
  HRESULT GetStat(DWORD id, ULONG* high, ULONG* low) override {
    // Statistic n reads as n * 2^32 + n, so both halves are seen.
    *high = id;
    *low = id;
    return S_OK;
  }
  HRESULT ResetStats() override { return S_OK; }

 private:
  ComPtr<IActiveScriptSite> site_;
};

// Each request to the factory makes a new engine, which is why `created` counts the runs. The cast
// picks one of the several interface bases to query through. The local pointer drops its reference
// on return, leaving the caller with the one that QueryInterface added.
void RegisterFakeVbScript() {
  com::RegisterComClass(QStringLiteral("VBScript"), kFakeVbClass, com::MakeClassFactory([](REFIID riid, void** out) {
                          const ComPtr<FakeVbEngine> engine = MakeObject<FakeVbEngine>();
                          return static_cast<IActiveScript*>(engine.Get())->QueryInterface(riid, out);
                        }));
}

class ActiveScriptTest : public ::testing::Test {
 protected:
  // The engines are looked up by InitActiveScriptEngines after both are registered. Registering
  // again for each test also restores the fake after the test that unregisters it.
  void SetUp() override {
    com::RegisterJScriptEngine();
    RegisterFakeVbScript();
    InitActiveScriptEngines();
    fake_log = FakeLog{};
  }

  // Writes `text` into `name` in the temporary folder (UTF-8 with a
  // byte-order mark); its path.
  QString Write(const QString& name, const QString& text) {
    // A file already there under the same name is overwritten. It is opened without text mode, so
    // line ends are written just as given, and it is closed when `file` goes out of scope, before
    // the caller uses the path.
    const QString path = dir_.filePath(name);
    QFile file(path);
    // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    return path;
  }

  QTemporaryDir dir_;
  TActiveScript host_{nullptr};
};

TEST_F(ActiveScriptTest, TheExtensionPicksTheEngine) {
  struct Case {
    QString name;
    bool vbscript;
  };
  // Letter case in the extension does not matter, a name without an extension goes to VBScript,
  // and an extension other than .vbs, such as .txt, goes to JScript.
  const Case cases[] = {
      {QStringLiteral("test.vbs"), true}, {QStringLiteral("TEST.VBS"), true},  {QStringLiteral("test"), true},
      {QStringLiteral("test.js"), false}, {QStringLiteral("test.txt"), false},
  };
  for (const Case& c : cases) {
    fake_log = FakeLog{};
    // A new host for each case, since error texts outlast a successful run and would carry over
    // from a JScript case.
    TActiveScript host(nullptr);
    // The same text tells the engines apart: the fake only records it and leaves no error, while
    // JScript runs it and throws.
    host.ExecScript(Write(c.name, QStringLiteral("throw new Error('jscript');")));
    EXPECT_EQ(fake_log.texts.size(), c.vbscript ? 1 : 0) << qPrintable(c.name);
    EXPECT_EQ(host.ErrorMsg(), c.vbscript ? QString() : QStringLiteral("Source: Error. Description: jscript."))
        << qPrintable(c.name);
  }
}

TEST_F(ActiveScriptTest, TheFilesLinesReachTheEngineJoinedWithCrLf) {
  host_.ExecScript(Write(QStringLiteral("lines.vbs"), QStringLiteral("строка 1\nстрока 2\r\nстрока 3\n")));
  ASSERT_EQ(fake_log.texts.size(), 1);
  // The input mixes \n and \r\n and ends with a line end. The engine gets \r\n between lines,
  // nothing after the last one, and no byte-order mark.
  EXPECT_EQ(fake_log.texts[0], QStringLiteral("строка 1\r\nстрока 2\r\nстрока 3"));
}

TEST_F(ActiveScriptTest, AnEngineNotRegisteredOrAFileMissingRaises) {
  com::UnregisterComClass(QStringLiteral("VBScript"));
  // Run again so that the host's choice of engines takes in the class just removed.
  InitActiveScriptEngines();
  const QString path = Write(QStringLiteral("x.vbs"), QStringLiteral("x"));
  try {
    host_.ExecScript(path);
    ADD_FAILURE() << "no error raised";
  } catch (const vcl::EOleSysError& error) {
    EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
  }
  // A .js name, because JScript is still registered: the missing file is then the only thing that
  // can fail.
  EXPECT_THROW(host_.ExecScript(dir_.filePath(QStringLiteral("missing.js"))), vcl::EFileError);
}

TEST_F(ActiveScriptTest, AFailedParseTheSiteNeverHeardOfRaisesAReportedOneDoesNot) {
  const QString path = Write(QStringLiteral("f.vbs"), QStringLiteral("x"));
  // `report` stays off, so the site hears nothing and the result code is the only sign of failure.
  // The host has to raise it, or the error would be lost.
  fake_log.parse_result = E_FAIL;
  try {
    host_.ExecScript(path);
    ADD_FAILURE() << "no error raised";
  } catch (const vcl::EOleSysError& error) {
    EXPECT_EQ(error.ErrorCode(), E_FAIL);
  }

  // Reported: the texts tell, the position's character as the engine gave it.
  fake_log.parse_result = SCRIPT_E_REPORTED;
  fake_log.report = true;
  host_.ExecScript(path);
  EXPECT_EQ(host_.ErrorMsg(),
            QStringLiteral("Source: Ошибка выполнения Microsoft VBScript. Description: Требуется объект."));
  EXPECT_EQ(host_.ErrorPos(), QStringLiteral("Line: 3 Pos: 4"));
}

TEST_F(ActiveScriptTest, AScriptErrorBecomesTheTextsAndStaysUntilReplaced) {
  const QString failing =
      Write(QStringLiteral("e.js"), QStringLiteral("var a = 1;\r\nvar b = 2;\r\nnoSuchThing(a, b);\r\n"));
  host_.ExecScript(failing);
  EXPECT_EQ(host_.ErrorMsg(), QStringLiteral("Source: ReferenceError. Description: noSuchThing is not defined."));
  EXPECT_EQ(host_.ErrorPos(), QStringLiteral("Line: 3 Pos: 0"));

  host_.ExecScript(Write(QStringLiteral("ok.js"), QStringLiteral("var fine = 1;")));
  // The run before this succeeded, yet the old position is still there: success does not clear the
  // texts, only the next error replaces them. ErrorMsg being filled is therefore no sign that the
  // last run failed.
  EXPECT_EQ(host_.ErrorPos(), QStringLiteral("Line: 3 Pos: 0"));

  host_.ExecScript(Write(QStringLiteral("syntax.js"), QStringLiteral("var = ;")));
  // Only the start is compared, as the rest is the JScript engine's own wording.
  EXPECT_TRUE(host_.ErrorMsg().startsWith(QStringLiteral("Source: SyntaxError. Description: ")));
  EXPECT_EQ(host_.ErrorPos(), QStringLiteral("Line: 1 Pos: 0"));

  const TActiveScript fresh(nullptr);
  EXPECT_TRUE(fresh.ErrorMsg().isEmpty());
  EXPECT_TRUE(fresh.ErrorPos().isEmpty());
  EXPECT_FALSE(fresh.UseGlobalException());
}

TEST_F(ActiveScriptTest, ScriptsShareTheVariablesAcrossRunsButNotTheirEngines) {
  // The names `a` and `A` differ only in letter case, to show which value a script then gets.
  host_.SetVariable(QStringLiteral("z"), QStringLiteral("зет"));
  host_.SetVariable(QStringLiteral("a"), 1);
  host_.SetVariable(QStringLiteral("A"), 2);
  host_.ExecScript(Write(QStringLiteral("set.js"), QStringLiteral("var kept = 1; MORVEX_VARS.SetVar('fromJs', 5.5);")));
  EXPECT_TRUE(host_.ErrorMsg().isEmpty()) << qPrintable(host_.ErrorMsg());

  host_.ExecScript(
      Write(QStringLiteral("get.js"), QStringLiteral("var v = MORVEX_VARS;\n"
                                                     "throw new Error([v.GetVar('z'), v.getvar('x'), v.GETVAR('a'),\n"
                                                     "  v.gEtVaR('FROMJS'), typeof kept].join('|'));")));
  // In order: `z` as set by the host; nothing for the unknown `x`; 1 for `a`, so setting `A` to 2
  // did not change it; 5.5 from the first script, found despite the other letter case; and
  // `undefined` for `kept`, a global that went with the first engine. The method name is accepted
  // in any letter case too.
  EXPECT_EQ(host_.ErrorMsg(), QStringLiteral("Source: Error. Description: зет||1|5.5|undefined."));
}

TEST_F(ActiveScriptTest, EachRunStartsANewEngineAndClosesThePrevious) {
  const QString path = Write(QStringLiteral("n.vbs"), QStringLiteral("x"));
  host_.ExecScript(path);
  host_.ExecScript(path);
  EXPECT_EQ(fake_log.created, 2);
  // Starting the second run closed the first engine; the second stays open as long as `host_`
  // keeps it.
  EXPECT_EQ(fake_log.closed, 1);
  {
    TActiveScript other(nullptr);
    other.ExecScript(path);
  }
  // Three engines exist by now. Closed are the first one of `host_` and the one of `other`; the
  // second one of `host_` is still open.
  EXPECT_EQ(fake_log.closed, 2) << "destruction closes the engine";
}

TEST_F(ActiveScriptTest, WithUseGlobalExceptionTheErrorIsShownInTheDialog) {
  host_.SetUseGlobalException(true);
  QString title;
  QString description;
  {
    // Answers the dialog in place of a user, so that ExecScript does not wait. It acts only within
    // this block, and a failed assertion in it leaves just the lambda, in which case the empty
    // title fails the check below.
    const services::ScopedModalFormResponder responder([&](vcl::TForm& form) {
      auto* except = dynamic_cast<services::TExceptForm*>(&form);
      ASSERT_NE(except, nullptr);
      EXPECT_EQ(except->Owner(), nullptr);
      title = except->windowTitle();
      description = except->Description();
    });
    host_.ExecScript(Write(QStringLiteral("g.js"), QStringLiteral("\n\nthrow new TypeError('плохо');")));
  }
  EXPECT_EQ(title, QStringLiteral("Ошибка в скрипте!"));
  // Just the error's description, without the "Source: ... Description: ..." frame that ErrorMsg
  // has.
  EXPECT_EQ(description, QStringLiteral("плохо"));
  // The dialog takes the place of the texts: an error shown there is not stored as well.
  EXPECT_TRUE(host_.ErrorMsg().isEmpty());
  EXPECT_TRUE(host_.ErrorPos().isEmpty());
}

TEST_F(ActiveScriptTest, TheStatisticsBox) {
  int shown = 0;
  QString caption;
  QString text;
  // Stays in force to the end of the test, and each box overwrites `text`, so the last check sees
  // the box of the JScript run.
  const services::ScopedModalResponder responder([&](QDialog& dialog) {
    ++shown;
    caption = dialog.windowTitle();
    auto* box = dynamic_cast<services::TMessageForm*>(&dialog);
    ASSERT_NE(box, nullptr);
    text = box->Labmess()->text();
  });
  // Nothing has been run yet, so the host has no engine to ask.
  host_.ShowStatistics();
  EXPECT_EQ(shown, 0) << "no engine, no box";

  host_.ExecScript(Write(QStringLiteral("s.vbs"), QStringLiteral("x")));
  host_.ShowStatistics();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(caption, QStringLiteral("Статистика"));
  // The halves are joined as high * 4294967296 + low. The fake gives both as the statistic's id,
  // so id 1 reads as 4294967297 and id 4 as 4 * 4294967296 + 4 = 17179869188. Swapped halves would
  // go unnoticed, a dropped one would not.
  EXPECT_EQ(text, QStringLiteral("SCRIPTSTAT_STATEMENT_COUNT = 4294967297\r\n"
                                 "SCRIPTSTAT_INSTRUCTION_COUNT = 8589934594\r\n"
                                 "SCRIPTSTAT_INTSTRUCTION_TIME = 12884901891\r\n"
                                 "SCRIPTSTAT_TOTAL_TIME = 17179869188"));

  host_.ExecScript(Write(QStringLiteral("s.js"), QStringLiteral("var x = 1;")));
  host_.ShowStatistics();
  // JScript gives 0 for both counts, while the times differ from run to run, so only their being
  // digits is checked.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^SCRIPTSTAT_STATEMENT_COUNT = 0\r\nSCRIPTSTAT_INSTRUCTION_COUNT = 0\r\n"
                                        "SCRIPTSTAT_INTSTRUCTION_TIME = \\d+\r\nSCRIPTSTAT_TOTAL_TIME = \\d+$"))
          .match(text)
          .hasMatch())
      << qPrintable(text);
}

TEST_F(ActiveScriptTest, TheSitesAnswers) {
  IActiveScriptSite& site = host_;
  EXPECT_EQ(host_.ClassName(), QStringLiteral("TActiveScript"));
  LCID lcid = 0;
  EXPECT_EQ(site.GetLCID(&lcid), S_OK);
  EXPECT_EQ(lcid, LOCALE_SYSTEM_DEFAULT);

  ComPtr<IUnknown> item;
  // A marker that is not null and is never followed; it shows that GetItemInfo itself sets the
  // pointer to null.
  ITypeInfo* type_info = reinterpret_cast<ITypeInfo*>(1);
  // The name is not one the host has defined, yet an item is given. Asking for type information as
  // well does not make the call fail.
  EXPECT_EQ(site.GetItemInfo(u"ANY_NAME", SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, item.Put(), &type_info), S_OK);
  EXPECT_TRUE(item);
  EXPECT_EQ(type_info, nullptr);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(item.As(IID_IDispatch, &dispatch), S_OK);

  BSTR version = SysAllocString(u"x");
  // The call sets `version` to null without freeing the string, so this second pointer is kept to
  // free it afterwards.
  BSTR given = version;
  EXPECT_EQ(site.GetDocVersionString(&version), E_NOTIMPL);
  EXPECT_EQ(version, nullptr);
  SysFreeString(given);

  ComPtr<IActiveScriptSiteWindow> window;
  ASSERT_EQ(ComPtr<IActiveScriptSite>(&site).As(IID_IActiveScriptSiteWindow, &window), S_OK);
  // Starts at a value other than 0, so that the 0 found afterwards must have been written by
  // GetWindow.
  NATIVE_HWND handle = 7;
  EXPECT_EQ(window->GetWindow(&handle), S_OK);
  EXPECT_EQ(handle, 0u) << "no main form";
  EXPECT_EQ(window->EnableModeless(1), S_OK);
}

}  // namespace
}  // namespace tabulon::scripting
