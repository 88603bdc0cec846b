// The error object a scripting engine hands its host when a running script
// fails: the IActiveScriptError interface on the IUnknown shape, which the
// host passes on to whoever reports the error. The exception information
// record it fills is EXCEPINFO (platform/com/dispatch.h).
//
// Ownership: an IActiveScriptError is reference counted; whoever keeps it
// holds a reference (ComPtr) and releases it when done. The strings it
// hands out (the EXCEPINFO's, the line text) belong to the caller, who
// frees them (ClearExcepInfo, SysFreeString). Thread rules are the
// engine's: the object is used on the thread that runs the script.
#pragma once

#include "platform/com/com_types.h"
#include "platform/com/dispatch.h"

// {EAE1BA61-A4ED-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScriptError = {
    0xEAE1BA61, 0xA4ED, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// Slots after IUnknown's three: GetExceptionInfo, GetSourcePosition,
// GetSourceLineText.
struct IActiveScriptError : IUnknown {
  // Fills `info` with the error's exception information (its strings may
  // be left to the record's deferred fill-in routine).
  virtual HRESULT GetExceptionInfo(EXCEPINFO* info) = 0;
  // Where the error is: the source context the host gave with the script
  // text, and the line and character position, both counted from 0.
  virtual HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* character) = 0;
  // The text of the source line where the error is.
  virtual HRESULT GetSourceLineText(BSTR* line) = 0;
};
