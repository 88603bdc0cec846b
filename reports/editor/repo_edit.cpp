// The report editor component: creation, attaching to the report, element
// parameters and the label caption helper.
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

TDopParam::TDopParam(vcl::TComponent* owner) : vcl::TComponent(owner) {}

int TVarStrings::Add(const QString& line) {
  lines_.push_back(line);
  objects_.emplace_back();
  return Count() - 1;
}

int TVarStrings::AddObject(const QString& line, const TVarListObject& object) {
  lines_.push_back(line);
  objects_.emplace_back(object);
  return Count() - 1;
}

void TVarStrings::Clear() {
  lines_.clear();
  objects_.clear();
}

const TVarListObject* TVarStrings::Objects(int index) const {
  const auto& object = objects_.at(static_cast<size_t>(index));
  return object ? &*object : nullptr;
}

TRepoEdit::TRepoEdit(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TRepoEdit::~TRepoEdit() = default;

void TRepoEdit::Loaded() { vcl::TComponent::Loaded(); }

vcl::TComponent* TRepoEdit::GetElementsOwner() const {
  CheckAttached();
  return nullptr;
}

void TRepoEdit::CheckAttached() const {
  if (FThReport == nullptr) throw ERepoEditError(QStringLiteral("The report editor has no report"));
}

void TRepoEdit::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
}

void TRepoEdit::SetDopParam(vcl::TComponent*, const QString&, const QString&) {}
QString TRepoEdit::GetDopParam(vcl::TComponent*, const QString&) const { return QString(); }
void TRepoEdit::SaveDopParams(vcl::TComponent*, vcl::TStringList&) const {}
bool TRepoEdit::SetQRLabelCaption(const QString&, const QString&) { return false; }

namespace {
TRepoEdit::EditHook& EditHookSlot() {
  static TRepoEdit::EditHook hook;
  return hook;
}
}  // namespace

TRepoEdit::EditHook TRepoEdit::SetEditHook(EditHook hook) {
  EditHook previous = std::move(EditHookSlot());
  EditHookSlot() = std::move(hook);
  return previous;
}

void TRepoEdit::Edit() {
  CheckAttached();
  if (!EditHookSlot()) throw ERepoEditError(QStringLiteral("The report designer is not available"));
  EditHookSlot()(*this);
}

}  // namespace tabulon::reports
