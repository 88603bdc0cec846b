// The dial-up backend switch and this system's own backend: installing a
// backend gives back the one before, null brings the default back, and the
// default has no connection, no phonebook entry and no dial dialog.
#include "platform/ras/ras_api.h"

#include <gtest/gtest.h>

#include "tests/support/ras/fake_ras_backend.h"

namespace tabulon::ras {
namespace {

TEST(RasBackend, InstallingGivesBackThePreviousAndNullTheDefault) {
  IRasBackend* default_backend = &RasBackend();
  testing::TFakeRasBackend first;
  testing::TFakeRasBackend second;
  EXPECT_EQ(SetRasBackend(&first), default_backend);
  EXPECT_EQ(&RasBackend(), &first);
  EXPECT_EQ(SetRasBackend(&second), &first);
  EXPECT_EQ(SetRasBackend(nullptr), &second);
  EXPECT_EQ(&RasBackend(), default_backend);
  EXPECT_EQ(SetRasBackend(nullptr), default_backend);
}

TEST(RasBackend, TheDefaultHasNothingToDial) {
  IRasBackend& backend = RasBackend();
  RASCONNA connections[2];
  DWORD cb = sizeof(connections);
  DWORD count = 5;
  EXPECT_EQ(backend.RasEnumConnectionsA(connections, &cb, &count), kRasSuccess);
  EXPECT_EQ(count, 0U);
  RASENTRYNAMEA entries[2];
  cb = sizeof(entries);
  count = 5;
  EXPECT_EQ(backend.RasEnumEntriesA(nullptr, nullptr, entries, &cb, &count), kRasSuccess);
  EXPECT_EQ(count, 0U);
  RASCONNSTATUSA status;
  EXPECT_EQ(backend.RasGetConnectStatusA(1, &status), kRasInvalidHandle);
  EXPECT_FALSE(backend.Provides(TRasFunction::DialDlg));
  RASDIALDLG info;
  EXPECT_FALSE(backend.RasDialDlgA(nullptr, "Work", nullptr, &info));
}

}  // namespace
}  // namespace tabulon::ras
