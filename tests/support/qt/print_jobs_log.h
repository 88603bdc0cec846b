// The print jobs the PDF print folder's "jobs.log" records, read back for
// tests: one map of field name to value per line.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <map>
#include <vector>

namespace tabulon::testing {

using PrintJob = std::map<QString, QString>;

// The jobs logged in `folder` (none when there is no log yet).
[[nodiscard]] inline std::vector<PrintJob> ReadPrintJobs(const QString& folder) {
  std::vector<PrintJob> jobs;
  QFile log(QDir(folder).filePath(QStringLiteral("jobs.log")));
  if (!log.open(QIODevice::ReadOnly)) return jobs;
  for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    PrintJob job;
    for (const QString& field : line.split(u'\t')) {
      const qsizetype eq = field.indexOf(u'=');
      if (eq > 0) job[field.left(eq)] = field.mid(eq + 1);
    }
    jobs.push_back(job);
  }
  return jobs;
}

}  // namespace tabulon::testing
