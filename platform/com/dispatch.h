// Automation shapes for late binding: BSTR strings, VARIANT values, the
// call arguments (DISPPARAMS), the exception record (EXCEPINFO) and the
// IDispatch interface, in plain C++ for the layers that must stay Qt-free.
//
// Ownership: a BSTR is owned by whoever allocated it until SysFreeString;
// a VARIANT owns the string or reference it holds (VariantClear frees or
// releases it) except through a VT_BYREF pointer, which borrows. The
// strings of an EXCEPINFO belong to the record: ClearExcepInfo frees them.
// Thread rules: plain values, one thread at a time.
#pragma once

#include <cstdint>

#include "platform/com/com_types.h"

using WORD = uint16_t;
using DWORD = uint32_t;
using SCODE = int32_t;
using UINT = uint32_t;
using LCID = uint32_t;
using DISPID = int32_t;
using SHORT = int16_t;
using LONGLONG = int64_t;
using OLECHAR = char16_t;
using LPCOLESTR = const OLECHAR*;
using LPOLESTR = OLECHAR*;
using VARIANT_BOOL = int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Results of late binding.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// ---- BSTR: UTF-16 text with its length kept before the first character,
// followed by a terminating zero. A null BSTR is the empty string.
using BSTR = OLECHAR*;

// A copy of the zero-terminated `text` (null gives null).
[[nodiscard]] BSTR SysAllocString(const OLECHAR* text);
// A string of `length` characters copied from `text` (left zero when null).
[[nodiscard]] BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// The length in characters; 0 for null.
[[nodiscard]] UINT SysStringLen(BSTR text);

// ---- VARIANT
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_BYREF = 0x4000;  // or-ed with a kind: a pointer to a value of it

struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    SHORT iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
  };
};
using VARIANTARG = VARIANT;

// Makes `v` empty without freeing anything it held.
void VariantInit(VARIANT* v);
// Frees the string or releases the reference `v` holds, then makes it empty.
HRESULT VariantClear(VARIANT* v);
// `dest` (cleared first) becomes a copy of `src`: strings are copied,
// references added; a by-reference value stays by reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, but a by-reference value is copied as what it refers to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);

// VariantChangeType flag: a Boolean becomes "True" / "False" rather than
// "-1" / "0".
inline constexpr uint16_t VARIANT_ALPHABOOL = 0x2;
// Converts `src` (by reference or not) to `vt` into `dest` (cleared first;
// `dest` may be `src`). Supported: any kind to itself, and empty, numbers,
// Booleans and strings to VT_BSTR (numbers as decimal text, the shortest
// that reads back the same). Otherwise DISP_E_TYPEMISMATCH.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

// ---- Calls
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;

// The arguments of a call, the last written first (rgvarg[0] is the last).
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;
// Completes an EXCEPINFO whose strings the raiser left to be filled later;
// the reader calls it before it reads the strings.
using DeferredFillInRoutine = HRESULT (*)(EXCEPINFO* info);

struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  BSTR bstrSource = nullptr;       // what raised the error
  BSTR bstrDescription = nullptr;  // the error's text
  BSTR bstrHelpFile = nullptr;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  DeferredFillInRoutine pfnDeferredFillIn = nullptr;  // null: nothing deferred
  SCODE scode = 0;
};

// Calls the deferred fill-in routine when there is one (and forgets it).
HRESULT FillInExcepInfo(EXCEPINFO* info);
// Frees the record's strings and resets it.
void ClearExcepInfo(EXCEPINFO* info);

// Type information is never handed out here; the shape is only named.
struct ITypeInfo : IUnknown {};

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Slots after IUnknown's three: GetTypeInfoCount, GetTypeInfo,
// GetIDsOfNames, Invoke.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // One id per name in `ids`; the first name is the member.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // `result`, `excep` and `arg_err` may be null.
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) = 0;
};
