// The dial-up service as the program sees it: the record layouts, result
// codes and functions of the system's remote-access API (ANSI versions, as a
// 32-bit program lays them out), and the backend that answers for them.
//
// Thread rules: a backend is called under the caller's own lock (the dial-up
// routines serialise every call); SetRasBackend may be called from any
// thread. Installed backends are not owned: the caller keeps one alive while
// it is installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulon::ras {

using DWORD = std::uint32_t;
// A connection handle as the 32-bit records carry it; 0 is none.
using HRASCONN = std::uint32_t;
// A window handle as the 32-bit dial dialog record carries it; 0 is no
// window (the dialog is then shown without owner).
using NATIVE_WINDOW = std::uint32_t;

// Result codes of the functions below.
inline constexpr DWORD kRasSuccess = 0;
inline constexpr DWORD kRasInvalidHandle = 6;     // the connection is gone
inline constexpr DWORD kRasBufferTooSmall = 603;  // more records than room

// Name lengths of the records (without the terminating zero).
inline constexpr std::size_t kRasMaxEntryName = 256;
inline constexpr std::size_t kRasMaxDeviceType = 16;
inline constexpr std::size_t kRasMaxDeviceName = 128;
inline constexpr std::size_t kMaxPath = 260;

// An active connection.
struct RASCONNA {
  DWORD dwSize = sizeof(RASCONNA);
  HRASCONN hrasconn = 0;
  char szEntryName[kRasMaxEntryName + 1] = {};
  char szDeviceType[kRasMaxDeviceType + 1] = {};
  char szDeviceName[kRasMaxDeviceName + 1] = {};
  char szPhonebook[kMaxPath] = {};
  DWORD dwSubEntry = 0;
};

// A phonebook entry's name.
struct RASENTRYNAMEA {
  DWORD dwSize = sizeof(RASENTRYNAMEA);
  char szEntryName[kRasMaxEntryName + 1] = {};
};

// The state of one connection.
struct RASCONNSTATUSA {
  DWORD dwSize = sizeof(RASCONNSTATUSA);
  DWORD rasconnstate = 0;
  DWORD dwError = 0;
  char szDeviceType[kRasMaxDeviceType + 1] = {};
  char szDeviceName[kRasMaxDeviceName + 1] = {};
};

// The dial dialog's options and outcome.
struct RASDIALDLG {
  DWORD dwSize = sizeof(RASDIALDLG);
  NATIVE_WINDOW hwndOwner = 0;
  DWORD dwFlags = 0;
  std::int32_t xDlg = 0;
  std::int32_t yDlg = 0;
  DWORD dwSubEntry = 0;
  DWORD dwError = 0;
  DWORD reserved = 0;
  DWORD reserved2 = 0;
};

static_assert(sizeof(RASCONNA) == 676);
static_assert(sizeof(RASENTRYNAMEA) == 264);
static_assert(sizeof(RASCONNSTATUSA) == 160);
static_assert(sizeof(RASDIALDLG) == 36);

// The functions a backend may or may not offer (a library without one of
// them binds the others).
enum class TRasFunction : std::uint8_t {
  GetConnectStatus,
  EnumConnections,
  HangUp,
  EnumEntries,
  DialDlg,
};

// The dial-up service. Every enumeration takes a buffer of records whose
// first record's dwSize is set, its size in bytes in `*cb` and gives the
// number of records in `*count`; when they do not fit it gives 603 with the
// records that fit, `*count` all of them and `*cb` the size needed.
class IRasBackend {
 public:
  virtual ~IRasBackend() = default;

  // Whether the library has this function.
  [[nodiscard]] virtual bool Provides(TRasFunction function) const = 0;

  [[nodiscard]] virtual DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status) = 0;
  [[nodiscard]] virtual DWORD RasEnumConnectionsA(RASCONNA* connections, DWORD* cb, DWORD* count) = 0;
  [[nodiscard]] virtual DWORD RasHangUpA(HRASCONN connection) = 0;
  // `reserved` and `phonebook` null: the default phonebook.
  [[nodiscard]] virtual DWORD RasEnumEntriesA(const char* reserved, const char* phonebook, RASENTRYNAMEA* entries,
                                              DWORD* cb, DWORD* count) = 0;
  // The system's dial dialog for `entry` (empty: the default entry); true
  // when it reports a connection. `phonebook` and `phone_number` null: the
  // default phonebook and the entry's own number.
  [[nodiscard]] virtual bool RasDialDlgA(const char* phonebook, const char* entry, const char* phone_number,
                                         RASDIALDLG* info) = 0;

  // Waits `ms` milliseconds between two status queries of a connection
  // being dropped.
  virtual void Pause(DWORD ms) = 0;
};

// The installed backend (never null).
[[nodiscard]] IRasBackend& RasBackend();
// Installs `backend` and returns the previous one; null installs the
// default backend again.
IRasBackend* SetRasBackend(IRasBackend* backend);

}  // namespace tabulon::ras
