// The object handle table and the class tree. Handles map to entries; a
// reverse map gives an object the same handle each time it crosses; a
// hidden watcher component hears of watched components (registered ones and
// keepers) going and drops their entries, deleting what the table owns.
#include "platform/script/fs_objects.h"

#include <QHash>

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/script/fs_errors.h"

namespace tabulon::fs {

namespace {

// Hears of watched components going and hands the notice to the table.
class TfsObjectWatcher : public vcl::TComponent {
 public:
  explicit TfsObjectWatcher(std::function<void(vcl::TComponent*)> gone) : TComponent(nullptr), gone_(std::move(gone)) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfsObjectWatcher"); }

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
    if (operation == vcl::TOperation::opRemove) gone_(component);
  }

 private:
  std::function<void(vcl::TComponent*)> gone_;
};

}  // namespace

struct TfsObjectTable::Impl {
  struct Entry {
    TfsObjectRef ref;
    vcl::TComponent* keeper = nullptr;
    std::function<void(void*)> deleter;  // owned non-component
    bool owns_component = false;         // owned component: deleted with its keeper
  };

  std::unordered_map<uint32_t, Entry> entries;
  std::unordered_map<const void*, uint32_t> by_address;
  std::unordered_map<vcl::TComponent*, std::unordered_set<uint32_t>> kept;  // keeper -> handles
  uint32_t next = 1;
  TfsObjectWatcher watcher{[this](vcl::TComponent* c) { Gone(c); }};

  uint32_t NewHandle() {
    for (;;) {
      const uint32_t h = next++;
      if (next == 0) next = 1;
      if (h != 0 && entries.find(h) == entries.end()) return h;
    }
  }

  void SetKeeper(uint32_t handle, Entry& e, vcl::TComponent* keeper) {
    if (e.keeper == keeper) return;
    if (e.keeper != nullptr) kept[e.keeper].erase(handle);
    e.keeper = keeper;
    if (keeper != nullptr) {
      kept[keeper].insert(handle);
      watcher.FreeNotification(keeper);
    }
  }

  // Drops an entry; returns it so the caller may delete what it owned.
  Entry Take(uint32_t handle) {
    auto it = entries.find(handle);
    Entry e = std::move(it->second);
    entries.erase(it);
    auto a = by_address.find(e.ref.address);
    if (a != by_address.end() && a->second == handle) by_address.erase(a);
    if (e.keeper != nullptr) {
      auto k = kept.find(e.keeper);
      if (k != kept.end()) k->second.erase(handle);
    }
    return e;
  }

  static void Delete(Entry& e) {
    if (e.owns_component) {
      delete e.ref.component;
    } else if (e.deleter) {
      e.deleter(e.ref.address);
    }
  }

  // A watched component is being destroyed: its entry goes, and so do the
  // entries it keeps (owned objects are deleted after the maps are updated,
  // since deleting may report further components going).
  void Gone(vcl::TComponent* component) {
    std::vector<Entry> doomed;
    auto a = by_address.find(static_cast<void*>(component));
    if (a != by_address.end()) {
      // A non-component entry at the same address is stale (its object was
      // deleted without Forget): it is dropped, never deleted again.
      (void)Take(a->second);
    }
    auto k = kept.find(component);
    if (k != kept.end()) {
      const std::unordered_set<uint32_t> handles = std::move(k->second);
      kept.erase(k);
      for (const uint32_t h : handles) {
        if (entries.find(h) == entries.end()) continue;
        entries[h].keeper = nullptr;
        doomed.push_back(Take(h));
      }
    }
    for (Entry& e : doomed) Delete(e);
  }
};

TfsObjectTable& TfsObjectTable::Instance() {
  // Never destroyed: components may outlive any static destruction order.
  static TfsObjectTable* const table = new TfsObjectTable();
  return *table;
}

TfsObjectTable::TfsObjectTable() : impl_(std::make_unique<Impl>()) {}
TfsObjectTable::~TfsObjectTable() = default;

uint32_t TfsObjectTable::HandleOfComponent(vcl::TComponent* component, const QString& class_name) {
  if (component == nullptr) return 0;
  const QString name = class_name.isEmpty() ? component->ClassName() : class_name;
  auto a = impl_->by_address.find(static_cast<void*>(component));
  if (a != impl_->by_address.end()) {
    Impl::Entry& e = impl_->entries[a->second];
    if (e.ref.component == component) {
      // A more derived declared class describes it better.
      if (e.ref.class_name.compare(name, Qt::CaseInsensitive) != 0 &&
          TfsClassTree::Instance().InheritsFrom(name, e.ref.class_name)) {
        e.ref.class_name = name;
      }
      return a->second;
    }
    impl_->Take(a->second);  // a borrowed object at this address went unannounced
  }
  const uint32_t h = impl_->NewHandle();
  Impl::Entry e;
  e.ref = TfsObjectRef{h, name, component, static_cast<void*>(component), typeid(vcl::TComponent)};
  impl_->entries.emplace(h, std::move(e));
  impl_->by_address[static_cast<void*>(component)] = h;
  impl_->watcher.FreeNotification(component);
  return h;
}

uint32_t TfsObjectTable::HandleOfCreated(vcl::TComponent* component, const QString& class_name,
                                         vcl::TComponent* script) {
  if (component->Owner() != nullptr) return HandleOfComponent(component, class_name);
  return AdoptComponent(component, class_name, script);
}

uint32_t TfsObjectTable::AdoptComponent(vcl::TComponent* component, const QString& class_name,
                                        vcl::TComponent* keeper) {
  const uint32_t h = HandleOfComponent(component, class_name);
  if (h == 0) return 0;
  Impl::Entry& e = impl_->entries[h];
  e.owns_component = true;
  impl_->SetKeeper(h, e, keeper);
  return h;
}

uint32_t TfsObjectTable::Register(void* address, std::type_index type, const QString& class_name, TfsObjectLife life) {
  if (address == nullptr) return 0;
  auto a = impl_->by_address.find(address);
  if (a != impl_->by_address.end()) {
    const uint32_t h = a->second;
    Impl::Entry& e = impl_->entries[h];
    if (e.ref.component != nullptr) return h;
    if (e.ref.type == type) {
      if (e.ref.class_name.compare(class_name, Qt::CaseInsensitive) != 0 &&
          TfsClassTree::Instance().InheritsFrom(class_name, e.ref.class_name)) {
        e.ref.class_name = class_name;
      }
      if (!e.deleter && life.deleter) {
        e.deleter = std::move(life.deleter);
        impl_->SetKeeper(h, e, life.keeper);
      }
      return h;
    }
    impl_->Take(h);  // another object now lives at that address
  }
  const uint32_t h = impl_->NewHandle();
  Impl::Entry e;
  e.ref = TfsObjectRef{h, class_name, nullptr, address, type};
  e.deleter = std::move(life.deleter);
  Impl::Entry& placed = impl_->entries.emplace(h, std::move(e)).first->second;
  impl_->SetKeeper(h, placed, life.keeper);
  impl_->by_address[address] = h;
  return h;
}

const TfsObjectRef* TfsObjectTable::Find(uint32_t handle) const {
  auto it = impl_->entries.find(handle);
  return it == impl_->entries.end() ? nullptr : &it->second.ref;
}

const TfsObjectRef* TfsObjectTable::Resolve(const TfsValue& value, const QString& expected_class,
                                            TResolveOptions options) const {
  auto invalid = [&]() -> EfsValueError {
    return EfsValueError(QStringLiteral("Invalid object reference: %1 expected").arg(expected_class));
  };
  uint32_t handle = 0;
  switch (value.Type()) {
    case TfsValueType::Object:
    case TfsValueType::Empty:
    case TfsValueType::Null: handle = value.AsHandle(); break;
    case TfsValueType::Integer:
      if (value.AsInteger() < 0 || value.AsInteger() > int64_t{UINT32_MAX}) throw invalid();
      handle = value.AsHandle();
      break;
    default: throw invalid();
  }
  if (handle == 0) {
    if (options.allow_nil) return nullptr;
    throw EfsValueError(QStringLiteral("Object reference is nil: %1 expected").arg(expected_class));
  }
  const TfsObjectRef* ref = Find(handle);
  if (ref == nullptr) throw invalid();
  if (expected_class.isEmpty()) return ref;
  const TfsClassTree& tree = TfsClassTree::Instance();
  // A class the tree does not know (a component's own class name) counts
  // as its nearest known kind.
  QString kind = ref->class_name;
  if (!tree.IsKnown(kind) && kind.compare(expected_class, Qt::CaseInsensitive) != 0) {
    kind = ref->component != nullptr ? QStringLiteral("TComponent") : QStringLiteral("TObject");
  }
  if (!tree.InheritsFrom(kind, expected_class)) {
    throw EfsValueError(QStringLiteral("Invalid object reference: %1 expected, the object is a %2")
                            .arg(expected_class, ref->class_name));
  }
  return ref;
}

void TfsObjectTable::Free(uint32_t handle) {
  auto it = impl_->entries.find(handle);
  if (it == impl_->entries.end()) throw EfsValueError(QStringLiteral("Invalid object reference"));
  if (vcl::TComponent* c = it->second.ref.component) {
    // Its destruction removes the entry (and what it keeps).
    delete c;
    return;
  }
  Impl::Entry e = impl_->Take(handle);
  Impl::Delete(e);
}

void TfsObjectTable::Forget(const void* address) {
  auto a = impl_->by_address.find(address);
  if (a == impl_->by_address.end()) return;
  Impl::Entry e = impl_->Take(a->second);
  if (e.ref.component != nullptr && impl_->kept.find(e.ref.component) == impl_->kept.end()) {
    impl_->watcher.RemoveFreeNotification(e.ref.component);
  }
}

size_t TfsObjectTable::Count() const { return impl_->entries.size(); }

// ----- class tree -----

struct TfsClassTree::Impl {
  struct Node {
    QString name;
    QString parent;
  };
  QHash<QString, Node> nodes;  // upper-case name -> node

  [[nodiscard]] const Node* Lookup(const QString& name) const {
    auto it = nodes.constFind(name.toUpper());
    return it == nodes.constEnd() ? nullptr : &it.value();
  }
};

TfsClassTree& TfsClassTree::Instance() {
  static TfsClassTree* const tree = new TfsClassTree();
  return *tree;
}

TfsClassTree::TfsClassTree() : impl_(std::make_unique<Impl>()) { AddClass(QStringLiteral("TObject"), {}); }
TfsClassTree::~TfsClassTree() = default;

void TfsClassTree::AddClass(const QString& name, const QString& parent) {
  if (name.isEmpty()) return;
  const QString key = name.toUpper();
  if (impl_->nodes.contains(key)) return;
  // Every class but the root derives from TObject.
  QString p = parent;
  if (p.isEmpty() && key != u"TOBJECT") p = QStringLiteral("TObject");
  impl_->nodes.insert(key, Impl::Node{name, p});
}

bool TfsClassTree::IsKnown(const QString& name) const { return impl_->Lookup(name) != nullptr; }

bool TfsClassTree::InheritsFrom(const QString& name, const QString& ancestor) const {
  if (name.compare(ancestor, Qt::CaseInsensitive) == 0) return true;
  QString current = name;
  // Bounded walk: a parent cycle cannot hang it.
  for (int depth = 0; depth < 256; ++depth) {
    const Impl::Node* node = impl_->Lookup(current);
    if (node == nullptr || node->parent.isEmpty()) return false;
    current = node->parent;
    if (current.compare(ancestor, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString TfsClassTree::ParentOf(const QString& name) const {
  const Impl::Node* node = impl_->Lookup(name);
  return node == nullptr ? QString() : node->parent;
}

}  // namespace tabulon::fs
