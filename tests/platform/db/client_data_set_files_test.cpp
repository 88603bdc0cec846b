// Files that hold no data packet, given to the client dataset: a named pipe,
// a folder, a device, a socket, an empty file, a file without read rights
// and huge sparse files are refused at once with a message that says why,
// while packets starting as the engine allows still load; a save keeps the
// replaced file's permissions and owner, and one that runs out of room (a
// full disk, the file size limit) leaves the previous file and no other.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/packets/dataset_corpus.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::db {
namespace {

using testing::Text;

constexpr int64_t kLargestLoadable = 2147483647;  // 2 GiB - 1, the largest size read at all
constexpr uint32_t kPacketMismatch = 16389;

// ID and a text memo; one row whose note has `note_bytes` characters.
testing::PacketScript Notes(size_t note_bytes) {
  testing::PacketScript script;
  script.Column("ID", 0x10004);
  script.Column("NOTE", 0x4B0004).ColumnParam("SUBTYPE", 0x490002, testing::Prefixed(std::string("Text\0", 5), 2));
  script.CloseLevel();
  script.Row().Value(testing::Bytes(int32_t{7})).Value(Text(std::string(note_bytes, 'n')));
  return script;
}

QByteArray PacketBytes(const testing::PacketScript& script, uint32_t format) {
  const auto written = testing::WriteScript(script, testing::PacketOptions{format, false, 1251});
  EXPECT_EQ(written.code, 0u) << "call " << written.failed_call;
  return QByteArray(reinterpret_cast<const char*>(written.packet.data()),
                    static_cast<qsizetype>(written.packet.size()));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest resident size the process has had, in KiB.
long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Should a load wait on a named pipe (the fault this guards against), a
// writer opens the pipe after a few seconds and closes it, so the load ends
// and the test fails on its time instead of hanging.
class PipeReleaser {
 public:
  explicit PipeReleaser(const QString& path) : path_(QFile::encodeName(path)) {
    struct stat st {};
    if (::stat(path_.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::seconds(5), [this] { return finished_; })) return;
      const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~PipeReleaser() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  QByteArray path_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
};

// Root reads any file: while alive, this thread alone goes without the
// capabilities that allow it (the permitted set keeps them, so they come
// back). Usable() is false when they could not be dropped.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
      usable_ = false;
      return;
    }
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, saved_, sizeof saved_);
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    usable_ = dropped_;
  }
  ~WithoutReadOverride() {
    if (!dropped_) return;
    EXPECT_EQ(::syscall(SYS_capset, &header_, saved_), 0);
  }
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;
  bool Usable() const { return usable_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
  bool usable_ = true;
};

// A small tmpfs on a folder, for as long as this lives; Mounted() is false
// where the user may not mount one.
class SmallDisk {
 public:
  SmallDisk(const QString& folder, const char* size) : folder_(QFile::encodeName(folder)) {
    const std::string options = std::string("size=") + size + ",mode=0700";
    mounted_ =
        ::mount("tabulon-test", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (!mounted_) return;
    EXPECT_EQ(::umount2(folder_.constData(), MNT_DETACH), 0);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  QByteArray folder_;
  bool mounted_ = false;
};

// A file size limit of `bytes` for the process, with the signal that would
// end it ignored, so that a write past it fails with EFBIG; both restored
// after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = SIG_DFL;
  bool set_ = false;
};

class ClientDataSetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(dir_.isValid());
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // A dataset with a file open, as a person would have before opening the
  // next one.
  void OpenValidFile(TClientDataSet& cds) {
    WriteBytes(Path("valid.cds"), PacketBytes(Notes(10), 0));
    cds.LoadFromFile(Path("valid.cds"));
    ASSERT_TRUE(cds.Active());
  }

  // Loads `path` into a dataset that has a file open: the load fails within
  // a second with `message`, raised as the engine's packet mismatch when
  // `engine_code` is set, else as a file error, without the memory a whole
  // read would take, and leaves the dataset closed.
  void ExpectRefused(const QString& path, const QString& message, uint32_t engine_code = 0) {
    TClientDataSet cds;
    OpenValidFile(cds);
    const long memory_before = PeakMemoryKiB();
    QElapsedTimer timer;
    timer.start();
    try {
      PipeReleaser releaser(path);
      cds.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EDBClient& e) {
      EXPECT_EQ(e.ErrorCode(), engine_code);
      EXPECT_EQ(e.Message(), message);
    } catch (const vcl::EFileError& e) {
      EXPECT_EQ(engine_code, 0u) << e.Message().toStdString();
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_LT(PeakMemoryKiB() - memory_before, 64 * 1024);
    EXPECT_FALSE(cds.Active());
  }

  QTemporaryDir dir_;
};

TEST_F(ClientDataSetFilesTest, WhatHoldsNoPacketIsRefusedAtOnceWithTheReason) {
  const QString engine_mismatch = QStringLiteral("Mismatch in datapacket.");
  struct Case {
    const char* label;
    std::function<QString(const QString& path)> make;  // makes the file, gives the name to load
    QString message;                                   // %1: the name
    uint32_t engine_code;
  };
  const auto sparse = [](const QByteArray& head) {
    return [head](const QString& path) {
      WriteBytes(path, head);
      EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), kLargestLoadable), 0);
      return path;
    };
  };
  const Case cases[] = {
      {"named pipe",
       [](const QString& path) {
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
       },
       QStringLiteral("Cannot open file \"%1\". It is a named pipe (FIFO), not a regular file."), 0},
      {"folder",
       [](const QString& path) {
         EXPECT_TRUE(QDir().mkdir(path));
         return path;
       },
       QStringLiteral("Cannot open file \"%1\". It is a folder, not a file."), 0},
      {"device", [](const QString&) { return QStringLiteral("/dev/zero"); },
       QStringLiteral("Cannot open file \"%1\". It is a device, not a regular file."), 0},
      {"socket",
       [](const QString& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const QByteArray name = QFile::encodeName(path);
         EXPECT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
         std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);  // the socket's name stays in the folder
         return path;
       },
       QStringLiteral("Cannot open file \"%1\". It is a socket, not a regular file."), 0},
      {"missing", [](const QString& path) { return path; },
       QStringLiteral("Cannot open file \"%1\". No such file or directory"), 0},
      {"empty",
       [](const QString& path) {
         WriteBytes(path, {});
         return path;
       },
       QStringLiteral("File \"%1\" is empty."), 0},
      {"only blanks",
       [](const QString& path) {
         WriteBytes(path, QByteArray(100000, ' '));
         return path;
       },
       engine_mismatch, kPacketMismatch},
      {"blanks past the first read, then no tag",
       [](const QString& path) {
         WriteBytes(path, QByteArray(100000, '\n') + "DATAPACKET");
         return path;
       },
       engine_mismatch, kPacketMismatch},
      {"2 GiB - 1 of zeros", sparse({}), engine_mismatch, kPacketMismatch},
      {"2 GiB - 1 starting with text", sparse("this is no data packet"), engine_mismatch, kPacketMismatch},
      {"2 GiB - 1 starting with a byte-order mark and blanks", sparse("\xEF\xBB\xBF \r\n\t"), engine_mismatch,
       kPacketMismatch},
      {"a binary packet's magic without a whole header",
       [](const QString& path) {
         WriteBytes(path, QByteArray("\x96\x19\xE0\xBD", 4));
         return path;
       },
       engine_mismatch, kPacketMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString path = c.make(Path(QString::fromLatin1(c.label).replace(QLatin1Char(' '), QLatin1Char('_'))));
    ExpectRefused(path, c.message.contains(QLatin1String("%1")) ? c.message.arg(path) : c.message, c.engine_code);
  }
}

TEST_F(ClientDataSetFilesTest, AFileWithoutReadRightsIsRefusedWithTheReason) {
  const QString path = Path("locked.cds");
  WriteBytes(path, PacketBytes(Notes(10), 0));
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
  const WithoutReadOverride no_override;
  if (!no_override.Usable()) GTEST_SKIP() << "running as root, and the read override cannot be dropped";
  ExpectRefused(path, QStringLiteral("Cannot open file \"%1\". Permission denied").arg(path));
}

TEST_F(ClientDataSetFilesTest, PacketsStartingAsTheEngineAllowsStillLoad) {
  const QByteArray xml = PacketBytes(Notes(10), 13);
  const QByteArray binary = PacketBytes(Notes(10), 0);
  const QByteArray bom("\xEF\xBB\xBF");
  struct Case {
    const char* label;
    QByteArray bytes;
  } const cases[] = {
      {"binary", binary},
      {"XML", xml},
      {"XML after a byte-order mark and blanks", bom + " \t\r\n\x01" + xml},
      {"XML after blanks past the first read", QByteArray(70000, ' ') + xml},
      {"XML after a byte-order mark and blanks past the first read", bom + QByteArray(70000, '\t') + xml},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(Path("valid.cds"), c.bytes);
    TClientDataSet cds;
    cds.LoadFromFile(Path("valid.cds"));
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.FieldByName("ID").AsInteger(), 7);
  }
}

TEST_F(ClientDataSetFilesTest, SaveKeepsThePermissionsAndOwnerOfTheFileItReplaces) {
  TClientDataSet cds;
  OpenValidFile(cds);
  // Root may give the file away: another owner and group then stay too.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  for (const mode_t mode : {0640, 0600, 0604, 0660, 0755}) {
    SCOPED_TRACE(mode);
    const QByteArray path = QFile::encodeName(Path("kept.cds"));
    WriteBytes(Path("kept.cds"), "previous");
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
    ASSERT_EQ(::chown(path.constData(), owner, group), 0);
    cds.SaveToFile(Path("kept.cds"));
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(ReadAll(Path("kept.cds")), cds.SaveToBytes());
  }
  // A new file gets what the user's umask leaves of 0666.
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  cds.SaveToFile(Path("new.cds"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("new.cds")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~umask_now);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 3);  // valid, kept, new: no temporary file
}

// Saves `cds`, whose packet is larger than the room in `folder`, over a
// file there: the save fails with `reason`, the previous file stays as it
// was and no other file is left in the folder.
void ExpectSaveOutOfRoom(TClientDataSet& cds, const QString& folder, const QString& reason) {
  const QString target = folder + QStringLiteral("/data.cds");
  WriteBytes(target, "previous contents");
  try {
    cds.SaveToFile(target);
    ADD_FAILURE() << "saved";
  } catch (const vcl::EFileError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"%1\". %2").arg(target, reason));
  }
  EXPECT_EQ(ReadAll(target), QByteArray("previous contents"));
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("data.cds")});
  EXPECT_TRUE(cds.Active());
}

// A dataset whose packet takes some 200 kB.
void OpenLargeFile(TClientDataSet& cds, const QString& path) {
  WriteBytes(path, PacketBytes(Notes(200000), 0));
  cds.LoadFromFile(path);
  ASSERT_TRUE(cds.Active());
}

TEST_F(ClientDataSetFilesTest, SaveOntoAFullDiskLeavesThePreviousFileAndSaysTheDiskIsFull) {
  TClientDataSet cds;
  OpenLargeFile(cds, Path("large.cds"));
  const QString folder = Path("disk");
  ASSERT_TRUE(QDir().mkdir(folder));
  const SmallDisk disk(folder, "32k");
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here (root only)";
  ExpectSaveOutOfRoom(cds, folder, QStringLiteral("There is no space left on the device: the disk is full."));
}

TEST_F(ClientDataSetFilesTest, SavePastTheFileSizeLimitLeavesThePreviousFileAndSaysTheFileIsTooLarge) {
  TClientDataSet cds;
  OpenLargeFile(cds, Path("large.cds"));
  const QString folder = Path("limited");
  ASSERT_TRUE(QDir().mkdir(folder));
  const FileSizeLimit limit(4096);
  ASSERT_TRUE(limit.Set());
  ExpectSaveOutOfRoom(cds, folder,
                      QStringLiteral("The file is too large: it would pass the largest file size that the "
                                     "file system or the user's file size limit allows."));
}

}  // namespace
}  // namespace tabulon::db
