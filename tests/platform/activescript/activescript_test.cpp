// The COM class registry (program ids in any case, creation through the
// factory, classes not registered), QVariant ⇄ VARIANT, the COM error's
// code and text, and the error object an engine hands out.
#include "platform/activescript/com_classes.h"
#include "platform/activescript/ole_error.h"
#include "platform/activescript/script_error_object.h"
#include "platform/activescript/variant_convert.h"

#include <gtest/gtest.h>

namespace tabulon::com {
namespace {

constexpr CLSID kTestClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ComClassesTest, ProgIdFindsTheClassAndCreateCallsItsFactory) {
  int created = 0;
  // The factory holds a reference to the local `created`, so the class must be unregistered before
  // this test returns.
  RegisterComClass(QStringLiteral("Test.Engine"), kTestClass, MakeClassFactory([&](REFIID riid, void** out) {
                     ++created;
                     // Any object will do: a fresh error object asked for `riid`.
                     const ComPtr<IActiveScriptError> object = MakeScriptErrorObject({});
                     // On success QueryInterface adds the caller's reference; the local pointer
                     // then drops its own, which leaves the caller as sole owner.
                     return object->QueryInterface(riid, out);
                   }));
  CLSID clsid = CLSID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"test.ENGINE", &clsid), S_OK);
  EXPECT_EQ(clsid, kTestClass);

  ComPtr<IActiveScriptError> made;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScriptError, made.PutVoid()), S_OK);
  EXPECT_TRUE(made);
  ComPtr<IUnknown> refused;
  // The factory runs before the interface is refused, so this attempt counts too and `created`
  // ends at 2.
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, refused.PutVoid()),
            E_NOINTERFACE);
  EXPECT_EQ(created, 2);

  UnregisterComClass(QStringLiteral("TEST.ENGINE"));
  // Set to a real class first, so the check below proves that a failed lookup resets the id
  // instead of leaving it alone.
  clsid = kTestClass;
  EXPECT_EQ(CLSIDFromProgID(u"Test.Engine", &clsid), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(clsid, CLSID_NULL);
  // `made` still holds the object from above; after the failed creations it must be empty, not
  // keep the old pointer.
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_NULL, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(made);
}

// Integers take the narrowest fitting type, so a value may come back with another type than it
// had. A qlonglong 5 travels as VT_I4 and returns as an int, while 1 << 40, which is
// 1099511627776, does not fit 32 bits and stays VT_I8. Null and empty stay distinct.
TEST(VariantConvertTest, QVariantRoundTrips) {
  struct Case {
    QVariant value;
    VARTYPE vt;
    QVariant back;
  };
  const Case cases[] = {
      {QVariant(), VT_EMPTY, QVariant()},
      {QVariant::fromValue(nullptr), VT_NULL, QVariant::fromValue(nullptr)},
      {QVariant(true), VT_BOOL, QVariant(true)},
      {QVariant(-42), VT_I4, QVariant(-42)},
      {QVariant(qlonglong{5}), VT_I4, QVariant(5)},
      {QVariant(qlonglong{1} << 40), VT_I8, QVariant(qlonglong{1} << 40)},
      {QVariant(2.5), VT_R8, QVariant(2.5)},
      {QVariant(QStringLiteral("текст")), VT_BSTR, QVariant(QStringLiteral("текст"))},
      {QVariant(QString()), VT_BSTR, QVariant(QString())},
  };
  for (const Case& c : cases) {
    VARIANT value;
    VariantInit(&value);
    QVariantToVariant(c.value, &value);
    EXPECT_EQ(value.vt, c.vt) << qPrintable(c.value.toString());
    const QVariant back = VariantToQVariant(value);
    // Types are compared separately because QVariant equality converts between numbers: an int 5
    // equals a qlonglong 5.
    EXPECT_EQ(back.typeId(), c.back.typeId()) << qPrintable(c.value.toString());
    EXPECT_EQ(back, c.back);
    // Frees the BSTR that a string conversion allocated.
    VariantClear(&value);
  }

  // A by-reference value reads as what it refers to.
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_BSTR;
  inner.bstrVal = QStringToBstr(QStringLiteral("внутри"));
  VARIANT reference{};
  reference.vt = VT_BYREF | VT_VARIANT;
  reference.pvarVal = &inner;
  EXPECT_EQ(VariantToQVariant(reference), QVariant(QStringLiteral("внутри")));
  // `reference` merely points at `inner`, so the string has one owner and is cleared once, through
  // `inner`.
  VariantClear(&inner);
}

TEST(OleErrorTest, CarriesTheCodeAndItsText) {
  try {
    vcl::OleCheck(REGDB_E_CLASSNOTREG);
    FAIL() << "no error raised";
  } catch (const vcl::EOleSysError& error) {
    EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(error.Message(), QStringLiteral("Class not registered"));
  }
  // S_FALSE is a success code, so it is passed back and nothing is raised.
  EXPECT_EQ(vcl::OleCheck(S_FALSE), S_FALSE);
  // A code without a known text is shown as eight hex digits. The cast is needed because the value
  // exceeds the range of a signed 32-bit HRESULT.
  EXPECT_EQ(vcl::OleErrorText(static_cast<HRESULT>(0x800A01A8u)), QStringLiteral("OLE error 800A01A8"));
}

TEST(ScriptErrorObjectTest, HandsOutItsRecord) {
  const ComPtr<IActiveScriptError> error =
      MakeScriptErrorObject({QStringLiteral("ReferenceError"), QStringLiteral("x is not defined"), 9, 2, 0,
                             QStringLiteral("y = x;"), DISP_E_EXCEPTION});
  EXCEPINFO info;
  ASSERT_EQ(error->GetExceptionInfo(&info), S_OK);
  EXPECT_EQ(BstrToQString(info.bstrSource), QStringLiteral("ReferenceError"));
  EXPECT_EQ(BstrToQString(info.bstrDescription), QStringLiteral("x is not defined"));
  EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
  ClearExcepInfo(&info);
  DWORD context = 0;
  ULONG line = 0;
  // Starts at -1 so that the expected 0 proves the call wrote it.
  LONG character = -1;
  ASSERT_EQ(error->GetSourcePosition(&context, &line, &character), S_OK);
  EXPECT_EQ(context, 9u);
  EXPECT_EQ(line, 2u);
  EXPECT_EQ(character, 0);
  BSTR text = nullptr;
  ASSERT_EQ(error->GetSourceLineText(&text), S_OK);
  EXPECT_EQ(BstrToQString(text), QStringLiteral("y = x;"));
  // The line text is handed over to the caller, who must free it.
  SysFreeString(text);
}

}  // namespace
}  // namespace tabulon::com
