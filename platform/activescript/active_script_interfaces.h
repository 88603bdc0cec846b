// The Active Scripting interfaces a host and a scripting engine talk
// through: the engine's IActiveScript, IActiveScriptParse and
// IActiveScriptStats, and the host's IActiveScriptSite and
// IActiveScriptSiteWindow, with the constants they use. Each interface
// lists its slots after IUnknown's three in the order declared.
//
// Ownership: all are reference counted (hold them in ComPtr). An engine
// keeps a reference to its site from SetScriptSite until Close. Strings
// passed in (LPCOLESTR) are borrowed for the call; BSTRs handed out belong
// to the caller. Thread rules: the thread that made the engine.
#pragma once

#include <cstdint>

#include "platform/activescript/active_script_error.h"
#include "platform/com/com_types.h"
#include "platform/com/dispatch.h"

// A native window handle (the window system's id of a top-level window);
// 0 is none. Named apart from the message layer's vcl::HWND, which numbers
// message receivers instead.
using NATIVE_HWND = uint64_t;

enum SCRIPTSTATE : int32_t {
  SCRIPTSTATE_UNINITIALIZED = 0,
  SCRIPTSTATE_STARTED = 1,
  SCRIPTSTATE_CONNECTED = 2,
  SCRIPTSTATE_DISCONNECTED = 3,
  SCRIPTSTATE_CLOSED = 4,
  SCRIPTSTATE_INITIALIZED = 5,
};

// AddNamedItem flags.
inline constexpr DWORD SCRIPTITEM_ISVISIBLE = 0x2;
// GetItemInfo masks.
inline constexpr DWORD SCRIPTINFO_IUNKNOWN = 0x1;
inline constexpr DWORD SCRIPTINFO_ITYPEINFO = 0x2;
// Statistics ids of GetStat.
inline constexpr DWORD SCRIPTSTAT_STATEMENT_COUNT = 1;
inline constexpr DWORD SCRIPTSTAT_INSTRUCTION_COUNT = 2;
inline constexpr DWORD SCRIPTSTAT_INTSTRUCTION_TIME = 3;
inline constexpr DWORD SCRIPTSTAT_TOTAL_TIME = 4;

// What ParseScriptText returns when the error has already been reported
// to the site's OnScriptError.
inline constexpr HRESULT SCRIPT_E_REPORTED = static_cast<HRESULT>(0x80020101u);

// {DB01A1E3-A42B-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScriptSite = {
    0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// {D10F6761-83E9-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScriptSiteWindow = {
    0xD10F6761, 0x83E9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// {BB1A2AE1-A4F9-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScript = {0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// {BB1A2AE2-A4F9-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IActiveScriptParse = {
    0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
// {B8DA6310-E19B-11D0-933C-00A0C90DCAA9}
inline constexpr IID IID_IActiveScriptStats = {
    0xB8DA6310, 0xE19B, 0x11D0, {0x93, 0x3C, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};

// The host side. Slots: GetLCID, GetItemInfo, GetDocVersionString,
// OnScriptTerminate, OnStateChange, OnScriptError, OnEnterScript,
// OnLeaveScript.
struct IActiveScriptSite : IUnknown {
  virtual HRESULT GetLCID(LCID* lcid) = 0;
  // The object (and/or type information) behind a named item; `item` and
  // `type_info` may be null when the mask does not ask for them.
  virtual HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** type_info) = 0;
  virtual HRESULT GetDocVersionString(BSTR* version) = 0;
  virtual HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* excep) = 0;
  virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
  virtual HRESULT OnScriptError(IActiveScriptError* error) = 0;
  virtual HRESULT OnEnterScript() = 0;
  virtual HRESULT OnLeaveScript() = 0;
};

// Slots: GetWindow, EnableModeless.
struct IActiveScriptSiteWindow : IUnknown {
  virtual HRESULT GetWindow(NATIVE_HWND* window) = 0;
  virtual HRESULT EnableModeless(BOOL32 enable) = 0;
};

// The engine. Slots: SetScriptSite, GetScriptSite, SetScriptState,
// GetScriptState, Close, AddNamedItem.
struct IActiveScript : IUnknown {
  virtual HRESULT SetScriptSite(IActiveScriptSite* site) = 0;
  virtual HRESULT GetScriptSite(REFIID riid, void** site) = 0;
  virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
  virtual HRESULT GetScriptState(SCRIPTSTATE* state) = 0;
  // Drops the site, the named items and the script; the engine is unusable
  // afterwards.
  virtual HRESULT Close() = 0;
  virtual HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) = 0;
};

// Slots: InitNew, ParseScriptText.
struct IActiveScriptParse : IUnknown {
  virtual HRESULT InitNew() = 0;
  // `item_name`, `context`, `delimiter`, `result` and `excep` may be null.
  virtual HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR item_name, IUnknown* context, LPCOLESTR delimiter,
                                  DWORD source_context, ULONG starting_line, DWORD flags, VARIANT* result,
                                  EXCEPINFO* excep) = 0;
};

// Slots: GetStat, ResetStats. A statistic is 64 bits split in two halves.
struct IActiveScriptStats : IUnknown {
  virtual HRESULT GetStat(DWORD id, ULONG* high, ULONG* low) = 0;
  virtual HRESULT ResetStats() = 0;
};
