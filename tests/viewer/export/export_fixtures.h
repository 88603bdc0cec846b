// Shared pieces of the export tests: the small table whose text is known
// byte for byte, a progress that records what it is told and can ask to
// stop, and running /usr/bin/python3 on a file the export wrote.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/db/memory_data_set.h"
#include "tests/support/qt/run_program.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer::testing {

// ID i32, NAME string(30), PRICE float, NOTE wide string(30):
//   1  Say "hi"       2.5     Привет
//   2  "" (empty)     null    null
//   3  two CR LF lines 10     a;b
//   4  Ёж             -0.125  中文 (not in windows-1251)
//   5  x              0       "" (empty)
std::unique_ptr<db::testing::TMemoryDataSet> MakeSmallTable();
// The same fields without rows.
std::unique_ptr<db::testing::TMemoryDataSet> MakeEmptySmallTable();

// A seeded random dataset of `rows` records: ID i32 (1..rows), NAME
// string(20) of Latin and Cyrillic letters, blanks inside, ";" and '"',
// AMOUNT float (eighths, null now and then), DAY date, FLAG boolean, NOTE
// wide string(300) (a memo in a dBase table).
std::unique_ptr<db::testing::TMemoryDataSet> MakeRandomTable(uint32_t seed, int rows);

// Records ShowProgress and SetProgress; StopRequested answers true from
// its `stop_at`-th call on (0: never).
class TRecordingProgress : public TWriteProgress {
 public:
  void ShowProgress() override { ++shown; }
  void SetProgress(int percent) override { percents.push_back(percent); }
  bool StopRequested() override { return stop_at > 0 && ++asked >= stop_at; }

  int shown = 0;
  std::vector<int> percents;
  int stop_at = 0;
  int asked = 0;
};

using tabulon::testing::RunProgram;
using tabulon::testing::TProgramResult;
// Runs `script` with /usr/bin/python3, the arguments after it.
TProgramResult RunPython(const QString& script, const QStringList& arguments);

// The names of the files in `folder` (no dot entries; hidden ones too).
QStringList FilesIn(const QString& folder);

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace tabulon::viewer::testing
