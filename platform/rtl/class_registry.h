// The class registry: components that file readers create by class name
// ("TQRLabel", "TClientDataSet"). A class is registered once with a factory
// that makes a component of it for a given owner; names are matched without
// regard to letter case, as the framework's streaming system does.
// Registration and lookup are for the GUI thread (start-up registers).
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/rtl/component.h"

namespace tabulon::vcl {

// Makes a component of a registered class, owned by `owner` (may be null).
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Registers `class_name`; registering a name again replaces its factory.
void RegisterClass(const QString& class_name, TComponentFactory factory);
// Registers T under T's class name; T must be constructible from an owner.
template <class T>
void RegisterClass(const QString& class_name) {
  RegisterClass(class_name, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
void UnRegisterClass(const QString& class_name);

// The factory of `class_name`, or an empty one when it is not registered.
[[nodiscard]] TComponentFactory FindClass(const QString& class_name);
[[nodiscard]] bool IsClassRegistered(const QString& class_name);
// A new component of `class_name` owned by `owner`; null when the class is
// not registered. The caller (or the owner) frees it.
[[nodiscard]] TComponent* CreateComponentOfClass(const QString& class_name, TComponent* owner);
// The registered names, in registration order.
[[nodiscard]] std::vector<QString> RegisteredClassNames();

}  // namespace tabulon::vcl
