// Temporary folders and unique folder names.
#include "services/core/unique_folder.h"

#include "platform/rtl/date_format.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "services/core/file_names.h"
#include "services/core/string_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/stat.h>

namespace tabulon::services {
namespace {

// One generator for the process, seeded once: re-seeding from the clock
// before each draw would give equal numbers to draws in the same tick.
int32_t RandomNumber() {
  // Guards the generator, whose state changes with each draw.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return std::uniform_int_distribution<int32_t>(0, 2147483646)(generator);
}

// Produces the sequence of folder names that both GetUniqueName and CreateUniqueFolder try in
// turn. The fixed part is built once, and Next adds a fresh unique part without checking the disk,
// which is left to the caller.
class Candidates {
 public:
  Candidates(const QString& path, const QString& prefix, UniqueNameMode mode) : mode_(mode) {
    QString folder = TrimStr(path);
    if (folder.isEmpty() || folder == u"?") folder = GetTempFolder();
    // Path "/tmp/x" with prefix "a*" gives "/tmp/x/a", so the first counted name is "/tmp/x/a1/".
    base_ = NormalizeFolder(folder) + TrimStr(prefix).remove(u'*');
  }

  QString Next() {
    QString unique;
    switch (mode_) {
      case UniqueNameMode::kRandom: unique = QString::number(RandomNumber()); break;
      case UniqueNameMode::kTimeStamp:
        unique = vcl::FormatDateTime(QStringLiteral("yyyy.mm.dd.hh.nn.ss.zzz"), vcl::Now());
        break;
      case UniqueNameMode::kGuid: unique = QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); break;
      case UniqueNameMode::kCounter: unique = QString::number(++counter_); break;
    }
    return base_ + unique + u'/';
  }

  const QString& Base() const { return base_; }

 private:
  UniqueNameMode mode_;
  QString base_;
  // Belongs to one object, so every call of the two public functions counts from 1 again.
  int64_t counter_ = 0;
};

}  // namespace

UniqueNameMode UniqueNameModeFromByte(int value) {
  switch (value) {
    case 0: return UniqueNameMode::kRandom;
    case 2: return UniqueNameMode::kTimeStamp;
    case 3: return UniqueNameMode::kGuid;
    default: return UniqueNameMode::kCounter;
  }
}

QString GetSystemTempFolder() {
  const QString temp = QDir::tempPath();
  // Must come before canonicalFilePath, which returns an empty string for a path that doesn't
  // exist.
  QDir().mkpath(temp);
  const QString canonical = QFileInfo(temp).canonicalFilePath();
  return NormalizeFolder(canonical.isEmpty() ? temp : canonical);
}

QString GetTempFolder() { return GetSystemTempFolder(); }

QString GetUniqueName(const QString& path, const QString& prefix, UniqueNameMode mode) {
  Candidates candidates(path, prefix, mode);
  for (;;) {
    QString name = candidates.Next();
    // Nothing is reserved here, so another process may take the name before the caller uses it;
    // CreateUniqueFolder claims it as well.
    if (!QFileInfo(name).isDir()) return name;
  }
}

QString CreateUniqueFolder(const QString& path, const QString& prefix, UniqueNameMode mode) {
  Candidates candidates(path, prefix, mode);
  // Drops the text after the last slash, so the prefix isn't created as a folder: "/tmp/x/a" gives
  // "/tmp/x". A prefix containing a slash adds to the parents.
  const QString parent = QFileInfo(candidates.Base()).path();
  QDir().mkpath(parent);
  for (;;) {
    QString name = candidates.Next();
    const QByteArray native = QFile::encodeName(name);
    // Creation itself is the existence test, which leaves no gap between checking and claiming the
    // name.
    if (::mkdir(native.constData(), 0777) == 0) return name;
    // Saved at once, because later library calls may overwrite errno.
    const int error = errno;
    // Only a taken name leads to another try; repeating after other errors, such as a missing
    // permission, could loop without end.
    if (error != EEXIST) {
      throw vcl::EFileError(
          QStringLiteral("Не удалось создать папку %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(error))));
    }
  }
}

}  // namespace tabulon::services
