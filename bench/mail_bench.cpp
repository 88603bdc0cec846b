// The SMTP transport against the loopback sink run in a child process (so
// the messages it keeps do not count in this process's memory): 100 mails
// with two 100 KB attachments each, a connection each; and one mail with a
// 50 MB attachment, reporting how far the resident set grew while it went.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "platform/mail/smtp_client.h"
#include "tests/support/smtp/smtp_sink.h"

namespace tabulon::mail {
namespace {

// A sink in a forked child, alive until this object ends.
class ForkedSink {
 public:
  ForkedSink() {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child[1]);
      close(from_child[0]);
      {
        testing::TSmtpSink sink;
        const int port = sink.Port();
        if (write(from_child[1], &port, sizeof port) != sizeof port) _exit(1);
        char c;
        while (read(to_child[0], &c, 1) > 0) {
        }
      }
      _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    stop_fd_ = to_child[1];
    if (read(from_child[0], &port_, sizeof port_) != sizeof port_) std::abort();
    close(from_child[0]);
  }
  ~ForkedSink() {
    close(stop_fd_);
    waitpid(pid_, nullptr, 0);
  }
  ForkedSink(const ForkedSink&) = delete;
  ForkedSink& operator=(const ForkedSink&) = delete;

  [[nodiscard]] TSmtpSettings Settings() const {
    TSmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port_;
    return settings;
  }

 private:
  pid_t pid_ = -1;
  int stop_fd_ = -1;
  int port_ = 0;
};

// Writes `size` pseudo-random bytes, 1 MB at a time.
QString RandomFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  std::mt19937 random(static_cast<unsigned>(size));
  QByteArray chunk(std::min<qint64>(size, 1 << 20), '\0');
  for (qint64 left = size; left > 0; left -= chunk.size()) {
    for (char& b : chunk) b = static_cast<char>(random());
    file.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
  }
  return path;
}

TMailMessage Message(const QStringList& attachments) {
  TMailMessage m;
  m.multipart = true;
  m.from = {.name = QStringLiteral("Sales Dept"), .address = QStringLiteral("me@test.local")};
  m.recipients = QStringLiteral("you@test.local");
  m.subject = QStringLiteral("Отчёт");
  m.body = QStringLiteral("Во вложении");
  m.attachments = attachments;
  return m;
}

// A value of /proc/self/status in kB.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return 0;
}

void BM_HundredMailsConnectionEach(benchmark::State& state) {
  const ForkedSink sink;
  const QTemporaryDir dir;
  const TMailMessage message = Message(
      {RandomFile(dir, QStringLiteral("a.bin"), 100 * 1024), RandomFile(dir, QStringLiteral("b.bin"), 100 * 1024)});
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      TSmtpClient client(sink.Settings());
      client.Connect();
      client.Send(message);
      client.Disconnect();
    }
  }
}
BENCHMARK(BM_HundredMailsConnectionEach)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FiftyMegabyteAttachment(benchmark::State& state) {
  const ForkedSink sink;
  const QTemporaryDir dir;
  const TMailMessage message = Message({RandomFile(dir, QStringLiteral("big.bin"), 50LL * 1024 * 1024)});
  long growth_kb = 0;
  for (auto _ : state) {
    // Resets the peak resident set (VmHWM) to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    TSmtpClient client(sink.Settings());
    client.Connect();
    client.Send(message);
    client.Disconnect();
    growth_kb = std::max(growth_kb, StatusKb("VmHWM") - before);
  }
  state.counters["rss_growth_MB"] = static_cast<double>(growth_kb) / 1024.0;
}
BENCHMARK(BM_FiftyMegabyteAttachment)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tabulon::mail
