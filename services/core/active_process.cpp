// The running-operation count under one process-wide lock.
#include "services/core/active_process.h"

#include <mutex>

namespace tabulon::services {
namespace {
std::mutex g_lock;
int g_count = 0;
}  // namespace

TActiveProcess::TActiveProcess() {
  std::lock_guard lock(g_lock);
  ++g_count;
}

TActiveProcess::~TActiveProcess() {
  std::lock_guard lock(g_lock);
  --g_count;
}

int TActiveProcess::Count() {
  std::lock_guard lock(g_lock);
  return g_count;
}

}  // namespace tabulon::services
