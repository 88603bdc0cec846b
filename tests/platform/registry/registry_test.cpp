// The registry stand-in: empty for the process, injectable for tests.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

namespace tabulon::platform {
namespace {

// Checks that the process-wide registry starts without the keys asked for, and that an in-memory
// one can be installed in its place and removed again. Reads go through the same accessor
// throughout, so the installed pointer is the shared state.
TEST(Registry, ProcessRegistryHasNoKeys) {
  EXPECT_FALSE(ProcessRegistry().KeyExists(RegistryRoot::kCurrentUser, "Software"));
  EXPECT_FALSE(ProcessRegistry().ReadString(RegistryRoot::kLocalMachine, "Software", "").has_value());
}

TEST(Registry, InstalledRegistryIsReadUntilReplaced) {
  MemoryRegistry memory;
  // An empty value name addresses the key's default value, separate from its named ones.
  memory.SetString(RegistryRoot::kCurrentUser, "Software\\X", "", "default");
  memory.SetString(RegistryRoot::kCurrentUser, "Software\\X", "named", "value");
  SetProcessRegistry(&memory);
  EXPECT_TRUE(ProcessRegistry().KeyExists(RegistryRoot::kCurrentUser, "Software\\X"));
  EXPECT_FALSE(ProcessRegistry().KeyExists(RegistryRoot::kLocalMachine, "Software\\X"));
  EXPECT_EQ(ProcessRegistry().ReadString(RegistryRoot::kCurrentUser, "Software\\X", "").value_or(""), "default");
  EXPECT_EQ(ProcessRegistry().ReadString(RegistryRoot::kCurrentUser, "Software\\X", "named").value_or(""), "value");
  EXPECT_FALSE(ProcessRegistry().ReadString(RegistryRoot::kCurrentUser, "Software\\X", "other").has_value());
  // Null brings the empty registry back. It has to happen before `memory` goes out of scope, since
  // a pointer to that local was installed.
  SetProcessRegistry(nullptr);
  EXPECT_FALSE(ProcessRegistry().KeyExists(RegistryRoot::kCurrentUser, "Software\\X"));
}

}  // namespace
}  // namespace tabulon::platform
