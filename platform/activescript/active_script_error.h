// The error object a scripting engine hands its host when a running script
// fails: the exception information record and the IActiveScriptError
// interface on the IUnknown shape, which the host passes on to whoever
// reports the error. Strings are QString rather than BSTR.
//
// Ownership: an IActiveScriptError is reference counted; whoever keeps it
// holds a reference (ComPtr) and releases it when done. The strings of an
// EXCEPINFO belong to the record. Thread rules are the engine's: the
// object is used on the thread that runs the script.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/com/com_types.h"

using WORD = uint16_t;
using DWORD = uint32_t;
using SCODE = int32_t;

struct EXCEPINFO;
// Completes an EXCEPINFO whose strings the engine left to be filled later;
// the reader calls it before it reads the strings.
using DeferredFillInRoutine = HRESULT (*)(EXCEPINFO* info);

struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  QString bstrSource;       // what raised the error (the engine's name)
  QString bstrDescription;  // the error's text
  QString bstrHelpFile;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  DeferredFillInRoutine pfnDeferredFillIn = nullptr;  // null: nothing deferred
  SCODE scode = 0;
};

// {EAE1BA61-A4ED-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScriptError = {
    0xEAE1BA61, 0xA4ED, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

struct IActiveScriptError : IUnknown {
  // Fills `info` with the error's exception information.
  virtual HRESULT GetExceptionInfo(EXCEPINFO* info) = 0;
  // Where the error is: the source context the host gave with the script
  // text, and the line and character position, both counted from 0.
  virtual HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* character) = 0;
  // The text of the source line where the error is.
  virtual HRESULT GetSourceLineText(QString* line) = 0;
};
