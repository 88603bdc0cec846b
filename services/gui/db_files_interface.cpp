// Finding the database file store among the application's components and
// data modules.
#include "services/gui/db_files_interface.h"

#include "platform/rtl/component.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace tabulon::services {
namespace {

// Asks one component after another for the file store and returns the first one obtained, and
// separately tells store-relative names from disk names by their first characters.
ComPtr<IDBFilesInterface> AskFor(vcl::TComponent* component) {
  void* out = nullptr;
  if (component == nullptr || !component->GetInterface(IID_IDBFilesInterface, &out) || out == nullptr) return {};
  return ComPtr<IDBFilesInterface>::Attached(static_cast<IDBFilesInterface*>(out));
}

}  // namespace

ComPtr<IDBFilesInterface> FindDBFilesInterface(vcl::TComponent* object) {
  // A given object is the whole search: when it offers no store the result is null, with no
  // fallback to the application.
  if (object != nullptr) return AskFor(object);
  vcl::TComponent* application = vcl::Application();
  for (int i = 0; i < application->ComponentCount(); ++i) {
    if (ComPtr<IDBFilesInterface> store = AskFor(application->Components(i))) return store;
  }
  for (int i = 0; i < vcl::DataModuleCount(); ++i) {
    if (ComPtr<IDBFilesInterface> store = AskFor(vcl::DataModules(i))) return store;
  }
  return {};
}

bool IsRelativeFileName(const QString& name) {
  if (name.isEmpty()) return true;
  if (name.startsWith(u'/') || name.startsWith(u'\\')) return false;
  // The size test guards name[1]: "C:\a" is not relative, while the single letter "a" is.
  return !(name.size() >= 2 && name[1] == u':');
}

}  // namespace tabulon::services
