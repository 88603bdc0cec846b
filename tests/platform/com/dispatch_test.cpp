// Late-binding values: BSTR lengths and copies, VARIANT copies of strings
// and references (by reference or dereferenced), conversion to text, and
// the exception record's deferred fill-in.
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks who owns what when strings, variants and exception records are copied, converted and
// cleared. Text reads a BSTR by its stored length, so embedded zeros take part in comparisons.
// Holder clears its variant at scope exit, even when a failed ASSERT ends the test early; plain
// VARIANTs serve where the value is borrowed, is a bare number or is cleared by hand.
// CountedUnknown shows each reference taken or given back as a number.
std::u16string Text(BSTR text) { return {text, SysStringLen(text)}; }

// A by-value VARIANT that frees itself.
struct Holder {
  VARIANT v;
  // VariantCopy clears its destination first, so the variant must be a valid empty one before its
  // first use.
  Holder() { VariantInit(&v); }
  ~Holder() { VariantClear(&v); }
};

// Counts references; never freed by them (lives on the stack).
struct CountedUnknown final : IUnknown {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  // Starts at 1 for the test's own hold, so balanced calls end at 1, not 0.
  ULONG count = 1;
};

TEST(BstrTest, KeepsLengthAndEmbeddedZeros) {
  const char16_t chars[] = {u'a', 0, u'б'};
  BSTR text = SysAllocStringLen(chars, 3);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(Text(text), std::u16string(chars, 3));
  // The terminating zero lies after the three counted characters and is not part of the length.
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);

  BSTR plain = SysAllocString(u"Строка");
  EXPECT_EQ(Text(plain), u"Строка");
  SysFreeString(plain);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

TEST(VariantTest, CopyDuplicatesStringsAndAddsReferences) {
  Holder source;
  source.v.vt = VT_BSTR;
  source.v.bstrVal = SysAllocString(u"abc");
  Holder copy;
  ASSERT_EQ(VariantCopy(&copy.v, &source.v), S_OK);
  ASSERT_EQ(copy.v.vt, VT_BSTR);
  // Each Holder frees its own string; a shared pointer would be freed twice.
  EXPECT_NE(copy.v.bstrVal, source.v.bstrVal);
  EXPECT_EQ(Text(copy.v.bstrVal), u"abc");

  CountedUnknown object;
  VARIANT held;
  VariantInit(&held);
  held.vt = VT_UNKNOWN;
  held.punkVal = &object;
  // Storing the pointer counts nothing, so held's reference is added by hand: 1 becomes 2, the
  // copy makes it 3, and the two clears bring it back to 1.
  object.AddRef();
  ASSERT_EQ(VariantCopy(&copy.v, &held), S_OK);  // the string copy is freed first
  EXPECT_EQ(object.count, 3u);
  VariantClear(&copy.v);
  VariantClear(&held);
  EXPECT_EQ(object.count, 1u);
}

TEST(VariantTest, CopyIndCopiesWhatAReferenceReachesAndCopyKeepsTheReference) {
  LONG number = 7;
  BSTR text = SysAllocString(u"по ссылке");
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_R8;
  inner.dblVal = 2.5;

  VARIANT by_long{};
  by_long.vt = VT_BYREF | VT_I4;
  by_long.plVal = &number;
  VARIANT by_text{};
  by_text.vt = VT_BYREF | VT_BSTR;
  by_text.pbstrVal = &text;
  VARIANT by_variant{};
  by_variant.vt = VT_BYREF | VT_VARIANT;
  by_variant.pvarVal = &inner;

  // One destination takes all the copies in turn, so each call must also release what the previous
  // one left.
  Holder copy;
  ASSERT_EQ(VariantCopyInd(&copy.v, &by_long), S_OK);
  number = 8;  // the copy is a value of its own
  EXPECT_EQ(copy.v.vt, VT_I4);
  EXPECT_EQ(copy.v.lVal, 7);

  ASSERT_EQ(VariantCopyInd(&copy.v, &by_text), S_OK);
  EXPECT_EQ(copy.v.vt, VT_BSTR);
  EXPECT_NE(copy.v.bstrVal, text);
  EXPECT_EQ(Text(copy.v.bstrVal), u"по ссылке");

  // The copy takes the type of the variant reached, VT_R8, and not VT_VARIANT.
  ASSERT_EQ(VariantCopyInd(&copy.v, &by_variant), S_OK);
  EXPECT_EQ(copy.v.vt, VT_R8);
  EXPECT_EQ(copy.v.dblVal, 2.5);

  ASSERT_EQ(VariantCopy(&copy.v, &by_variant), S_OK);
  EXPECT_EQ(copy.v.vt, VT_BYREF | VT_VARIANT);
  EXPECT_EQ(copy.v.pvarVal, &inner);
  VariantInit(&copy.v);  // a reference owns nothing

  // Source and destination are the same here. The variant starts by borrowing text and ends owning
  // a copy, so both the variant and text are freed below.
  VARIANT in_place = by_text;
  ASSERT_EQ(VariantCopyInd(&in_place, &in_place), S_OK);
  EXPECT_EQ(in_place.vt, VT_BSTR);
  EXPECT_EQ(Text(in_place.bstrVal), u"по ссылке");
  VariantClear(&in_place);
  SysFreeString(text);
}

TEST(VariantTest, ChangeTypeToText) {
  // The field real is read only for VT_R8; whole feeds the integer and boolean cases.
  struct Case {
    VARTYPE vt;
    LONGLONG whole;
    double real;
    uint16_t flags;
    HRESULT hr;
    std::u16string text;
  };
  // True becomes "-1", the number behind VARIANT_TRUE, unless VARIANT_ALPHABOOL asks for the word.
  // VT_EMPTY converts to an empty string, while VT_NULL is refused.
  const Case cases[] = {
      {VT_EMPTY, 0, 0, 0, S_OK, u""},
      {VT_I2, -5, 0, 0, S_OK, u"-5"},
      {VT_I4, 2147483647, 0, 0, S_OK, u"2147483647"},
      {VT_I8, -9000000000LL, 0, 0, S_OK, u"-9000000000"},
      {VT_R8, 0, 2.5, 0, S_OK, u"2.5"},
      {VT_R8, 0, 0.1, 0, S_OK, u"0.1"},
      {VT_BOOL, VARIANT_TRUE, 0, 0, S_OK, u"-1"},
      {VT_BOOL, VARIANT_FALSE, 0, 0, S_OK, u"0"},
      {VT_BOOL, VARIANT_TRUE, 0, VARIANT_ALPHABOOL, S_OK, u"True"},
      {VT_NULL, 0, 0, 0, DISP_E_TYPEMISMATCH, u""},
  };
  for (const Case& c : cases) {
    VARIANT source;
    VariantInit(&source);
    source.vt = c.vt;
    // The values share a union, so the member written must match vt. SHORT serves VT_BOOL too,
    // which is also 16 bits wide.
    if (c.vt == VT_R8) {
      source.dblVal = c.real;
    } else if (c.vt == VT_I2 || c.vt == VT_BOOL) {
      source.iVal = static_cast<SHORT>(c.whole);
    } else if (c.vt == VT_I4) {
      source.lVal = static_cast<LONG>(c.whole);
    } else {
      source.llVal = c.whole;
    }
    Holder text;
    EXPECT_EQ(VariantChangeType(&text.v, &source, c.flags, VT_BSTR), c.hr) << c.vt;
    // After a refused conversion there is no string to read.
    if (c.hr == S_OK) {
      EXPECT_EQ(text.v.vt, VT_BSTR);
      EXPECT_EQ(Text(text.v.bstrVal), c.text) << c.vt;
    }
  }

  // In place, and a string stays the same string's copy.
  Holder value;
  value.v.vt = VT_I4;
  value.v.lVal = 12;
  ASSERT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(value.v.bstrVal), u"12");
  ASSERT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(value.v.bstrVal), u"12");
  // Even "12" is refused as a source for VT_I4.
  EXPECT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

// The callback receives only the record, so its runs are counted in a global that the test resets
// first.
int fill_ins = 0;
HRESULT FillIn(EXCEPINFO* info) {
  ++fill_ins;
  info->bstrDescription = SysAllocString(u"отложено");
  return S_OK;
}

TEST(ExcepInfoTest, DeferredFillInRunsOnceAndClearFreesTheStrings) {
  EXCEPINFO info;
  info.bstrSource = SysAllocString(u"engine");
  info.pfnDeferredFillIn = &FillIn;
  fill_ins = 0;
  EXPECT_EQ(FillInExcepInfo(&info), S_OK);
  // The second call must succeed without running FillIn again, which would overwrite
  // bstrDescription and lose the first string.
  EXPECT_EQ(FillInExcepInfo(&info), S_OK);
  EXPECT_EQ(fill_ins, 1);
  EXPECT_EQ(Text(info.bstrDescription), u"отложено");
  ClearExcepInfo(&info);
  EXPECT_EQ(info.bstrSource, nullptr);
  EXPECT_EQ(info.bstrDescription, nullptr);
}

}  // namespace
