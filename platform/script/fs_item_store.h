// The items of one script, by name (letter case ignored), in the order
// they were added. A name added again hides the earlier item until it is
// removed. Internal to the script engine. GUI thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/script/fs_script.h"

namespace tabulon::fs {

class TfsItemStore {
 public:
  TfsItemStore();
  ~TfsItemStore();
  TfsItemStore(const TfsItemStore&) = delete;
  TfsItemStore& operator=(const TfsItemStore&) = delete;

  // Adds an item; the store owns it. Returns it.
  TfsItem* Add(std::unique_ptr<TfsItem> item);
  // The last added item named `name`; null when none.
  [[nodiscard]] TfsItem* Find(const QString& name) const;
  // Removes (and deletes) the items for which `remove` is true.
  void RemoveIf(const std::function<bool(const TfsItem&)>& remove);
  // With `keep_alive` the removed items are kept, unseen, until
  // ReleaseRemoved or Clear: a compiled or running program may still
  // refer to them.
  struct TRemoveOptions {
    bool keep_alive = false;
  };
  void RemoveIf(const std::function<bool(const TfsItem&)>& remove, TRemoveOptions options);
  // Deletes the items kept alive by earlier removals.
  void ReleaseRemoved();
  // Deletes every item, those kept alive included.
  void Clear();
  [[nodiscard]] int Count() const;
  // The items in the order they were added.
  [[nodiscard]] TfsItem* At(int index) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabulon::fs
