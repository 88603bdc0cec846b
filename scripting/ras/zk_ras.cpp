// The dial-up routines over the installed dial-up backend, under one
// recursive lock, with the name of the entry they dialled.
#include "scripting/ras/zk_ras.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/rtl/ansi_text.h"

namespace tabulon::scripting {

namespace {

using ras::DWORD;
using ras::TRasFunction;

// Room for 100 connections and 50 phonebook entries per enumeration.
constexpr DWORD kMaxConnections = 100;
constexpr DWORD kMaxEntries = 50;
// A dropped connection is looked for this many times, this far apart.
constexpr int kHangUpPolls = 10;
constexpr DWORD kHangUpPollMs = 10;

const QString kNoEntries = QStringLiteral(
    "Не настроено ни одно из соединений, которыми можно воспользоваться. Нужно настроить вход в интернет");

// The module's state: the lock, the bound backend and the entry it dialled.
struct TRasState {
  std::recursive_mutex lock;
  ras::IRasBackend* api = nullptr;
  QString current_entry;
};

TRasState& State() {
  static TRasState state;
  return state;
}

// The bound backend when it has `function`, else null. Call under the lock.
ras::IRasBackend* Bound(TRasFunction function) {
  if (!RasLoadApi()) return nullptr;
  ras::IRasBackend* api = State().api;
  return api->Provides(function) ? api : nullptr;
}

// A record's name field as text.
template <std::size_t N>
QString NameOf(const char (&name)[N]) {
  return vcl::FromAnsi(QByteArrayView(name, static_cast<qsizetype>(strnlen(name, N))));
}

// The active connections, or nothing when the enumeration fails.
std::vector<ras::RASCONNA> ActiveConnections() {
  std::vector<ras::RASCONNA> records(kMaxConnections);
  DWORD count = 0;
  bool listed = false;
  if (ras::IRasBackend* api = Bound(TRasFunction::EnumConnections)) {
    records[0].dwSize = sizeof(ras::RASCONNA);
    DWORD cb = static_cast<DWORD>(records.size() * sizeof(ras::RASCONNA));
    listed = api->RasEnumConnectionsA(records.data(), &cb, &count) == ras::kRasSuccess;
  }
  records.resize(listed ? std::min(count, kMaxConnections) : 0);
  return records;
}

}  // namespace

bool RasLoadApi() {
  std::lock_guard guard(State().lock);
  State().api = &ras::RasBackend();
  return true;
}

ras::HRASCONN RasFindConnection(const QString& EntryName) {
  std::lock_guard guard(State().lock);
  for (const ras::RASCONNA& connection : ActiveConnections()) {
    if (NameOf(connection.szEntryName) == EntryName) return connection.hrasconn;
  }
  return 0;
}

bool RasIsConnected() {
  std::lock_guard guard(State().lock);
  return !ActiveConnections().empty();
}

void RasGetPhonebookEntries(vcl::TStringList* List) {
  std::lock_guard guard(State().lock);
  if (List == nullptr) throw vcl::Exception(QStringLiteral("Phonebook не назначен"));
  List->BeginUpdate();
  List->Clear();
  if (ras::IRasBackend* api = Bound(TRasFunction::EnumEntries)) {
    std::vector<ras::RASENTRYNAMEA> records(kMaxEntries);
    records[0].dwSize = sizeof(ras::RASENTRYNAMEA);
    DWORD cb = static_cast<DWORD>(records.size() * sizeof(ras::RASENTRYNAMEA));
    DWORD count = 0;
    const DWORD result = api->RasEnumEntriesA(nullptr, nullptr, records.data(), &cb, &count);
    // Too small a buffer still gives the entries that fit.
    if (result == ras::kRasSuccess || result == ras::kRasBufferTooSmall) {
      for (DWORD i = 0; i < std::min(count, kMaxEntries); ++i) {
        const QString name = NameOf(records[i].szEntryName);
        if (!name.isEmpty()) List->Add(name);
      }
    }
  }
  List->EndUpdate();
}

bool RasHangUp(ras::HRASCONN Handle) {
  std::lock_guard guard(State().lock);
  if (Handle == 0) return false;
  ras::IRasBackend* api = Bound(TRasFunction::HangUp);
  if (api == nullptr) return false;
  if (api->RasHangUpA(Handle) == ras::kRasSuccess) return true;
  // The call failed, yet the connection may still be going down: it is gone
  // once its status can no longer be read.
  if (!api->Provides(TRasFunction::GetConnectStatus)) return false;
  for (int poll = 0; poll < kHangUpPolls; ++poll) {
    api->Pause(kHangUpPollMs);
    ras::RASCONNSTATUSA status;
    if (api->RasGetConnectStatusA(Handle, &status) == ras::kRasInvalidHandle) return true;
  }
  return false;
}

bool RasDialDialog(const QString& EntryName, NATIVE_WINDOW ParentWnd) {
  std::lock_guard guard(State().lock);
  ras::IRasBackend* api = Bound(TRasFunction::DialDlg);
  if (api == nullptr) return false;
  ras::RASDIALDLG info;
  info.hwndOwner = ParentWnd;
  const QByteArray entry = vcl::ToAnsi(EntryName);
  return api->RasDialDlgA(nullptr, entry.constData(), nullptr, &info);
}

void RasDialEntry(const QString& EntryName, NATIVE_WINDOW ParentWnd) {
  TRasState& state = State();
  std::lock_guard guard(state.lock);
  if (RasIsConnected()) return;
  state.current_entry.clear();
  vcl::TStringList entries;
  RasGetPhonebookEntries(&entries);
  if (entries.Count() == 0) throw vcl::Exception(kNoEntries);
  // A name the phonebook lacks dials the dialog's default entry.
  if (!EntryName.isEmpty() && entries.IndexOf(EntryName) >= 0) state.current_entry = EntryName;
  if (!RasDialDialog(state.current_entry, ParentWnd)) {
    state.current_entry.clear();
    throw EConnect(QStringLiteral("Не могу дозвониться."));
  }
}

void RasHangUpCurrent() {
  TRasState& state = State();
  std::lock_guard guard(state.lock);
  // A connection dialled through the default entry has no name to find.
  if (state.current_entry.isEmpty()) return;
  const ras::HRASCONN connection = RasFindConnection(state.current_entry);
  if (connection != 0 && RasHangUp(connection)) state.current_entry.clear();
}

QString RasCurrentEntryName() {
  std::lock_guard guard(State().lock);
  return State().current_entry;
}

}  // namespace tabulon::scripting
