// The JScript engine through its interfaces, with a recording site and
// named item: member calls through IDispatch (flags, argument order,
// results, failures), errors handed to OnScriptError with their position
// and line, the statistics, and the engine's life cycle.
#include "platform/activescript_js/jscript_engine.h"

#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

#include "platform/activescript/active_script_interfaces.h"
#include "platform/activescript/com_classes.h"
#include "platform/activescript/script_error_object.h"
#include "platform/activescript/variant_convert.h"
#include "platform/com/com_ptr.h"

namespace tabulon::com {
namespace {

// Not freed by its count: the test owns it.
template <class Base>
struct Unowned : Base {
  // Reaching zero deletes nothing, since the objects are members of the fixture. The count is kept
  // so that TearDown can see whether the engine gave back its references.
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  ULONG count = 0;
};

// A named item with three members: ADD (id 5, a function of method and
// property get), PROC (id 6, a plain method: refuses flags 3) and FAIL
// (id 7, raises "отказ").
struct FakeItem final : Unowned<IDispatch> {
  struct Call {
    DISPID id;
    WORD flags;
    QList<QVariant> args;  // as they arrive, the last written first
  };
  std::vector<Call> calls;
  // The names in the form in which the engine asks for them, once for each lookup, which shows
  // both the change to capitals and the reuse of ids.
  QStringList asked;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT* count_out) override {
    *count_out = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    const QString name = QString::fromUtf16(names[0]);
    asked << name;
    // The comparison is exact, so a script's "proc" is found only if the engine raises it to
    // capitals first.
    ids[0] = name == u"ADD" ? 5 : name == u"PROC" ? 6 : name == u"FAIL" ? 7 : DISPID_UNKNOWN;
    return n == 1 && ids[0] != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    Call call{id, flags, {}};
    for (UINT i = 0; i < params->cArgs; ++i) call.args << VariantToQVariant(params->rgvarg[i]);
    // Recorded before any refusal or failure below, so a rejected attempt appears in `calls` as
    // well.
    calls.push_back(call);
    // Rejects the combined method and property get flags, 1 | 2 = 3, which forces the engine to
    // try again with the method flag alone.
    if (id == 6 && flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    if (id == 7) {
      // Allocated here and left for the caller to free, as COM expects of an EXCEPINFO.
      excep->bstrDescription = QStringToBstr(QStringLiteral("отказ"));
      return DISP_E_EXCEPTION;
    }
    if (id == 5) {
      double sum = 0;
      for (const QVariant& arg : call.args) sum += arg.toDouble();
      result->vt = VT_R8;
      result->dblVal = sum;
    }
    return S_OK;
  }
};

struct FakeSite final : Unowned<IActiveScriptSite> {
  FakeItem* item = nullptr;
  std::vector<TScriptErrorData> errors;
  int enters = 0;
  int leaves = 0;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IActiveScriptSite) {
      *out = static_cast<IActiveScriptSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetLCID(LCID* lcid) override {
    *lcid = LOCALE_SYSTEM_DEFAULT;
    return S_OK;
  }
  HRESULT GetItemInfo(LPCOLESTR, DWORD mask, IUnknown** out, ITypeInfo**) override {
    // The item's name is ignored, as there is just one item. The QueryInterface call below adds
    // the reference that the engine then has to release.
    if ((mask & SCRIPTINFO_IUNKNOWN) == 0) return E_INVALIDARG;
    return item->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
  }
  HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT OnScriptError(IActiveScriptError* error) override {
    // Copies the details out during the callback, so the tests can check them after the engine has
    // let the error object go.
    errors.push_back(ReadScriptError(*error));
    return S_OK;
  }
  HRESULT OnEnterScript() override {
    ++enters;
    return S_OK;
  }
  HRESULT OnLeaveScript() override {
    ++leaves;
    return S_OK;
  }
};

class JScriptEngineTest : public ::testing::Test {
 protected:
  // Registration has to come before the program id lookup. `parser_` and `stats_` are further
  // interfaces of the object in `engine_`, not objects of their own. The site is set before the
  // item is named because the engine gets the item's object from the site. A failed ASSERT here
  // skips the test body, but TearDown still runs.
  void SetUp() override {
    RegisterJScriptEngine();
    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"JScript", &clsid), S_OK);
    ASSERT_EQ(clsid, CLSID_JScript);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, engine_.PutVoid()), S_OK);
    ASSERT_EQ(engine_.As(IID_IActiveScriptParse, &parser_), S_OK);
    ASSERT_EQ(engine_.As(IID_IActiveScriptStats, &stats_), S_OK);
    site_.item = &item_;
    ASSERT_EQ(engine_->SetScriptSite(&site_), S_OK);
    ASSERT_EQ(parser_->InitNew(), S_OK);
    ASSERT_EQ(engine_->AddNamedItem(u"ITEM", SCRIPTITEM_ISVISIBLE), S_OK);
  }
  void TearDown() override {
    // `engine_` is empty if SetUp failed before creating it. A test may have closed the engine
    // already, so the result of this second Close is not checked.
    if (engine_) engine_->Close();
    EXPECT_EQ(site_.count, 0u) << "Close lets the site go";
  }

  // Passes no EXCEPINFO, so a test learns of an error from the return code and from what the site
  // recorded.
  HRESULT Parse(const char16_t* text, VARIANT* result = nullptr, ULONG starting_line = 0) {
    return parser_->ParseScriptText(text, nullptr, nullptr, nullptr, 0, starting_line, 0, result, nullptr);
  }

  // The item and the site are declared before the engine pointers because members are destroyed in
  // reverse order: the engine is released while both still exist.
  FakeItem item_;
  FakeSite site_;
  ComPtr<IActiveScript> engine_;
  ComPtr<IActiveScriptParse> parser_;
  ComPtr<IActiveScriptStats> stats_;
};

// The script makes two calls but the item sees three: PROC with flags 3, which it refuses, PROC
// again with flag 1, then ADD, which accepts flags 3 at once. The last expression `r` gives the
// text its result, 1 + 2.5 + 3 = 6.5.
TEST_F(JScriptEngineTest, MembersAreCalledWithArgumentsLastFirstAndFlagsThreeThenOne) {
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Parse(u"ITEM.proc('a', 2, true); var r = ITEM.Add(1, 2.5, 3); r", &result), S_OK);
  EXPECT_EQ(VariantToQVariant(result), QVariant(6.5));
  VariantClear(&result);

  ASSERT_EQ(item_.calls.size(), 3u);
  EXPECT_EQ(item_.calls[0].id, 6);
  EXPECT_EQ(item_.calls[0].flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(item_.calls[1].id, 6);
  EXPECT_EQ(item_.calls[1].flags, DISPATCH_METHOD);
  // Written as 'a', 2, true; a DISPPARAMS array holds the arguments from last to first.
  EXPECT_EQ(item_.calls[1].args, (QList<QVariant>{true, 2, QStringLiteral("a")}));
  EXPECT_EQ(item_.calls[2].flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(item_.calls[2].args, (QList<QVariant>{3, 2.5, 1}));
  // PROC is asked for once although it was invoked twice, so the retry keeps the id it already
  // has.
  EXPECT_EQ(item_.asked, (QStringList{QStringLiteral("PROC"), QStringLiteral("ADD")}));
  // One enter and leave pair surrounds the whole text, not each member call.
  EXPECT_EQ(site_.enters, 1);
  EXPECT_EQ(site_.leaves, 1);
  EXPECT_TRUE(site_.errors.empty());
}

// Lines count from zero and `starting_line` is added: `missing` stands on the third line, reported
// as 2, while an error on the first line of a text that starts at 10 is reported as 10. The line
// text comes without its line break. The cases cover a run-time error, a syntax error, a failure
// raised by the item and a member the item does not know.
TEST_F(JScriptEngineTest, ErrorsReachTheSiteWithTheirPositionAndLine) {
  struct Case {
    const char16_t* text;
    ULONG starting_line;
    QString source;
    // Empty where the wording is left open, since `contains` accepts an empty string for any
    // description; the separate check that the description is not empty still applies.
    QString description_part;
    ULONG line;
    QString line_text;
  };
  const Case cases[] = {
      {u"var a = 1;\r\nvar b = 2;\r\nvar c = missing + 1;\r\n", 0, QStringLiteral("ReferenceError"),
       QStringLiteral("missing"), 2, QStringLiteral("var c = missing + 1;")},
      {u"var a = 1;\r\nvar = ;", 0, QStringLiteral("SyntaxError"), QString(), 1, QStringLiteral("var = ;")},
      {u"ITEM.fail();", 10, QStringLiteral("Error"), QStringLiteral("отказ"), 10, QStringLiteral("ITEM.fail();")},
      {u"ITEM.nothing();", 0, QStringLiteral("TypeError"), QString(), 0, QStringLiteral("ITEM.nothing();")},
  };
  for (const Case& c : cases) {
    site_.errors.clear();
    // SCRIPT_E_REPORTED tells the caller that the site has already received the error, so it need
    // not be reported again.
    EXPECT_EQ(Parse(c.text, nullptr, c.starting_line), SCRIPT_E_REPORTED) << qPrintable(c.line_text);
    ASSERT_EQ(site_.errors.size(), 1u) << qPrintable(c.line_text);
    const TScriptErrorData& e = site_.errors[0];
    EXPECT_EQ(e.source, c.source);
    EXPECT_TRUE(e.description.contains(c.description_part)) << qPrintable(e.description);
    EXPECT_FALSE(e.description.isEmpty());
    EXPECT_EQ(e.line, c.line) << qPrintable(c.line_text);
    // The position within the line stays 0 even where the faulty name stands further right, as in
    // the first case.
    EXPECT_EQ(e.character, 0);
    EXPECT_EQ(e.line_text, c.line_text);
  }
}

TEST_F(JScriptEngineTest, StatisticsCountNothingAndMeasureTimes) {
  // The long loop gives the time counters something to measure.
  ASSERT_EQ(Parse(u"var s = 0; for (var i = 0; i < 2000000; ++i) s += i;"), S_OK);
  ULONG values[4][2] = {};
  // Ids run from 1 to 4 and rows from 0, hence the `id - 1`. Column 0 takes the high half of a
  // value and column 1 the low half.
  for (DWORD id = 1; id <= 4; ++id) ASSERT_EQ(stats_->GetStat(id, &values[id - 1][0], &values[id - 1][1]), S_OK);
  EXPECT_EQ(values[0][1], 0u);
  EXPECT_EQ(values[1][1], 0u);
  // Compares the low halves alone, which is enough as long as the times fit in 32 bits.
  EXPECT_LE(values[2][1], values[3][1]) << "the run lies within the total";
  ULONG high = 0;
  ULONG low = 0;
  EXPECT_EQ(stats_->GetStat(5, &high, &low), E_INVALIDARG);
  ASSERT_EQ(stats_->ResetStats(), S_OK);
  ASSERT_EQ(stats_->GetStat(SCRIPTSTAT_INTSTRUCTION_TIME, &high, &low), S_OK);
  EXPECT_EQ(low, 0u);
}

// A variable declared by one text is visible to the next, so 41 + 1 gives 42. After Close neither
// parsing nor another InitNew is accepted: a closed engine cannot be started again.
TEST_F(JScriptEngineTest, TextsShareTheirGlobalsUntilClose) {
  ASSERT_EQ(Parse(u"var kept = 41;"), S_OK);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Parse(u"kept + 1", &result), S_OK);
  EXPECT_EQ(VariantToQVariant(result), QVariant(42));
  ASSERT_EQ(engine_->Close(), S_OK);
  EXPECT_EQ(Parse(u"kept"), E_UNEXPECTED);
  EXPECT_EQ(parser_->InitNew(), E_UNEXPECTED);
}

// Uses no fixture, because SetUp would attach a site. Without one the error goes into the caller's
// EXCEPINFO and the call returns DISP_E_EXCEPTION instead of SCRIPT_E_REPORTED.
TEST(JScriptEngineAloneTest, WithoutSiteAnErrorFillsTheRecord) {
  RegisterJScriptEngine();
  ComPtr<IActiveScriptParse> parser;
  ASSERT_EQ(CoCreateInstance(CLSID_JScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScriptParse, parser.PutVoid()),
            S_OK);
  // Even a trivial text is refused until InitNew has been called.
  EXPECT_EQ(parser->ParseScriptText(u"1", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr), E_UNEXPECTED);
  ASSERT_EQ(parser->InitNew(), S_OK);
  EXCEPINFO info;
  EXPECT_EQ(parser->ParseScriptText(u"throw new RangeError('тут')", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(BstrToQString(info.bstrSource), QStringLiteral("RangeError"));
  EXPECT_EQ(BstrToQString(info.bstrDescription), QStringLiteral("тут"));
  // Frees the strings the engine put into the record, which belong to the caller.
  ClearExcepInfo(&info);
}

}  // namespace
}  // namespace tabulon::com
