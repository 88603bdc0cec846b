// The report editor component: creation, attaching to the report, element
// parameters and the label caption helper.
#include "reports/editor/repo_edit.h"

#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"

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
  if (FThForm != nullptr && FThReport->Owner() == FThForm) return FThForm;
  return FThReport;
}

void TRepoEdit::CheckAttached() const {
  if (FThReport == nullptr) throw ERepoEditError(QStringLiteral("The report editor has no report"));
}

void TRepoEdit::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  vcl::TComponent::Notification(component, operation);
}

namespace {
TDopParam* FindDopParam(const vcl::TComponent& sender, const QString& param_name) {
  for (int i = 0; i < sender.ComponentCount(); ++i) {
    auto* param = dynamic_cast<TDopParam*>(sender.Components(i));
    if (param != nullptr && param->ParamName.compare(param_name, Qt::CaseInsensitive) == 0) return param;
  }
  return nullptr;
}
}  // namespace

void TRepoEdit::SetDopParam(vcl::TComponent* sender, const QString& param_name, const QString& param_value) {
  if (sender == nullptr) return;
  TDopParam* param = FindDopParam(*sender, param_name);
  if (param == nullptr) {
    param = new TDopParam(sender);
    param->ParamName = param_name;
  }
  param->Value = param_value;
}

QString TRepoEdit::GetDopParam(vcl::TComponent* sender, const QString& param_name) const {
  const TDopParam* param = sender != nullptr ? FindDopParam(*sender, param_name) : nullptr;
  return param != nullptr ? param->Value : QString();
}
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
