// Replacing a file whole: a symbolic link (or a chain of them) keeps
// pointing at the file, which gets the new bytes; a name that is no regular
// file, or lies in a missing folder, is refused with the reason and leaves
// nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::vcl {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ReplaceFileTest, LinksKeepPointingAtTheFileThatGetsTheBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString real = dir.filePath(QStringLiteral("real.cds"));
  const QString link = dir.filePath(QStringLiteral("link.cds"));
  const QString link_to_link = dir.filePath(QStringLiteral("link2.cds"));
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(QFile::link(link, link_to_link));
  // Through a dangling link the file it names is made; then replaced
  // through a chain.
  ReplaceFileContents(link, "first");
  ReplaceFileContents(link_to_link, "second");
  EXPECT_EQ(ReadAll(real), QByteArray("second"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(link_to_link).isSymLink());
  EXPECT_EQ(Entries(dir.path()), (QStringList{"link.cds", "link2.cds", "real.cds"}));
}

TEST(ReplaceFileTest, NamesThatCannotBeReplacedAreRefusedWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* label;
    std::function<QString()> make;  // makes what is in the way, gives the name to write
    QString reason;
  };
  const Case cases[] = {
      {"folder",
       [&] {
         EXPECT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
         return dir.filePath(QStringLiteral("folder"));
       },
       QStringLiteral("Cannot create file \"%1\". It is a folder, not a file.")},
      {"named pipe",
       [&] {
         const QString path = dir.filePath(QStringLiteral("pipe"));
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
       },
       QStringLiteral("Cannot create file \"%1\". It is a named pipe (FIFO), not a regular file.")},
      {"missing folder", [&] { return dir.filePath(QStringLiteral("missing/data.cds")); },
       QStringLiteral("Cannot create file \"%1\". No such file or directory")},
      {"empty name", [] { return QString(); }, QStringLiteral("Cannot create file \"%1\". No such file or directory")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString name = c.make();
    const QStringList made = Entries(dir.path());
    try {
      ReplaceFileContents(name, "bytes");
      ADD_FAILURE() << "written";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Message(), c.reason.arg(name));
    }
    EXPECT_EQ(Entries(dir.path()), made);
  }
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

}  // namespace
}  // namespace tabulon::vcl
