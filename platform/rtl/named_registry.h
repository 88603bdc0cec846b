// An ordered list of named factories matched without regard to letter case,
// as the framework's registries keep them (component classes, script
// modules, script languages): registering a name again replaces its
// factory where it stands. Not thread-safe: registries are filled at
// start-up and read on the GUI thread.
#pragma once

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace tabulon::vcl {

template <class Factory>
class TNamedRegistry {
 public:
  struct Entry {
    QString name;
    Factory factory;
  };

  void Register(const QString& name, Factory factory) {
    auto it = Find(name);
    if (it != entries_.end()) {
      it->factory = std::move(factory);
    } else {
      entries_.push_back(Entry{name, std::move(factory)});
    }
  }
  void Unregister(const QString& name) {
    auto it = Find(name);
    if (it != entries_.end()) entries_.erase(it);
  }
  // The factory of `name`; an empty one when it is not registered.
  [[nodiscard]] Factory FactoryOf(const QString& name) const {
    auto it = Find(name);
    return it == entries_.end() ? Factory{} : it->factory;
  }
  [[nodiscard]] bool Contains(const QString& name) const { return Find(name) != entries_.end(); }
  // The names, in registration order.
  [[nodiscard]] std::vector<QString> Names() const {
    std::vector<QString> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_) names.push_back(entry.name);
    return names;
  }
  // The entries, in registration order.
  [[nodiscard]] const std::vector<Entry>& Entries() const { return entries_; }

 private:
  auto Find(const QString& name) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
  }
  auto Find(const QString& name) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
  }

  std::vector<Entry> entries_;
};

}  // namespace tabulon::vcl
