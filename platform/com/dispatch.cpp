// BSTR allocation, VARIANT copying, clearing and conversion to text, and
// the exception record's fill-in and clean-up.
#include "platform/com/dispatch.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A BSTR's block: the byte length, then the characters and a zero.
constexpr size_t kPrefix = sizeof(uint32_t);

// Steps back from the characters to the start of the malloc block. The pointer must be a non-null
// BSTR from SysAllocStringLen, so callers test for null first.
uint32_t* BlockOf(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }

// Widens each char to one OLECHAR, which is right only for ASCII. The caller owns the result, and
// null means the allocation failed.
BSTR FromAscii(const char* text, size_t length) {
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  for (size_t i = 0; i < length; ++i) result[i] = static_cast<OLECHAR>(text[i]);
  return result;
}

// std::to_chars ignores the locale and writes no terminator, so the length comes from its end
// pointer. A double gets the shortest text that reads back to the same value: 0.5 gives "0.5".
template <class T>
BSTR NumberText(T value) {
  std::array<char, 64> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return FromAscii(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

// What a by-reference value refers to, as a value of its own (borrowing
// its string or reference), or `src` itself when it is not by reference.
// False for a null reference or a kind without a by-reference form here.
bool Deref(const VARIANT& src, VARIANT* out) {
  if ((src.vt & VT_BYREF) == 0) {
    *out = src;
    return true;
  }
  // The pointer members share storage, so this one test covers every by-reference kind.
  if (src.pvarVal == nullptr) return false;
  const VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
  // This wipes `out` before `src` is read further, so the two must be different objects. Callers
  // pass a local.
  VariantInit(out);
  out->vt = base;
  switch (base) {
    // The inner VARIANT may itself be by reference: VT_BYREF|VT_VARIANT pointing at VT_BYREF|VT_I4
    // ends as a plain VT_I4.
    case VT_VARIANT: return Deref(*src.pvarVal, out);
    case VT_I2: out->iVal = *src.piVal; return true;
    case VT_I4: out->lVal = *src.plVal; return true;
    case VT_I8: out->llVal = *src.pllVal; return true;
    case VT_R8: out->dblVal = *src.pdblVal; return true;
    case VT_BOOL: out->boolVal = *src.pboolVal; return true;
    case VT_BSTR: out->bstrVal = *src.pbstrVal; return true;
    case VT_UNKNOWN: out->punkVal = *src.ppunkVal; return true;
    case VT_DISPATCH: out->pdispVal = *src.ppdispVal; return true;
    default: return false;
  }
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

// For length 3 the block is 4 + 6 + 2 = 12 bytes and the prefix holds 6, leaving out the
// terminator. The result points 4 bytes into the block, so it must be freed with SysFreeString,
// not free. Null `text` gives zeroed characters for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto byte_length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byte_length, kPrefix);
  auto* chars = reinterpret_cast<BSTR>(block + kPrefix);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, BlockOf(text), kPrefix);
  // The length comes from the prefix, so embedded zeros are counted: 6 bytes give 3 characters.
  return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

// By-reference values carry the VT_BYREF bit and match no case here, so their target is neither
// freed nor released.
HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN:
      if (v->punkVal != nullptr) v->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (v->pdispVal != nullptr) v->pdispVal->Release();
      break;
    default: break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  switch (src->vt) {
    case VT_BSTR:
      if (src->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
      break;
    case VT_UNKNOWN:
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
      break;
    case VT_DISPATCH:
      if (copy.pdispVal != nullptr) copy.pdispVal->AddRef();
      break;
    default: break;
  }
  // The old value goes only once the copy is complete. A failed allocation leaves `dest`
  // unchanged, and `src` may depend on something `dest` holds.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Only borrows its string or reference, so it must not be cleared.
  VARIANT value;
  if (!Deref(*src, &value)) return DISP_E_BADVARTYPE;
  if (dest == src) {
    if ((src->vt & VT_BYREF) == 0) return S_OK;
    // A reference owns nothing: it is simply replaced by a copy of its
    // target.
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) return hr;
    *dest = copy;
    return S_OK;
  }
  return VariantCopy(dest, &value);
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  VARIANT value;
  if (!Deref(*src, &value)) return DISP_E_BADVARTYPE;
  // From here on only conversion to text remains, and a VT_BSTR source has already been copied.
  if (value.vt == vt) return VariantCopyInd(dest, src);
  if (vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  BSTR text = nullptr;
  switch (value.vt) {
    // An empty value becomes a zero-length BSTR rather than null, because null is read below as
    // out of memory.
    case VT_EMPTY: text = SysAllocStringLen(nullptr, 0); break;
    case VT_I2: text = NumberText(value.iVal); break;
    case VT_I4: text = NumberText(value.lVal); break;
    case VT_I8: text = NumberText(value.llVal); break;
    case VT_R8: text = NumberText(value.dblVal); break;
    case VT_BOOL:
      if ((flags & VARIANT_ALPHABOOL) != 0) {
        text = value.boolVal != VARIANT_FALSE ? FromAscii("True", 4) : FromAscii("False", 5);
      } else {
        text = value.boolVal != VARIANT_FALSE ? FromAscii("-1", 2) : FromAscii("0", 1);
      }
      break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (text == nullptr) return E_OUTOFMEMORY;
  // The text is finished by now, so `dest` may be `src`: a VT_I4 of 42 turns into "42" in place.
  VariantClear(dest);
  dest->vt = VT_BSTR;
  dest->bstrVal = text;
  return S_OK;
}

HRESULT FillInExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return E_POINTER;
  const DeferredFillInRoutine routine = info->pfnDeferredFillIn;
  if (routine == nullptr) return S_OK;
  // Cleared before the call so the routine runs at most once, even if it fails; a later call
  // returns S_OK.
  info->pfnDeferredFillIn = nullptr;
  return routine(info);
}

// Resetting the record afterwards makes a second call harmless, since SysFreeString accepts null.
// A pending fill-in routine is dropped without being run.
void ClearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}
