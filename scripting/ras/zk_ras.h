// The dial-up routines: bring up a phonebook entry's connection through the
// system's dial dialog before the mail sender talks to its server, and drop
// it afterwards. The module remembers the entry it dialled.
//
// Thread rules: every routine takes one recursive lock that also guards
// every call into the dial-up backend and the remembered entry name, so
// the routines may be called from any thread, and from one another.
#pragma once

#include <QString>

#include "platform/ras/ras_api.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

namespace tabulon::scripting {

// A window handle for the dial dialog's owner (0: no owner).
using NATIVE_WINDOW = ras::NATIVE_WINDOW;

// Dialling failed.
class EConnect : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

// Binds the dial-up functions of the installed backend (there always is
// one, so the result is true); a function the backend lacks stays unbound
// and the routines that need it give false or skip their work.
[[nodiscard]] bool RasLoadApi();
// The handle of the active connection whose entry name is exactly
// `EntryName`, else 0.
[[nodiscard]] ras::HRASCONN RasFindConnection(const QString& EntryName);
// Some connection is active.
[[nodiscard]] bool RasIsConnected();
// Fills `List` (cleared first) with the names of up to 50 entries of the
// default phonebook. A null list raises vcl::Exception "Phonebook не
// назначен".
void RasGetPhonebookEntries(vcl::TStringList* List);
// Drops the connection; true when it is gone (at once, or within ten status
// queries 10 ms apart). False for a zero handle.
[[nodiscard]] bool RasHangUp(ras::HRASCONN Handle);
// Shows the system's dial dialog for the entry (empty: the default one);
// true when it reports a connection. False when there is no dialog.
[[nodiscard]] bool RasDialDialog(const QString& EntryName, NATIVE_WINDOW ParentWnd);
// Dials `EntryName` through the dialog unless a connection is already
// active, and remembers the name when it is a phonebook entry. Raises
// vcl::Exception when the phonebook is empty and EConnect "Не могу
// дозвониться." when the dialog does not connect.
void RasDialEntry(const QString& EntryName, NATIVE_WINDOW ParentWnd);
// Drops the connection of the remembered entry and forgets the name once
// it is dropped.
void RasHangUpCurrent();
// The remembered entry name (empty when none).
[[nodiscard]] QString RasCurrentEntryName();

}  // namespace tabulon::scripting
