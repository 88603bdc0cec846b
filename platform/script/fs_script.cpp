// The script object's life and its compile, run and evaluate operations;
// its items are in fs_script_items.cpp.
#include "platform/script/fs_script.h"

#include "platform/script/fs_runtime.h"
#include "platform/script/fs_script_impl.h"

namespace tabulon::fs {

TfsScript::Impl::Impl() = default;
TfsScript::Impl::~Impl() = default;

void TfsScript::Impl::DropProgram() { program.reset(); }

TfsScript::TfsScript(vcl::TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {
  impl_->parent = &Library();
}

TfsScript::TfsScript(LibraryTag) : TComponent(nullptr), impl_(std::make_unique<Impl>()) {}

TfsScript::~TfsScript() {
  Destroying();
  impl_->modules.clear();
  impl_->DropProgram();
  impl_->items.Clear();
}

bool TfsScript::Compile() { return false; }
void TfsScript::Execute() {}
bool TfsScript::Run() { return Compile(); }
void TfsScript::Terminate() { impl_->terminate_requested = true; }
bool TfsScript::IsRunning() const { return impl_->running; }
TfsValue TfsScript::Evaluate(const QString&) {
  evaluation_failed_ = true;
  return {};
}
TfsValue TfsScript::CallFunction(const QString&, const TfsValue&) { return {}; }
TfsValue TfsScript::CallFunction1(const QString&, TfsValue&) { return {}; }

}  // namespace tabulon::fs
