// TComponent: the framework's component. A component has an owner that
// frees it, a name, a tag, the class name under which settings files and
// messages know its class, a loading state ended by Loaded, and removal
// notices: when a component goes, its owner and every component that asked
// for a free notice hear of it through Notification(opRemove).
//
// Ownership: an owner frees the components it owns when it is destroyed,
// the last inserted first. Components that are also widgets may be freed
// by their Qt parent first; they then leave their owner's list as any
// component does. Returned component pointers stay valid until that
// component is destroyed (its owner hears of it). GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com/com_types.h"

class QObject;

namespace tabulon::vcl {

enum class TOperation : uint8_t { opInsert, opRemove };

// Component state flags.
enum TComponentStateFlag : uint8_t {
  csLoading = 1,     // being read from its form's design; Loaded ends it
  csDestroying = 2,  // its destruction (or its owner's) has begun
  csDesigning = 4,   // marked as in design: placement changes do not act
};

class TComponent {
 public:
  // `owner` null: the component is owned by none and freed by its creator.
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The class name as settings files see it ("TMainForm"), never the C++
  // type name.
  [[nodiscard]] virtual QString ClassName() const = 0;

  [[nodiscard]] TComponent* Owner() const { return owner_; }
  [[nodiscard]] const QString& Name() const { return name_; }
  virtual void SetName(const QString& name) { name_ = name; }
  [[nodiscard]] intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  // The components this one owns, in insertion order.
  [[nodiscard]] int ComponentCount() const { return static_cast<int>(components_.size()); }
  [[nodiscard]] TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // The first owned component whose name equals `name` without regard to
  // letter case; null when none.
  [[nodiscard]] TComponent* FindComponent(const QString& name) const;

  [[nodiscard]] uint8_t ComponentState() const { return state_; }
  [[nodiscard]] bool IsLoading() const { return (state_ & csLoading) != 0; }
  [[nodiscard]] bool IsDestroying() const { return (state_ & csDestroying) != 0; }
  [[nodiscard]] bool IsDesigning() const { return (state_ & csDesigning) != 0; }
  void SetDesigning(bool on);

  // Loading as from a form's design: BeginLoading marks this component and
  // those it owns as loading; EndLoading calls Loaded on each, owned ones
  // first, which clears the mark.
  void BeginLoading();
  void EndLoading();
  virtual void Loaded();

  // Removal notices: `component` is told (Notification opRemove) when this
  // component is destroyed; it is dropped from the list when it goes first.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // The component as a Qt object, when it is one (forms and controls);
  // null for plain components.
  [[nodiscard]] virtual QObject* AsObject() { return nullptr; }

  // The interface `iid` when this component implements it: true, with
  // *out set to it and a reference added. The default implements none.
  [[nodiscard]] virtual bool GetInterface(const IID& iid, void** out);

 protected:
  // A component of this owner, or one this component asked to hear of, is
  // inserted or goes. The default passes the notice on to every owned
  // component. Called during the other component's destruction: it must
  // only drop references to it.
  virtual void Notification(TComponent* component, TOperation operation);

  // Marks this component and those it owns as being destroyed.
  void Destroying();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();

  TComponent* owner_ = nullptr;
  QString name_;
  intptr_t tag_ = 0;
  uint8_t state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;  // both directions, as the framework keeps them
};

// A class reference, as class lists hold them: it tells whether an object
// inherits from the class. Made by ClassOf<T>().
struct TClass {
  bool (*object)(const QObject*) = nullptr;
  bool (*component)(const TComponent*) = nullptr;

  [[nodiscard]] bool Matches(const QObject* o) const { return o != nullptr && object(o); }
  [[nodiscard]] bool Matches(const TComponent* c) const { return c != nullptr && component(c); }
};

template <class T>
TClass ClassOf() {
  return TClass{[](const QObject* o) { return dynamic_cast<const T*>(o) != nullptr; },
                [](const TComponent* c) { return dynamic_cast<const T*>(c) != nullptr; }};
}

using TClassList = std::vector<TClass>;

// True when `object` (or `component`) inherits from one of `classes`.
[[nodiscard]] bool InheritsFromAny(const QObject* object, const TClassList& classes);
[[nodiscard]] bool InheritsFromAny(const TComponent* component, const TClassList& classes);

// A method pointer: the code and the object it belongs to (`Data`), so a
// component that chained itself in can tell whether a handler is still its
// own before it puts the previous one back.
template <class... Args>
struct TMethod {
  std::function<void(Args...)> Code;
  const void* Data = nullptr;

  explicit operator bool() const { return static_cast<bool>(Code); }
  void operator()(Args... args) const {
    if (Code) Code(args...);
  }
};

using TNotifyEvent = TMethod<TComponent*>;
using TCloseQueryEvent = TMethod<TComponent*, bool&>;

// The component's name when `object` is a component, else its Qt object
// name; its tag when it is a component, else 0.
[[nodiscard]] QString ComponentName(const QObject* object);
[[nodiscard]] intptr_t ComponentTag(const QObject* object);
// `object` as a component (null when it is none).
[[nodiscard]] TComponent* AsComponent(QObject* object);

}  // namespace tabulon::vcl
