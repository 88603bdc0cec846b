// The scriptable dial-up backend of the tests: records in the layouts the
// routines pass, the dial dialog and hang-ups as the test set them up.
#include "tests/support/ras/fake_ras_backend.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/rtl/ansi_text.h"

namespace tabulon::ras::testing {

// Marks a call as inside the backend and counts it; a second call inside at
// the same time is an overlap.
class TFakeRasBackend::TInside {
 public:
  TInside(TFakeRasBackend& backend, TRasFunction function) : backend_(backend) {
    // fetch_add returns the count from before this call: 0 means the backend was empty. A second
    // thread that comes in meanwhile reads 1 and adds one overlap.
    if (backend_.inside_.fetch_add(1) != 0) backend_.overlaps_.fetch_add(1);
    ++backend_.calls_[function];
    // Give another thread the chance to come in while this call is inside.
    std::this_thread::yield();
  }
  // Leaves on every return path, so the early error returns of the routines are balanced too.
  ~TInside() { backend_.inside_.fetch_sub(1); }
  TInside(const TInside&) = delete;
  TInside& operator=(const TInside&) = delete;

 private:
  TFakeRasBackend& backend_;
};

namespace {

// N comes from the array itself. The text is cut to N - 1 bytes after the conversion to ANSI,
// which leaves room for the NUL: a field of 21 bytes takes at most 20.
template <std::size_t N>
void CopyName(char (&field)[N], const QString& text) {
  const QByteArray bytes = vcl::ToAnsi(text).left(static_cast<qsizetype>(N - 1));
  std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  field[bytes.size()] = '\0';
}

// Fills the caller's records the way the service does: as many as fit, 603
// when some do not; a wrong size in the first record is refused.
template <typename Record, typename Fill>
DWORD FillRecords(Record* records, DWORD* cb, DWORD* count, DWORD total, Fill fill) {
  // Only the first record's size is looked at, and before anything is written, so a refused call
  // leaves the records and both counters as they were.
  if (records == nullptr || cb == nullptr || count == nullptr || records[0].dwSize != sizeof(Record)) return 632;
  // Whole records only. With room for 2 and a total of 3, two records are filled, the count
  // becomes 3, the byte size becomes that of 3 records and the result is kRasBufferTooSmall, which
  // tells the caller what to allocate for the next try.
  const DWORD room = *cb / static_cast<DWORD>(sizeof(Record));
  const DWORD filled = std::min(room, total);
  for (DWORD i = 0; i < filled; ++i) {
    records[i].dwSize = sizeof(Record);
    fill(records[i], i);
  }
  *count = total;
  if (filled < total) {
    *cb = total * static_cast<DWORD>(sizeof(Record));
    return kRasBufferTooSmall;
  }
  return kRasSuccess;
}

}  // namespace

// Handles count up from 0x100 and are not reused when a connection goes, so an old handle does not
// come to mean a newer connection. Two connections may share an entry name.
HRASCONN TFakeRasBackend::AddConnection(const QString& entry) {
  connections_.push_back(TConnection{.handle = next_handle_++, .entry = entry});
  return connections_.back().handle;
}

int TFakeRasBackend::Calls(TRasFunction function) const {
  // Looked up with find, as operator[] would insert and cannot be used in a const method. A
  // function not called yet counts 0.
  const auto found = calls_.find(function);
  return found != calls_.end() ? found->second : 0;
}

// Gives end() for an unknown handle; the iterator holds only until connections_ changes.
std::vector<TFakeRasBackend::TConnection>::iterator TFakeRasBackend::Find(HRASCONN handle) {
  return std::find_if(connections_.begin(), connections_.end(),
                      [handle](const TConnection& c) { return c.handle == handle; });
}

bool TFakeRasBackend::Provides(TRasFunction function) const {
  const auto found = withdrawn_.find(function);
  return found == withdrawn_.end() || !found->second;
}

DWORD TFakeRasBackend::RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status) {
  TInside inside(*this, TRasFunction::GetConnectStatus);
  if (status == nullptr || status->dwSize != sizeof(RASCONNSTATUSA)) return 632;
  // Status queries are what moves a failed hang-up forward. With gone_at_poll 2, the first query
  // still finds the connection and the second removes it. The test against 0 keeps a query for
  // handle 0 from matching when nothing is being dropped.
  if (connection == dropping_ && dropping_ != 0) {
    ++dropping_polls_;
    if (hang_up_plan_.gone_at_poll > 0 && dropping_polls_ >= hang_up_plan_.gone_at_poll) {
      connections_.erase(Find(connection));
      dropping_ = 0;
    }
  }
  // Comes after the removal, so the very query that drops the connection already answers with the
  // invalid handle.
  if (Find(connection) == connections_.end()) return kRasInvalidHandle;
  status->rasconnstate = 0x2000;  // connected
  return kRasSuccess;
}

DWORD TFakeRasBackend::RasEnumConnectionsA(RASCONNA* connections, DWORD* cb, DWORD* count) {
  TInside inside(*this, TRasFunction::EnumConnections);
  return FillRecords(connections, cb, count, static_cast<DWORD>(connections_.size()),
                     [this](RASCONNA& record, DWORD i) {
                       record.hrasconn = connections_[i].handle;
                       CopyName(record.szEntryName, connections_[i].entry);
                     });
}

DWORD TFakeRasBackend::RasHangUpA(HRASCONN connection) {
  TInside inside(*this, TRasFunction::HangUp);
  const auto found = Find(connection);
  if (found == connections_.end()) return kRasInvalidHandle;
  // A successful plan removes the connection at once. With any other result it stays listed, and
  // the queries counted from here decide when it goes; a new failed hang-up starts that count
  // again.
  if (hang_up_plan_.hang_up_result == kRasSuccess) {
    connections_.erase(found);
    return kRasSuccess;
  }
  dropping_ = connection;
  dropping_polls_ = 0;
  return hang_up_plan_.hang_up_result;
}

DWORD TFakeRasBackend::RasEnumEntriesA(const char*, const char*, RASENTRYNAMEA* entries, DWORD* cb, DWORD* count) {
  TInside inside(*this, TRasFunction::EnumEntries);
  // The two leading arguments are ignored: the entries are those the test set, whatever phonebook
  // is named.
  return FillRecords(entries, cb, count, static_cast<DWORD>(entries_.size()),
                     [this](RASENTRYNAMEA& record, DWORD i) { CopyName(record.szEntryName, entries_[i]); });
}

bool TFakeRasBackend::RasDialDlgA(const char* phonebook, const char* entry, const char* phone_number,
                                  RASDIALDLG* info) {
  TInside inside(*this, TRasFunction::DialDlg);
  const QString name = entry != nullptr ? vcl::FromAnsi(entry) : QString();
  // Logged before the checks, so refused and failed dials show up in DialCalls() as well. A null
  // entry is logged as an empty name.
  dial_calls_.push_back(TDialCall{.entry = name,
                                  .owner = info != nullptr ? info->hwndOwner : 0,
                                  .record_size = info != nullptr ? info->dwSize : 0,
                                  .null_phonebook = phonebook == nullptr,
                                  .null_phone_number = phone_number == nullptr});
  if (info == nullptr || info->dwSize != sizeof(RASDIALDLG) || !dial_connects_) return false;
  (void)AddConnection(name);
  return true;
}

void TFakeRasBackend::Pause(DWORD ms) {
  // Pauses take no TInside: a pause beside another call is no overlap and does not show in
  // Calls().
  ++pauses_;
  if (real_pauses_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  } else {
    std::this_thread::yield();
  }
}

}  // namespace tabulon::ras::testing
