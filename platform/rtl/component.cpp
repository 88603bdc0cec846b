// The component's owner list, loading state and removal notices.
#include "platform/rtl/component.h"

#include <QObject>

#include <algorithm>

namespace tabulon::vcl {
namespace {

void Erase(std::vector<TComponent*>& list, TComponent* component) {
  list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Those that asked to hear of this component learn it goes; each also
  // drops this component from its own list.
  while (!free_notifies_.empty()) {
    TComponent* other = free_notifies_.back();
    free_notifies_.pop_back();
    Erase(other->free_notifies_, this);
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : components_) {
    if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c;
  }
  return nullptr;
}

void TComponent::SetDesigning(bool on) {
  if (on) {
    state_ |= csDesigning;
  } else {
    state_ &= static_cast<uint8_t>(~csDesigning);
  }
}

void TComponent::BeginLoading() {
  state_ |= csLoading;
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading() {
  // A Loaded handler may create or free components: walk a copy and skip
  // those that went meanwhile.
  const std::vector<TComponent*> owned = components_;
  for (TComponent* c : owned) {
    if (std::find(components_.begin(), components_.end(), c) != components_.end()) c->EndLoading();
  }
  if (IsLoading()) Loaded();
}

void TComponent::Loaded() { state_ &= static_cast<uint8_t>(~csLoading); }

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end()) {
    free_notifies_.push_back(component);
  }
  if (std::find(component->free_notifies_.begin(), component->free_notifies_.end(), this) ==
      component->free_notifies_.end()) {
    component->free_notifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  Erase(free_notifies_, component);
  Erase(component->free_notifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Owned components hear of what their owner hears, as the framework
  // passes notices down; a copy, since a handler may free components.
  const std::vector<TComponent*> owned = components_;
  for (size_t i = 0; i < owned.size(); ++i) {
    TComponent* c = owned[i];
    if (c == component) continue;
    // Still owned: at its place when no handler changed the list (the
    // common case, kept linear for owners of many components), else found.
    const bool owned_still = (i < components_.size() && components_[i] == c) ||
                             std::find(components_.begin(), components_.end(), c) != components_.end();
    if (owned_still) c->Notification(component, operation);
  }
}

void TComponent::Destroying() {
  if (IsDestroying()) return;
  state_ |= csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::InsertComponent(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  Erase(components_, component);
  component->owner_ = nullptr;
  Notification(component, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Its destructor removes it from this list (and tells this owner).
    delete last;
    if (!components_.empty() && components_.back() == last) components_.pop_back();
  }
}

bool InheritsFromAny(const QObject* object, const TClassList& classes) {
  return std::any_of(classes.begin(), classes.end(), [object](const TClass& c) { return c.Matches(object); });
}

bool InheritsFromAny(const TComponent* component, const TClassList& classes) {
  return std::any_of(classes.begin(), classes.end(), [component](const TClass& c) { return c.Matches(component); });
}

TComponent* AsComponent(QObject* object) { return dynamic_cast<TComponent*>(object); }

QString ComponentName(const QObject* object) {
  if (object == nullptr) return QString();
  if (const auto* c = dynamic_cast<const TComponent*>(object)) return c->Name();
  return object->objectName();
}

intptr_t ComponentTag(const QObject* object) {
  const auto* c = dynamic_cast<const TComponent*>(object);
  return c != nullptr ? c->Tag() : 0;
}

bool TComponent::GetInterface(const IID&, void** out) {
  if (out != nullptr) *out = nullptr;
  return false;
}

}  // namespace tabulon::vcl
