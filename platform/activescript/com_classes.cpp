// The registry of COM classes by program id and class id, and the
// function-backed class factory.
#include "platform/activescript/com_classes.h"

#include "platform/com/com_object.h"

#include <utility>
#include <vector>

namespace {

// Keeps a process-wide list of COM classes and answers look-ups by walking it from the front.
// Registration fills the list; CLSIDFromProgID turns a program id into a class id, and
// CoCreateInstance matches that class id to a factory, which builds the object. Factories made
// here forward creation to a stored function.
struct TClassEntry {
  QString prog_id;
  CLSID clsid;
  ComPtr<IClassFactory> factory;
};

// Built on the first call, so a registration made during another file's static initialisation
// still finds a constructed list.
std::vector<TClassEntry>& Classes() {
  static std::vector<TClassEntry> classes;
  return classes;
}

class TFunctionClassFactory final
    : public TComObject<TFunctionClassFactory, ComInterface<IClassFactory, IID_IClassFactory>> {
 public:
  explicit TFunctionClassFactory(tabulon::com::CreateInstanceFunction create) : create_(std::move(create)) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(riid, out);
  }
  HRESULT LockServer(BOOL32 /*lock*/) override { return S_OK; }

 private:
  tabulon::com::CreateInstanceFunction create_;
};

}  // namespace

namespace tabulon::com {

void RegisterComClass(const QString& prog_id, const CLSID& clsid, ComPtr<IClassFactory> factory) {
  // Dropping the old entry first keeps at most one per program id in any letter case: registering
  // "jscript" after "JScript" replaces it. Class ids are not checked for duplicates.
  UnregisterComClass(prog_id);
  Classes().push_back({prog_id, clsid, std::move(factory)});
}

void UnregisterComClass(const QString& prog_id) {
  std::erase_if(Classes(),
                [&](const TClassEntry& entry) { return entry.prog_id.compare(prog_id, Qt::CaseInsensitive) == 0; });
}

ComPtr<IClassFactory> MakeClassFactory(CreateInstanceFunction create) {
  return MakeObject<TFunctionClassFactory>(std::move(create));
}

}  // namespace tabulon::com

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (prog_id == nullptr || clsid == nullptr) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  const QString name = QString::fromUtf16(prog_id);
  for (const TClassEntry& entry : Classes()) {
    if (entry.prog_id.compare(name, Qt::CaseInsensitive) == 0) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*context*/, REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The null id that a failed CLSIDFromProgID leaves behind ends here, even if a class were
  // registered under it.
  if (clsid == CLSID_NULL) return REGDB_E_CLASSNOTREG;
  for (const TClassEntry& entry : Classes()) {
    // When two program ids share a class id, the entry nearer the front, registered earlier,
    // supplies the factory.
    if (entry.clsid == clsid) {
      // Hold the factory: a class may be unregistered while it creates.
      const ComPtr<IClassFactory> factory = entry.factory;
      return factory->CreateInstance(outer, riid, out);
    }
  }
  return REGDB_E_CLASSNOTREG;
}
