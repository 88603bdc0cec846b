// The program's own registry of COM classes: a program id ("JScript") names
// a class id, and a class id names the class factory that makes its
// objects. CLSIDFromProgID looks a program id up; CoCreateInstance makes an
// object of a registered class and asks it for an interface.
//
// Ownership: the registry holds a reference to each registered factory
// until the class is unregistered or the process ends. Thread rules:
// registration and look-ups from the GUI thread (start-up and tests).
#pragma once

#include <QString>

#include <functional>

#include "platform/com/com_ptr.h"
#include "platform/com/com_types.h"
#include "platform/com/dispatch.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr CLSID CLSID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace tabulon::com {

// Registers (or replaces) the class `clsid` under `prog_id` (program ids
// compare without regard to letter case) with its factory.
void RegisterComClass(const QString& prog_id, const CLSID& clsid, ComPtr<IClassFactory> factory);
// Forgets the class with that program id; nothing when none is registered.
void UnregisterComClass(const QString& prog_id);

// A class factory whose CreateInstance calls `create` (aggregation is
// refused).
using CreateInstanceFunction = std::function<HRESULT(REFIID riid, void** out)>;
[[nodiscard]] ComPtr<IClassFactory> MakeClassFactory(CreateInstanceFunction create);

}  // namespace tabulon::com

// The class id registered under `prog_id`; REGDB_E_CLASSNOTREG with the
// null class id when none is.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);
// Makes an object of the registered class and asks it for `riid`;
// REGDB_E_CLASSNOTREG for a class not registered (the null id included).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);
