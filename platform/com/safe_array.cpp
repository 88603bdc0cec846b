// Byte safe arrays: the record and its data are allocated separately so that
// SafeArrayRedim can move the data while the record stays where callers
// keep it.
#include "platform/com/safe_array.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr USHORT kFeatureHeapRecord = 0x0080;

// The null test comes first, so cDims is not read through a null pointer.
bool ValidOneDim(const SAFEARRAY* psa) { return psa != nullptr && psa->cDims == 1; }

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG elements) {
  if (vt != VT_UI1) return nullptr;
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (psa == nullptr) return nullptr;
  // calloc(0) may return null; always keep a real block so that a valid
  // empty array has a data address.
  void* data = std::calloc(elements == 0 ? 1 : elements, 1);
  if (data == nullptr) {
    std::free(psa);
    return nullptr;
  }
  psa->cDims = 1;
  psa->fFeatures = kFeatureHeapRecord;
  psa->cbElements = 1;
  psa->cLocks = 0;
  psa->pvData = data;
  psa->rgsabound[0].cElements = elements;
  psa->rgsabound[0].lLbound = lbound;
  return psa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  // A lock means that a caller may still hold the data address, so nothing is freed and the caller
  // keeps ownership.
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // The data goes first, because its address is read from the record.
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (psa == nullptr || data == nullptr) return E_INVALIDARG;
  // One more lock at the largest count would wrap it to 0, and the array would look unlocked while
  // addresses are still in use.
  if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  // Counting down from 0 would wrap to the largest ULONG and leave the array locked for good.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, uint32_t dim, LONG* lbound) {
  if (psa == nullptr || lbound == nullptr) return E_INVALIDARG;
  if (dim != 1 || !ValidOneDim(psa)) return DISP_E_BADINDEX;
  *lbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, uint32_t dim, LONG* ubound) {
  if (psa == nullptr || ubound == nullptr) return E_INVALIDARG;
  if (dim != 1 || !ValidOneDim(psa)) return DISP_E_BADINDEX;
  // The sum mixes a signed bound with an unsigned count, so it is done in 64 bits. Bound 0 with 5
  // elements gives 4; an empty array gives one less than its lower bound, here -1.
  const int64_t upper =
      static_cast<int64_t>(psa->rgsabound[0].lLbound) + static_cast<int64_t>(psa->rgsabound[0].cElements) - 1;
  *ubound = static_cast<LONG>(upper);
  return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

uint32_t SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* bound) {
  if (psa == nullptr || bound == nullptr || !ValidOneDim(psa)) return E_INVALIDARG;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const ULONG old_count = psa->rgsabound[0].cElements;
  const ULONG new_count = bound->cElements;
  // realloc keeps the bytes that fit and may move the block. At least one byte is asked for, as on
  // creation. On failure the old block is still valid and the record, not yet changed, still
  // points to it.
  void* data = std::realloc(psa->pvData, new_count == 0 ? 1 : new_count);
  if (data == nullptr) return E_OUTOFMEMORY;
  // realloc leaves added bytes undefined: growing from 3 to 5 elements zeroes bytes 3 and 4.
  if (new_count > old_count) {
    std::memset(static_cast<uint8_t*>(data) + old_count, 0, new_count - old_count);
  }
  psa->pvData = data;
  psa->rgsabound[0] = *bound;
  return S_OK;
}

}  // extern "C"
