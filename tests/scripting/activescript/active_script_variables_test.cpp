// TASVariables by late binding: names to ids, which flags each id answers,
// SETVAR and GETVAR (by-reference values copied, one-argument SETVAR, the
// first pair of a name winning, unknown names reading empty).
#include "scripting/activescript/active_script_variables.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/activescript/variant_convert.h"
#include "platform/com/com_ptr.h"

namespace tabulon::scripting {
namespace {

// Set and Get both go through Call, which reaches TASVariables through Invoke with hand-built
// DISPPARAMS, as a late-bound caller does. Each test has its own fixture object and so starts with
// no names stored.
class VariablesTest : public ::testing::Test {
 protected:
  // Calls `id` with `flags` and the arguments as written (they are handed
  // over last first); the result as a QVariant.
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, QVariant* result = nullptr) {
    // Invoke expects the last argument at index 0. The copy is shallow, so both vectors share the
    // same strings and just one of them, `args`, may be cleared afterwards.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT out;
    // Makes the later VariantClear valid even when Invoke fails and writes nothing to it.
    VariantInit(&out);
    const HRESULT hr = vars_->Invoke(id, IID_NULL, 0, flags, &params, &out, nullptr, nullptr);
    if (result != nullptr) *result = com::VariantToQVariant(out);
    VariantClear(&out);
    // Call takes over its arguments: a VARIANT passed in must not be cleared or used again by the
    // caller. Clearing a by-reference one leaves its target alone.
    for (VARIANT& arg : args) VariantClear(&arg);
    return hr;
  }
  // The caller owns the VARIANT returned; the tests mostly hand it straight to Call, which clears
  // it.
  static VARIANT Value(const QVariant& value) {
    VARIANT v;
    VariantInit(&v);
    com::QVariantToVariant(value, &v);
    return v;
  }
  HRESULT Set(const QVariant& name, const QVariant& value) {
    return Call(kDispIdSetVar, DISPATCH_METHOD, {Value(name), Value(value)});
  }
  QVariant Get(const QVariant& name) {
    QVariant result(QStringLiteral("not read"));
    // Both flags are needed, since GETVAR refuses either of them alone (see
    // EachIdAnswersOnlyItsFlags).
    EXPECT_EQ(Call(kDispIdGetVar, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Value(name)}, &result), S_OK);
    return result;
  }

  ComPtr<TASVariables> vars_ = MakeObject<TASVariables>();
};

TEST_F(VariablesTest, NamesToIds) {
  struct Case {
    std::vector<std::u16string> names;
    HRESULT hr;
    DISPID id;
  };
  const Case cases[] = {
      {{}, E_INVALIDARG, DISPID_UNKNOWN},
      {{u"SETVAR", u"GETVAR"}, DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {{u"setvar"}, S_OK, 1},
      {{u"GetVar"}, S_OK, 2},
      {{u"GETVAR "}, DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {{u"Value"}, DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    // GetIDsOfNames takes writable strings and the cases are const. `copies` must not change size
    // after this, because `names` points into its strings.
    std::vector<std::u16string> copies = c.names;
    std::vector<LPOLESTR> names;
    for (std::u16string& name : copies) names.push_back(name.data());
    // 77 is neither a real id nor DISPID_UNKNOWN, so a slot left unwritten shows up in the checks.
    DISPID ids[2] = {77, 77};
    EXPECT_EQ(vars_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids), c.hr)
        << names.size();
    if (!names.empty()) {
      EXPECT_EQ(ids[0], c.id);
    }
    // Two names together are refused and both slots read unknown, although SETVAR and GETVAR are
    // each known when asked for alone.
    if (names.size() == 2) {
      EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    }
  }
  // Starts at 9 so that the zero has to come from the call.
  UINT count = 9;
  EXPECT_EQ(vars_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(vars_->GetTypeInfo(0, 0, &info), E_NOTIMPL);
}

TEST_F(VariablesTest, EachIdAnswersOnlyItsFlags) {
  struct Case {
    DISPID id;
    WORD flags;
    HRESULT hr;
  };
  // The flags must match as a whole. SETVAR with DISPATCH_METHOD | DISPATCH_PROPERTYGET is refused
  // even though the method bit it needs is set.
  const Case cases[] = {
      {1, DISPATCH_METHOD, S_OK},
      {1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
      {2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, S_OK},
      {2, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
      {2, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
      {3, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.id, c.flags, {Value(QStringLiteral("n")), Value(1)}), c.hr) << c.id << " " << c.flags;
  }
}

TEST_F(VariablesTest, SetAndGet) {
  ASSERT_EQ(Set(QStringLiteral("a"), 1), S_OK);
  // Succeeds but changes nothing: "a" and "A" are the same name, and the first pair wins, so both
  // read 1 below.
  ASSERT_EQ(Set(QStringLiteral("A"), 2), S_OK);
  ASSERT_EQ(Set(QStringLiteral("Имя"), QStringLiteral("значение")), S_OK);
  ASSERT_EQ(Set(12, 2.5), S_OK);  // a name that is a number is its text

  // A value handed by reference is stored as a copy of what it refers to.
  VARIANT target = Value(QStringLiteral("before"));
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_VARIANT;
  // The reference borrows `target`, which stays owned by the test and must outlive the call.
  reference.pvarVal = &target;
  ASSERT_EQ(Call(kDispIdSetVar, DISPATCH_METHOD, {Value(QStringLiteral("ref")), reference}), S_OK);
  // Replacing the text after the call tells a copy from a kept pointer: REF must still read
  // "before", not "after".
  VariantClear(&target);
  target = Value(QStringLiteral("after"));

  // With the value alone the name is empty.
  ASSERT_EQ(Call(kDispIdSetVar, DISPATCH_METHOD, {Value(QStringLiteral("alone"))}), S_OK);

  struct Case {
    QVariant name;
    QVariant value;
  };
  const Case cases[] = {
      {QStringLiteral("a"), 1},
      {QStringLiteral("A"), 1},
      {QStringLiteral("Имя"), QStringLiteral("значение")},
      {QStringLiteral("имя"), QVariant()},  // only a to z are upper-cased
      {QStringLiteral("12"), 2.5},
      {QStringLiteral("REF"), QStringLiteral("before")},
      {QString(), QStringLiteral("alone")},
      {QStringLiteral("unknown"), QVariant()},
  };
  for (const Case& c : cases) {
    const QVariant got = Get(c.name);
    // The type is checked separately because QVariant's == lets different numeric types be equal,
    // such as the integer 1 and the double 1.0.
    EXPECT_EQ(got.typeId(), c.value.typeId()) << qPrintable(c.name.toString());
    EXPECT_EQ(got, c.value) << qPrintable(c.name.toString());
  }
  VariantClear(&target);
}

TEST_F(VariablesTest, ANameWithoutTextFailsWithTheConversionsError) {
  // Unlike the number 12 in SetAndGet, a null pointer value has no text form, so the conversion's
  // error comes back from both SETVAR and GETVAR.
  EXPECT_EQ(Set(QVariant::fromValue(nullptr), 1), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(kDispIdGetVar, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Value(QVariant::fromValue(nullptr))}),
            DISP_E_TYPEMISMATCH);
  // One argument is enough for SETVAR, but none at all is a count error, not an empty name.
  EXPECT_EQ(Call(kDispIdSetVar, DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
}

}  // namespace
}  // namespace tabulon::scripting
