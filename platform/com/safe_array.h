// One-dimensional Automation safe arrays, as far as packets need them:
// arrays of bytes (VT_UI1) with a lower bound, a lock count and data that
// can be reached, resized and freed. The functions have C linkage and the
// usual Automation names so that code built apart can use them unchanged.
//
// Ownership: SafeArrayCreateVector hands out an array the caller owns;
// SafeArrayDestroy frees it (refused while it is locked). A data address
// from SafeArrayAccessData stays valid until the matching
// SafeArrayUnaccessData and is invalidated by SafeArrayRedim.
// Thread rules: none; an array is used by one thread at a time.
#pragma once

#include "platform/com/com_types.h"

inline constexpr VARTYPE VT_UI1 = 17;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

extern "C" {

// A new one-dimensional array of `elements` items of type `vt` with lower
// bound `lbound`, its data zeroed; null when it cannot be made or `vt` is
// not a supported element type (only VT_UI1 is).
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG elements);
// Frees the array and its data; DISP_E_ARRAYISLOCKED while it is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Locks the array and stores its data address in *data.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
// Releases one lock; E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, uint32_t dim, LONG* lbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, uint32_t dim, LONG* ubound);
uint32_t SafeArrayGetDim(SAFEARRAY* psa);
uint32_t SafeArrayGetElemsize(SAFEARRAY* psa);
// Changes the element count (and lower bound) of the array, keeping the
// contents that still fit and zeroing new elements; refused while locked.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* bound);

}  // extern "C"
