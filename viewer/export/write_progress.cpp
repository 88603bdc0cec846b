// The installed factory of the writers' default progress.
#include "viewer/export/write_progress.h"

#include <utility>

namespace tabulon::viewer {
namespace {
TWriteProgressFactory& Factory() {
  static TWriteProgressFactory factory;
  return factory;
}
}  // namespace

TWriteProgressFactory SetDefaultWriteProgressFactory(TWriteProgressFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<TWriteProgress> NewDefaultWriteProgress(const QString& text) {
  return Factory() ? Factory()(text) : nullptr;
}

}  // namespace tabulon::viewer
