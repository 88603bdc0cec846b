// A scriptable dial-up backend for tests: active connections, phonebook
// entries, the dial dialog's outcome and the way a hang-up goes, with counts
// of every call and of the pauses between status queries.
//
// Install it with ras::SetRasBackend (TFakeRasInstall does so for a scope).
// It keeps no lock of its own: the dial-up routines must serialise their
// calls, and `Overlaps()` counts calls that found another call still
// inside the backend. Set it up and read it while no other thread calls it.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <vector>

#include "platform/ras/ras_api.h"

namespace tabulon::ras::testing {

class TFakeRasBackend final : public IRasBackend {
 public:
  struct TConnection {
    HRASCONN handle = 0;
    QString entry;
  };
  // What a failed hang-up leaves behind: the connection disappears at this
  // status query after the failed call (1 the first), 0 never.
  struct THangUpPlan {
    DWORD hang_up_result = kRasSuccess;
    int gone_at_poll = 0;
  };
  // The last dial dialog call.
  struct TDialCall {
    QString entry;
    NATIVE_WINDOW owner = 0;
    DWORD record_size = 0;
    bool null_phonebook = false;
    bool null_phone_number = false;
  };

  // Adds an active connection for `entry` and returns its handle.
  HRASCONN AddConnection(const QString& entry);
  void SetEntries(QStringList entries) { entries_ = std::move(entries); }
  // Whether the dial dialog connects; a connecting dialog adds a connection
  // for the entry it was given.
  void SetDialConnects(bool connects) { dial_connects_ = connects; }
  void SetHangUpPlan(THangUpPlan plan) { hang_up_plan_ = plan; }
  // Makes a function missing, as in a library without it.
  void Withdraw(TRasFunction function) { withdrawn_[function] = true; }
  // Makes Pause sleep for real (it only yields otherwise).
  void SetRealPauses(bool real) { real_pauses_ = real; }

  [[nodiscard]] const std::vector<TConnection>& Connections() const { return connections_; }
  [[nodiscard]] int Calls(TRasFunction function) const;
  [[nodiscard]] int Polls() const { return Calls(TRasFunction::GetConnectStatus); }
  [[nodiscard]] int Pauses() const { return pauses_; }
  [[nodiscard]] const std::vector<TDialCall>& DialCalls() const { return dial_calls_; }
  [[nodiscard]] int Overlaps() const { return overlaps_.load(); }

  [[nodiscard]] bool Provides(TRasFunction function) const override;
  [[nodiscard]] DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status) override;
  [[nodiscard]] DWORD RasEnumConnectionsA(RASCONNA* connections, DWORD* cb, DWORD* count) override;
  [[nodiscard]] DWORD RasHangUpA(HRASCONN connection) override;
  [[nodiscard]] DWORD RasEnumEntriesA(const char* reserved, const char* phonebook, RASENTRYNAMEA* entries, DWORD* cb,
                                      DWORD* count) override;
  [[nodiscard]] bool RasDialDlgA(const char* phonebook, const char* entry, const char* phone_number,
                                 RASDIALDLG* info) override;
  void Pause(DWORD ms) override;

 private:
  class TInside;
  std::vector<TConnection>::iterator Find(HRASCONN handle);

  std::vector<TConnection> connections_;
  QStringList entries_;
  bool dial_connects_ = true;
  THangUpPlan hang_up_plan_;
  std::map<TRasFunction, bool> withdrawn_;
  std::map<TRasFunction, int> calls_;
  bool real_pauses_ = false;
  int pauses_ = 0;
  std::vector<TDialCall> dial_calls_;
  HRASCONN next_handle_ = 0x100;
  // The connection a failed hang-up is taking down and its status queries.
  HRASCONN dropping_ = 0;
  int dropping_polls_ = 0;
  std::atomic<int> inside_{0};
  std::atomic<int> overlaps_{0};
};

// Installs a backend for the life of the object and puts the previous one
// back.
class TFakeRasInstall {
 public:
  explicit TFakeRasInstall(IRasBackend* backend) : previous_(SetRasBackend(backend)) {}
  ~TFakeRasInstall() { (void)SetRasBackend(previous_); }
  TFakeRasInstall(const TFakeRasInstall&) = delete;
  TFakeRasInstall& operator=(const TFakeRasInstall&) = delete;

 private:
  IRasBackend* previous_;
};

}  // namespace tabulon::ras::testing
