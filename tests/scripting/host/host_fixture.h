// Test fixture of the script host tests: the scripting start-up with the
// script folder moved into a temporary folder, and helpers that write
// script files there.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "scripting/host/fast_script.h"
#include "scripting/startup/scripting_startup.h"

namespace tabulon::scripting::testing {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    StartScripting();
    scripts_ = temp_.path() + QStringLiteral("/scripts/");
    ASSERT_TRUE(QDir().mkpath(scripts_));
    SetScriptPathList(scripts_);
  }
  void TearDown() override { StopScripting(); }

  // Writes `bytes` to `path` below the temporary folder (folders made as
  // needed) and returns the full path.
  QString Write(const QString& path, const QByteArray& bytes) {
    const QString full = temp_.path() + u'/' + path;
    EXPECT_TRUE(QDir().mkpath(QFileInfo(full).path()));
    QFile file(full);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return full;
  }

  QTemporaryDir temp_;
  QString scripts_;  // the script folder, ending in "/"
};

}  // namespace tabulon::scripting::testing
