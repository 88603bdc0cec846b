// The dial-up routines on a scripted backend: dialling (already connected,
// unknown names, failures), hang-ups that fail and then go, the phonebook
// listing, the remembered entry, the default backend of this system, and
// two threads dialling and hanging up at once.
#include "scripting/ras/zk_ras.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/ras/fake_ras_backend.h"

namespace tabulon::scripting {
namespace {

using ras::TRasFunction;
using ras::testing::TFakeRasBackend;
using ras::testing::TFakeRasInstall;

class ZkRasTest : public ::testing::Test {
 protected:
  // The remembered entry name lives outside the fixture, so a name left by one test would be seen
  // by the next. This body runs before the members are destroyed, so the calls in it still reach
  // fake_.
  ~ZkRasTest() override {
    // Forget what a test dialled, on the test's own backend.
    if (!RasCurrentEntryName().isEmpty()) {
      // The name is cleared only when a hang-up succeeds. The default plan therefore replaces one
      // that refuses to hang up, and a connection is added under the remembered name so that there
      // is something to drop.
      fake_.SetHangUpPlan({});
      (void)fake_.AddConnection(RasCurrentEntryName());
      RasHangUpCurrent();
    }
  }

  TFakeRasBackend fake_;
  // Must stay below fake_: it takes that member's address, and members are destroyed in reverse
  // order, so the installation ends while the backend still exists.
  TFakeRasInstall install_{&fake_};
};

TEST_F(ZkRasTest, DialsANamedEntryAndRemembersIt) {
  fake_.SetEntries({QStringLiteral("Work"), QStringLiteral("Провайдер")});
  RasDialEntry(QStringLiteral("Провайдер"), 77);
  ASSERT_EQ(fake_.DialCalls().size(), 1U);
  const TFakeRasBackend::TDialCall& call = fake_.DialCalls()[0];
  EXPECT_EQ(call.entry, QStringLiteral("Провайдер"));
  EXPECT_EQ(call.owner, 77U);
  EXPECT_EQ(call.record_size, 36U);
  EXPECT_TRUE(call.null_phonebook);
  EXPECT_TRUE(call.null_phone_number);
  EXPECT_EQ(RasCurrentEntryName(), QStringLiteral("Провайдер"));
  EXPECT_TRUE(RasIsConnected());
  EXPECT_NE(RasFindConnection(QStringLiteral("Провайдер")), 0U);
}

TEST_F(ZkRasTest, AnActiveConnectionMeansNoDial) {
  (void)fake_.AddConnection(QStringLiteral("Other"));
  // Not even an empty phonebook is an error then.
  RasDialEntry(QStringLiteral("Work"), 0);
  EXPECT_TRUE(fake_.DialCalls().empty());
  // No enumeration shows that the check for an active connection comes before the phonebook is
  // read. In the other order the phonebook, which is empty here, would be looked at first.
  EXPECT_EQ(fake_.Calls(TRasFunction::EnumEntries), 0);
  EXPECT_TRUE(RasCurrentEntryName().isEmpty());
}

TEST_F(ZkRasTest, NamesOutsideThePhonebookDialTheDefaultEntry) {
  fake_.SetEntries({QStringLiteral("Work")});
  const struct {
    QString asked;
    QString dialled;
  } cases[] = {
      {.asked = QStringLiteral("Home"), .dialled = QString()},
      {.asked = QString(), .dialled = QString()},
      {.asked = QStringLiteral("WORK"), .dialled = QStringLiteral("WORK")},  // letter case ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.toStdString());
    fake_.SetHangUpPlan({});
    // A dial leaves a connection behind, and with one active the next case would not dial at all.
    // The loop walks a copy because hanging up can change the backend's own list.
    for (const auto& connection : std::vector(fake_.Connections())) (void)RasHangUp(connection.handle);
    RasDialEntry(c.asked, 0);
    // "Home" is not in the phonebook, so an empty name is dialled and remembered. "WORK" matches
    // "Work" and goes out in the caller's spelling, not the phonebook's.
    EXPECT_EQ(fake_.DialCalls().back().entry, c.dialled);
    EXPECT_EQ(RasCurrentEntryName(), c.dialled);
  }
}

TEST_F(ZkRasTest, AFailedDialRaisesEConnectAndForgetsTheName) {
  fake_.SetEntries({QStringLiteral("Work")});
  fake_.SetDialConnects(false);
  try {
    RasDialEntry(QStringLiteral("Work"), 0);
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // cannot mistake it for the expected error.
    FAIL() << "no EConnect";
  } catch (const EConnect& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Не могу дозвониться."));
  }
  EXPECT_TRUE(RasCurrentEntryName().isEmpty());
}

TEST_F(ZkRasTest, NoDialogIsAFailedDial) {
  fake_.SetEntries({QStringLiteral("Work")});
  // With the dial function gone, RasDialDialog answers false, and RasDialEntry turns that same
  // result into EConnect.
  fake_.Withdraw(TRasFunction::DialDlg);
  EXPECT_FALSE(RasDialDialog(QStringLiteral("Work"), 0));
  EXPECT_THROW(RasDialEntry(QStringLiteral("Work"), 0), EConnect);
}

TEST_F(ZkRasTest, HangUpThatFailsFirst) {
  // At most ten status polls follow a failed hang-up. A connection gone at poll 10 still counts as
  // dropped, one that would go at poll 11 is given up after ten, and 0 stands for one that does
  // not go.
  const struct {
    int gone_at_poll;
    bool dropped;
    int polls;
  } cases[] = {
      {.gone_at_poll = 3, .dropped = true, .polls = 3},
      {.gone_at_poll = 10, .dropped = true, .polls = 10},
      {.gone_at_poll = 0, .dropped = false, .polls = 10},
      {.gone_at_poll = 11, .dropped = false, .polls = 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gone_at_poll);
    // A new backend for each case starts the poll and pause counters at zero, so the expected
    // numbers need no running totals.
    TFakeRasBackend fake;
    TFakeRasInstall install(&fake);
    const ras::HRASCONN handle = fake.AddConnection(QStringLiteral("Work"));
    fake.SetHangUpPlan({.hang_up_result = 668, .gone_at_poll = c.gone_at_poll});
    EXPECT_EQ(RasHangUp(handle), c.dropped);
    EXPECT_EQ(fake.Polls(), c.polls);
    // There is one pause for each poll, the last one included: gone at poll 3 means three pauses,
    // and giving up means ten.
    EXPECT_EQ(fake.Pauses(), c.polls);
  }
}

TEST_F(ZkRasTest, HangUpWithoutHandleOrFunction) {
  // Zero is also what RasFindConnection returns when nothing matches, so its result can be handed
  // on unchecked and simply gives false.
  EXPECT_FALSE(RasHangUp(0));
  const ras::HRASCONN handle = fake_.AddConnection(QStringLiteral("Work"));
  fake_.Withdraw(TRasFunction::HangUp);
  EXPECT_FALSE(RasHangUp(handle));
  EXPECT_EQ(fake_.Calls(TRasFunction::HangUp), 0);
}

TEST_F(ZkRasTest, ThePollsArePausedForReal) {
  const ras::HRASCONN handle = fake_.AddConnection(QStringLiteral("Work"));
  fake_.SetHangUpPlan({.hang_up_result = 668, .gone_at_poll = 0});
  fake_.SetRealPauses(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RasHangUp(handle));
  // The connection does not go, so the full ten polls are paused, which comes to 100 ms if each
  // pause lasts at least 10 ms. Only a lower bound is checked, since a busy machine may take
  // longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(ZkRasTest, PhonebookListing) {
  const struct {
    int entries;
    int listed;
  } cases[] = {{.entries = 0, .listed = 0}, {.entries = 50, .listed = 50}, {.entries = 60, .listed = 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    QStringList names;
    for (int i = 0; i < c.entries; ++i) names << QStringLiteral("Entry %1").arg(i);
    fake_.SetEntries(names);
    // The old line must vanish even when the phonebook has no entries, which shows that the list
    // is replaced and not added to.
    vcl::TStringList list(QStringList{QStringLiteral("stale")});
    RasGetPhonebookEntries(&list);
    // The listing stops at 50 names: of 60 entries, "Entry 0" to "Entry 49" are kept, in phonebook
    // order.
    EXPECT_EQ(list.Lines(), names.mid(0, c.listed));
    // A count of zero means that updates begun on the list were also ended; otherwise its owner
    // would stay blocked from change notices.
    EXPECT_EQ(list.UpdateCount(), 0);
  }
}

TEST_F(ZkRasTest, PhonebookListingSkipsEmptyNamesAndNeedsAList) {
  fake_.SetEntries({QStringLiteral("A"), QString(), QStringLiteral("B")});
  vcl::TStringList list;
  RasGetPhonebookEntries(&list);
  EXPECT_EQ(list.Lines(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  try {
    RasGetPhonebookEntries(nullptr);
    FAIL() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Phonebook не назначен"));
  }
}

TEST_F(ZkRasTest, FindConnectionComparesNamesExactly) {
  const ras::HRASCONN work = fake_.AddConnection(QStringLiteral("Work"));
  const ras::HRASCONN home = fake_.AddConnection(QStringLiteral("Дом"));
  EXPECT_EQ(RasFindConnection(QStringLiteral("Work")), work);
  EXPECT_EQ(RasFindConnection(QStringLiteral("Дом")), home);
  // Unlike the phonebook check before a dial, this search heeds letter case, and a mere beginning
  // such as "Wor" does not match either.
  EXPECT_EQ(RasFindConnection(QStringLiteral("work")), 0U);
  EXPECT_EQ(RasFindConnection(QStringLiteral("Wor")), 0U);
}

TEST_F(ZkRasTest, HangUpCurrentForgetsTheNameOnlyWhenDropped) {
  fake_.SetEntries({QStringLiteral("Work")});
  RasDialEntry(QStringLiteral("Work"), 0);
  ASSERT_EQ(RasCurrentEntryName(), QStringLiteral("Work"));

  // This connection refuses to go. The name has to survive that, because RasHangUpCurrent finds
  // the connection by it and a second try would otherwise have nothing to look for.
  fake_.SetHangUpPlan({.hang_up_result = 668, .gone_at_poll = 0});
  RasHangUpCurrent();
  EXPECT_EQ(RasCurrentEntryName(), QStringLiteral("Work"));
  EXPECT_TRUE(RasIsConnected());

  fake_.SetHangUpPlan({});
  RasHangUpCurrent();
  EXPECT_TRUE(RasCurrentEntryName().isEmpty());
  EXPECT_FALSE(RasIsConnected());
}

TEST_F(ZkRasTest, HangUpCurrentLeavesTheDefaultEntrysConnection) {
  fake_.SetEntries({QStringLiteral("Work")});
  // "Elsewhere" is not in the phonebook, so the default entry is dialled and the remembered name
  // stays empty. Without a name RasHangUpCurrent leaves the connection up and does not call the
  // hang-up function.
  RasDialEntry(QStringLiteral("Elsewhere"), 0);
  ASSERT_TRUE(RasIsConnected());
  RasHangUpCurrent();
  EXPECT_TRUE(RasIsConnected());
  EXPECT_EQ(fake_.Calls(TRasFunction::HangUp), 0);
}

// A plain TEST without the fixture, so no fake is installed and the routines run on the backend
// the system provides by default.
TEST(ZkRasDefaultBackend, HasNothingToDial) {
  ASSERT_TRUE(RasLoadApi());
  EXPECT_FALSE(RasIsConnected());
  EXPECT_EQ(RasFindConnection(QStringLiteral("Work")), 0U);
  EXPECT_FALSE(RasDialDialog(QStringLiteral("Work"), 0));
  vcl::TStringList list;
  RasGetPhonebookEntries(&list);
  EXPECT_EQ(list.Count(), 0);
  try {
    RasDialEntry(QStringLiteral("Work"), 0);
    FAIL() << "no error";
  } catch (const EConnect&) {
    // Handlers are tried in order, so an EConnect ends here and fails the test; the phonebook
    // error has to reach the next one.
    FAIL() << "the phonebook error comes first";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Не настроено ни одно из соединений, которыми можно воспользоваться. "
                                          "Нужно настроить вход в интернет"));
  }
  RasHangUpCurrent();
  EXPECT_TRUE(RasCurrentEntryName().isEmpty());
}

TEST_F(ZkRasTest, TwoThreadsDialAndHangUpUnderOneLock) {
  fake_.SetEntries({QStringLiteral("A"), QStringLiteral("B")});
  // Every other hang-up fails first and goes at the second status query.
  fake_.SetHangUpPlan({.hang_up_result = 668, .gone_at_poll = 2});
  auto work = [](const QString& entry) {
    for (int i = 0; i < 200; ++i) {
      // Errors are caught inside the loop because an exception that leaves a thread's function
      // ends the whole process.
      try {
        // While the other thread's connection is up this returns without dialling, so the number
        // of dials differs from run to run.
        RasDialEntry(entry, 0);
      } catch (const vcl::Exception&) {
      }
      (void)RasCurrentEntryName();
      RasHangUpCurrent();
    }
  };
  std::thread a(work, QStringLiteral("A"));
  std::thread b(work, QStringLiteral("B"));
  a.join();
  b.join();
  // Both threads are joined before the counters are read. Zero overlaps is the point of the test,
  // and the two checks after it show that dials and status polls did take place, so the zero does
  // not come from idle threads.
  EXPECT_EQ(fake_.Overlaps(), 0);
  EXPECT_GT(fake_.DialCalls().size(), 0U);
  EXPECT_GT(fake_.Polls(), 0);
}

}  // namespace
}  // namespace tabulon::scripting
