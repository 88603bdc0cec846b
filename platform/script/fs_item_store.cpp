// The items of one script: a list in the order they were added, and an
// index by upper-case name pointing at the last item added under each
// name. Removing items rebuilds the index, so an item hidden by a later
// one of the same name shows again.
#include "platform/script/fs_item_store.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace tabulon::fs {

struct TfsItemStore::Impl {
  std::vector<std::unique_ptr<TfsItem>> items;
  QHash<QString, TfsItem*> by_name;
  std::vector<std::unique_ptr<TfsItem>> kept_alive;  // removed, still referred to

  void Rebuild() {
    by_name.clear();
    for (const auto& item : items) by_name.insert(item->Name().toUpper(), item.get());
  }
};

TfsItemStore::TfsItemStore() : impl_(std::make_unique<Impl>()) {}
TfsItemStore::~TfsItemStore() = default;

TfsItem* TfsItemStore::Add(std::unique_ptr<TfsItem> item) {
  TfsItem* added = item.get();
  impl_->items.push_back(std::move(item));
  impl_->by_name.insert(added->Name().toUpper(), added);
  return added;
}

TfsItem* TfsItemStore::Find(const QString& name) const { return impl_->by_name.value(name.toUpper(), nullptr); }

void TfsItemStore::RemoveIf(const std::function<bool(const TfsItem&)>& remove) { RemoveIf(remove, TRemoveOptions{}); }

void TfsItemStore::RemoveIf(const std::function<bool(const TfsItem&)>& remove, TRemoveOptions options) {
  // The predicate runs over every item before anything moves, so one that
  // throws leaves the store as it was. Removed items are deleted only
  // after the list is consistent again: a destructor may reach back into
  // the script.
  std::vector<bool> drop;
  drop.reserve(impl_->items.size());
  for (const auto& item : impl_->items) drop.push_back(remove(*item));
  if (std::find(drop.begin(), drop.end(), true) == drop.end()) return;
  std::vector<std::unique_ptr<TfsItem>> removed;
  std::vector<std::unique_ptr<TfsItem>> kept;
  kept.reserve(impl_->items.size());
  for (size_t i = 0; i < impl_->items.size(); ++i) (drop[i] ? removed : kept).push_back(std::move(impl_->items[i]));
  impl_->items = std::move(kept);
  impl_->Rebuild();
  if (options.keep_alive) {
    for (auto& item : removed) impl_->kept_alive.push_back(std::move(item));
  }
  removed.clear();
}

void TfsItemStore::ReleaseRemoved() {
  std::vector<std::unique_ptr<TfsItem>> released = std::move(impl_->kept_alive);
  impl_->kept_alive.clear();
  released.clear();
}

void TfsItemStore::Clear() {
  std::vector<std::unique_ptr<TfsItem>> removed = std::move(impl_->items);
  impl_->items.clear();
  impl_->by_name.clear();
  removed.clear();
  ReleaseRemoved();
}

int TfsItemStore::Count() const { return static_cast<int>(impl_->items.size()); }

TfsItem* TfsItemStore::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return impl_->items[static_cast<size_t>(index)].get();
}

}  // namespace tabulon::fs
