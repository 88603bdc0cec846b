// The one table of objects that scripts hold. An object crosses between a
// script and the program as a 32-bit handle (0 is nil), never as an
// address: a handle that was never issued, whose object has gone, or whose
// object is not of the class a caller expects is a run-time error naming
// the expected class, not a crash.
//
// Also the class tree of declared script classes (name -> parent), shared
// by every script, that tells whether a class is a given class or derives
// from it.
//
// Ownership: the table never owns an object unless it was registered with
// a deleter. Components are watched (free notification): when one is
// destroyed anywhere, its handle goes. Other objects live until Forget, the
// script's Free, or the end of their keeper component. Handles are not
// reused while the process runs (32-bit counter; on wrap-around live
// handles are skipped). GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/rtl/component.h"
#include "platform/script/fs_value.h"

namespace tabulon::fs {

// What the table knows of a live object.
struct TfsObjectRef {
  uint32_t handle = 0;
  // The declared script class it was registered as ("TStringList").
  QString class_name;
  // The object as a component, when it is one (watched for its end).
  vcl::TComponent* component = nullptr;
  // The object's address as the C++ type it was registered with.
  void* address = nullptr;
  std::type_index type = typeid(void);

  // The object as T: for a component a dynamic cast, otherwise the address
  // when it was registered as exactly T; null when it is not a T.
  template <class T>
  [[nodiscard]] T* As() const {
    if constexpr (std::is_base_of_v<vcl::TComponent, T>) {
      if (component != nullptr) return dynamic_cast<T*>(component);
    }
    return type == std::type_index(typeid(T)) ? static_cast<T*>(address) : nullptr;
  }
};

// How long a registered object's handle lives, when it is no component.
struct TfsObjectLife {
  // The handle goes (and an owned object is deleted) when this component
  // is destroyed. Null: only Forget or Free end it.
  vcl::TComponent* keeper = nullptr;
  // Set: the table owns the object and deletes it through this on Free or
  // at the keeper's end.
  std::function<void(void*)> deleter;
};

class TfsObjectTable {
 public:
  [[nodiscard]] static TfsObjectTable& Instance();

  // The handle of a component, registered as `class_name` (its own handle
  // when it has one already). The handle goes when the component does.
  [[nodiscard]] uint32_t HandleOfComponent(vcl::TComponent* component, const QString& class_name);
  // The handle of a component the table owns until `keeper` is destroyed
  // (then it is deleted, unless it went before): a component a script
  // created without an owner. A component already registered keeps its
  // handle and becomes owned.
  [[nodiscard]] uint32_t AdoptComponent(vcl::TComponent* component, const QString& class_name, vcl::TComponent* keeper);
  // The handle of a component a script's constructor made: with an owner
  // the owner frees it; without one it is adopted by `script` (the
  // calling script), which frees it at its end.
  [[nodiscard]] uint32_t HandleOfCreated(vcl::TComponent* component, const QString& class_name,
                                         vcl::TComponent* script);
  // The handle of any other object, registered as exactly T.
  template <class T>
  [[nodiscard]] uint32_t HandleOf(T* object, const QString& class_name, TfsObjectLife life = {}) {
    return Register(static_cast<void*>(object), std::type_index(typeid(T)), class_name, std::move(life));
  }
  // The value holding a handle (nil for a null object).
  template <class T>
  [[nodiscard]] TfsValue ValueOf(T* object, const QString& class_name, TfsObjectLife life = {}) {
    if (object == nullptr) return TfsValue::MakeObject(0);
    if constexpr (std::is_base_of_v<vcl::TComponent, T>) {
      return TfsValue::MakeObject(HandleOfComponent(object, class_name));
    } else {
      return TfsValue::MakeObject(HandleOf(object, class_name, std::move(life)));
    }
  }

  // The live object of `handle`; null when unknown or gone.
  [[nodiscard]] const TfsObjectRef* Find(uint32_t handle) const;
  // The object a value holds (object value, or integer taken as handle),
  // which must be live and of `expected_class` or a class derived from it.
  // Nil (handle 0, Empty or Null) gives null when `allow_nil`, else the
  // error. Errors raise EfsValueError naming `expected_class`.
  struct TResolveOptions {
    bool allow_nil = true;
  };
  [[nodiscard]] const TfsObjectRef* Resolve(const TfsValue& value, const QString& expected_class,
                                            TResolveOptions options) const;
  [[nodiscard]] const TfsObjectRef* Resolve(const TfsValue& value, const QString& expected_class) const {
    return Resolve(value, expected_class, TResolveOptions{});
  }

  // Frees an object for a script's Free: an owned object through its
  // deleter, a component by deleting it; a borrowed object only loses its
  // handle. Unknown handles raise EfsValueError.
  void Free(uint32_t handle);
  // The object's handle goes (without deleting it); unknown addresses are
  // ignored. Owners of borrowed objects call it before deleting them.
  void Forget(const void* address);
  [[nodiscard]] size_t Count() const;

 private:
  TfsObjectTable();
  ~TfsObjectTable();
  uint32_t Register(void* address, std::type_index type, const QString& class_name, TfsObjectLife life);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The classes scripts know, by name (letter case ignored): each with its
// parent. Filled as scripts declare classes; every script declares the same
// ones, so one tree serves all.
class TfsClassTree {
 public:
  [[nodiscard]] static TfsClassTree& Instance();
  // Declares `name` with `parent` ("" for the root TObject). Declaring a
  // name again keeps the first parent.
  void AddClass(const QString& name, const QString& parent);
  [[nodiscard]] bool IsKnown(const QString& name) const;
  // True when `name` is `ancestor` or derives from it.
  [[nodiscard]] bool InheritsFrom(const QString& name, const QString& ancestor) const;
  [[nodiscard]] QString ParentOf(const QString& name) const;

 private:
  TfsClassTree();
  ~TfsClassTree();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::fs
