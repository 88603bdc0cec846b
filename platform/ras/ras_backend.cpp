// The default dial-up backend of this system: no modem and no dial-up
// service, so there is no active connection and no phonebook entry, and no
// dial dialog; and the switch between it and an installed backend.
#include "platform/ras/ras_api.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tabulon::ras {

namespace {

class TNoDialUpBackend final : public IRasBackend {
 public:
  [[nodiscard]] bool Provides(TRasFunction function) const override { return function != TRasFunction::DialDlg; }

  [[nodiscard]] DWORD RasGetConnectStatusA(HRASCONN, RASCONNSTATUSA*) override { return kRasInvalidHandle; }
  [[nodiscard]] DWORD RasEnumConnectionsA(RASCONNA*, DWORD* cb, DWORD* count) override { return NoRecords(cb, count); }
  [[nodiscard]] DWORD RasHangUpA(HRASCONN) override { return kRasInvalidHandle; }
  [[nodiscard]] DWORD RasEnumEntriesA(const char*, const char*, RASENTRYNAMEA*, DWORD* cb, DWORD* count) override {
    return NoRecords(cb, count);
  }
  [[nodiscard]] bool RasDialDlgA(const char*, const char*, const char*, RASDIALDLG*) override { return false; }

  void Pause(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  static DWORD NoRecords(DWORD* cb, DWORD* count) {
    if (cb != nullptr) *cb = 0;
    if (count != nullptr) *count = 0;
    return kRasSuccess;
  }
};

TNoDialUpBackend& DefaultBackend() {
  static TNoDialUpBackend backend;
  return backend;
}

std::atomic<IRasBackend*> g_backend{nullptr};

}  // namespace

IRasBackend& RasBackend() {
  IRasBackend* backend = g_backend.load();
  return backend != nullptr ? *backend : DefaultBackend();
}

IRasBackend* SetRasBackend(IRasBackend* backend) {
  IRasBackend* previous = g_backend.exchange(backend);
  return previous != nullptr ? previous : &DefaultBackend();
}

}  // namespace tabulon::ras
