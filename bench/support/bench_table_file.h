// The benchmark table as a file for the benchmarks that open it through the
// program (main window, find dialog), and loaded once into a client dataset
// for those that read a dataset (the export writers): written once per
// process into the temporary folder, with the engine registered for the
// client dataset.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

#include "tabulon/engine/ds_interfaces.h"
#include "bench/support/bench_table.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"

namespace tabulon::viewer {

// The benchmarks' folder in the temporary folder, made when missing.
inline const QString& BenchFolder() {
  static const QString folder = [] {
    const QString path = QDir::tempPath() + QStringLiteral("/tabulon_bench");
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

inline const QString& BenchTableFile() {
  static QString file;
  if (file.isEmpty()) {
    db::RegisterEngineEntry(&DllGetClassObject);
    file = BenchFolder() + QStringLiteral("/table.cds");
    SAFEARRAY* packet = engine::BenchTable();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(static_cast<const char*>(packet->pvData), static_cast<qint64>(packet->rgsabound[0].cElements));
  }
  return file;
}

// The benchmark table in a client dataset the process keeps, loaded once.
inline db::TClientDataSet& BenchClientTable() {
  static db::TClientDataSet* table = [] {
    auto* cds = new db::TClientDataSet;
    cds->LoadFromFile(BenchTableFile());
    return cds;
  }();
  return *table;
}

}  // namespace tabulon::viewer
