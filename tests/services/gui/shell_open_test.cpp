// Shell open: a missing file, and the opener a test installs.
#include "services/gui/shell_open.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

// Runs a path that does not exist first, then installs an opener that records its request in a
// local variable; the opener is cleared before that local goes out of scope.
TEST(ShellOpen, MissingFileAndInstalledOpener) {
  EXPECT_EQ(ShellOpenFile("/no/such/file.pdf", "", ""), kShellErrorFileNotFound);
  ShellOpenRequest seen;
  SetShellOpener([&](const ShellOpenRequest& r) {
    seen = r;
    return kShellOpenOk;
  });
  // As with ShellExecute, a result above 32 means success.
  EXPECT_GT(ShellOpenFile("report.xls", "-p", "/tmp", ShellShowMode::kMaximized), 32);
  SetShellOpener(nullptr);
  EXPECT_EQ(seen.file_name, "report.xls");
  EXPECT_EQ(seen.parameters, "-p");
  EXPECT_EQ(seen.directory, "/tmp");
  EXPECT_EQ(seen.show_mode, ShellShowMode::kMaximized);
}

}  // namespace
}  // namespace tabulon::services
