// TActiveProcess: each live instance counts as one running operation; while
// the count is not zero the deferred-call queue runs nothing. The count may
// change on any thread; its lock is held only for the change or the read.
#pragma once

namespace tabulon::services {

class TActiveProcess {
 public:
  TActiveProcess();
  ~TActiveProcess();
  TActiveProcess(const TActiveProcess&) = delete;
  TActiveProcess& operator=(const TActiveProcess&) = delete;

  // The number of live instances.
  static int Count();
};

}  // namespace tabulon::services
