// The benchmark table as a file for the benchmarks that open it through the
// program (main window, find dialog): written once per process into the
// temporary folder, with the engine registered for the client dataset.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

#include "tabulon/engine/ds_interfaces.h"
#include "bench/support/bench_table.h"
#include "platform/db/engine_entry.h"

namespace tabulon::viewer {

inline const QString& BenchTableFile() {
  static QString file;
  if (file.isEmpty()) {
    db::RegisterEngineEntry(&DllGetClassObject);
    const QString folder = QDir::tempPath() + QStringLiteral("/tabulon_bench");
    QDir().mkpath(folder);
    file = folder + QStringLiteral("/table.cds");
    SAFEARRAY* packet = engine::BenchTable();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(static_cast<const char*>(packet->pvData), static_cast<qint64>(packet->rgsabound[0].cElements));
  }
  return file;
}

}  // namespace tabulon::viewer
