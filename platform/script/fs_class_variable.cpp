// A declared script class: its constructor, methods, properties, indexed
// properties and events, each kept under its upper-case name. Lookups
// stay in this class; the runtime walks the parents through the class
// tree.
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/script/fs_script.h"

namespace tabulon::fs {
namespace {

// Members by upper-case name. Nodes keep their address when others are
// added, so the pointers lookups return stay valid; a redeclaration
// overwrites the member in place.
template <class T>
using MemberMap = std::unordered_map<QString, T>;

// Folds the name itself, so callers may pass any spelling, and reports a missing name as null
// instead of throwing.
template <class T>
const T* FindMember(const MemberMap<T>& map, const QString& name) {
  const auto found = map.find(name.toUpper());
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

// Separate maps mean that a method and a property may share a name without one replacing the
// other. The constructor sits outside them in a single slot, so a later declaration replaces the
// earlier one.
struct TfsClassVariable::Members {
  std::optional<TMethodInfo> constructor;
  MemberMap<TMethodInfo> methods;
  MemberMap<TPropertyInfo> properties;
  MemberMap<TIndexedPropertyInfo> indexed_properties;
  MemberMap<TEventInfo> events;
  QString default_property;  // upper-case name; "" when none
};

TfsClassVariable::TfsClassVariable(QString name, QString parent, const void* added_by)
    : TfsItem(TfsItemKind::Class, name, name, added_by),
      parent_(std::move(parent)),
      members_(std::make_unique<Members>()) {
  // The parent argument has been moved from by now, so the stored parent_ is what gets registered.
  TfsClassTree::Instance().AddClass(Name(), parent_);
}

// Defined here, where Members is complete, because unique_ptr cannot delete an incomplete type.
TfsClassVariable::~TfsClassVariable() = default;

void TfsClassVariable::AddConstructor(const QString& syntax, TfsCallMethodEvent handler) {
  TfsDeclaration declaration = ParseDeclaration(syntax);
  members_->constructor = TMethodInfo{.declaration = std::move(declaration), .handler = std::move(handler)};
}

void TfsClassVariable::AddMethod(const QString& syntax, TfsCallMethodEvent handler) {
  TfsDeclaration declaration = ParseDeclaration(syntax);
  // A constructor declared through AddMethod lands in the same slot AddConstructor fills, so
  // Constructor() returns it and FindMethod does not.
  if (declaration.kind == TfsRoutineKind::Constructor) {
    members_->constructor = TMethodInfo{.declaration = std::move(declaration), .handler = std::move(handler)};
    return;
  }
  // The key must be taken before the declaration is moved into the map entry below.
  const QString key = declaration.name.toUpper();
  members_->methods.insert_or_assign(key,
                                     TMethodInfo{.declaration = std::move(declaration), .handler = std::move(handler)});
}

void TfsClassVariable::AddProperty(const QString& name, const QString& type, TfsGetValueEvent getter,
                                   TfsSetValueEvent setter) {
  members_->properties.insert_or_assign(
      name.toUpper(),
      TPropertyInfo{.name = name, .type = type, .getter = std::move(getter), .setter = std::move(setter)});
}

void TfsClassVariable::AddIndexProperty(const QString& syntax, TfsCallMethodEvent handler,
                                        TIndexedPropertyOptions options) {
  TfsDeclaration declaration = ParsePropertyDeclaration(syntax);
  const QString key = declaration.name.toUpper();
  // Keeps the default in step with redeclarations. If Items is declared as default and then Cells
  // is, Cells takes over; redeclaring Items without the option changes nothing, while redeclaring
  // Cells without it leaves the class with no default.
  if (options.is_default) {
    members_->default_property = key;
  } else if (members_->default_property == key) {
    members_->default_property.clear();
  }
  members_->indexed_properties.insert_or_assign(
      key,
      TIndexedPropertyInfo{.declaration = std::move(declaration), .handler = std::move(handler), .options = options});
}

void TfsClassVariable::AddEvent(const QString& name, const QString& type, TfsEventBinder binder) {
  members_->events.insert_or_assign(name.toUpper(),
                                    TEventInfo{.name = name, .type = type, .binder = std::move(binder)});
}

const TfsClassVariable::TMethodInfo* TfsClassVariable::FindMethod(const QString& name) const {
  return FindMember(members_->methods, name);
}

// Null means that no constructor was declared on this class itself; the parent is not consulted.
const TfsClassVariable::TMethodInfo* TfsClassVariable::Constructor() const {
  return members_->constructor ? &*members_->constructor : nullptr;
}

const TfsClassVariable::TPropertyInfo* TfsClassVariable::FindProperty(const QString& name) const {
  return FindMember(members_->properties, name);
}

const TfsClassVariable::TIndexedPropertyInfo* TfsClassVariable::FindIndexProperty(const QString& name) const {
  return FindMember(members_->indexed_properties, name);
}

// Goes through the map again instead of holding a pointer. The stored key is found because
// AddIndexProperty inserts the entry in the same call that sets the name.
const TfsClassVariable::TIndexedPropertyInfo* TfsClassVariable::DefaultProperty() const {
  if (members_->default_property.isEmpty()) return nullptr;
  return FindMember(members_->indexed_properties, members_->default_property);
}

const TfsClassVariable::TEventInfo* TfsClassVariable::FindEvent(const QString& name) const {
  return FindMember(members_->events, name);
}

}  // namespace tabulon::fs
