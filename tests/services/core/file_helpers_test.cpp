// The settings folder, file-name helpers, masks, unique folder names, file
// lists and reading a line of a text file.
#include "platform/rtl/exceptions.h"
#include "services/core/app_data_folder.h"
#include "services/core/file_list.h"
#include "services/core/file_mask.h"
#include "services/core/file_names.h"
#include "services/core/text_file_line.h"
#include "services/core/unique_folder.h"
#include "tests/support/qt/qt_print.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace tabulon::services {
namespace {

// Runs the folder, name, mask, list and text line helpers against the real file system, mostly
// inside a temporary directory. ScopedEnv changes an environment variable for one scope and then
// restores it, so a redirected settings or temp folder does not leak into later tests. Touch
// creates the files a test needs, TempFolderTest supplies the directory, and FileListTest adds a
// fixed tree to it. XDG_CONFIG_HOME must be set before the settings folder test runs.
class ScopedEnv {
 public:
  // The old value is read in the initialisers, before the body overwrites it. had_ is needed
  // because qgetenv returns an empty array both for an empty and for an unset variable. The name
  // is kept as a pointer, so it must outlive the object; the callers pass literals.
  ScopedEnv(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// Creates missing parent folders and replaces any earlier content. ASSERT_TRUE needs a void
// function and leaves just this one, so after a failed open the calling test still goes on.
void Touch(const QString& path, const QByteArray& content = {}) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(content);
}

// Lets a check compare names where the order of the listing is not part of what is tested.
QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

TEST(AppDataFolder, UnderXdgConfigHomeThenMakerThenExecutablePath) {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(xdg.isEmpty());
  const QString exe = QCoreApplication::applicationFilePath();
  // The whole executable path becomes one folder name, with an underscore for each slash. Spaces
  // stay, as the Tab Viewer example shows.
  QString expected_name = exe;
  expected_name.replace(u'/', u'_');
  EXPECT_EQ(GetAppDataFolder(), xdg + "/Zelkon/" + expected_name + "/");
  EXPECT_TRUE(GetAppDataFolder().endsWith("_services_core_tests/"));
  EXPECT_EQ(AppDataFolderFor("/opt/Tab Viewer/bin/tabulon"), xdg + "/Zelkon/_opt_Tab Viewer_bin_tabulon/");
  // Backslashes and colons are replaced one for one as well, so two leading backslashes give two
  // underscores, and so does the colon with the backslash after the drive letter.
  EXPECT_TRUE(AppDataFolderFor("\\\\server\\share\\a.exe").endsWith("/Zelkon/__server_share_a.exe/"));
  EXPECT_TRUE(AppDataFolderFor("C:\\Tools\\App.exe").endsWith("/Zelkon/C__Tools_App.exe/"));
  {
    // With the variable empty, the helper falls back to .config in the home folder. The inner
    // block restores the old value before the last check calls GetAppDataFolder again.
    ScopedEnv unset("XDG_CONFIG_HOME", QByteArray());
    EXPECT_EQ(UserAppDataFolder(), QDir::homePath() + "/.config/");
  }
  EXPECT_FALSE(QFileInfo::exists(GetAppDataFolder())) << "nothing is created";
}

TEST(FileNames, SanitizeNormalizeAndStripExtension) {
  EXPECT_EQ(SanitizeFileName("a:b\\c", {.allow_path_chars = true}), "a:b\\c");
  EXPECT_EQ(SanitizeFileName("a:b\\c"), "a_b_c");
  // A pair of quotes around the name is removed before the star becomes an underscore. The single
  // apostrophe at the end of the long string two checks below has no partner in front and stays.
  EXPECT_EQ(SanitizeFileName("'x*y'"), "x_y");
  EXPECT_EQ(SanitizeFileName(QStringLiteral("Отчёт №1 (v2).txt")), QStringLiteral("Отчёт _1 (v2).txt"));
  EXPECT_EQ(SanitizeFileName(" .$%-_@~`!(){}^#&+,;=[]'"), " .$%-_@~`!(){}^#&+,;=[]'");
  EXPECT_EQ(SanitizeFileName("a<b>c|d?e\"f/g"), "a_b_c_d_e_f_g");
  EXPECT_EQ(NormalizeFolder("  \t "), "");
  // Outer spaces go and one trailing slash is ensured. A path with backslashes also gets a forward
  // slash.
  EXPECT_EQ(NormalizeFolder(" /tmp/x "), "/tmp/x/");
  EXPECT_EQ(NormalizeFolder("/tmp/x/"), "/tmp/x/");
  EXPECT_EQ(NormalizeFolder("C:\\x"), "C:\\x/");
  struct Case {
    const char* name;
    const char* bare;
    const char* with_path;
    const char* part;
  };
  // The extension starts at the last dot of the name itself: c.tar.gz leaves c.tar, and the dot in
  // the folder a.b does not count for README. Both kinds of slash separate folders, even mixed in
  // one path.
  const Case cases[] = {
      {"C:\\a.b\\c.txt", "c", "C:\\a.b\\c", "c.txt"},
      {"/home/a.b/c.tar.gz", "c.tar", "/home/a.b/c.tar", "c.tar.gz"},
      {"/home/a.b/README", "README", "/home/a.b/README", "README"},
      {"RepoEdit\\x/Inv[A].XLS", "Inv[A]", "RepoEdit\\x/Inv[A]", "Inv[A].XLS"},
      {"name.", "name", "name", "name."},
      {"dir/", "", "dir/", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameWithoutExt(c.name), c.bare) << c.name;
    EXPECT_EQ(FileNameWithoutExt(c.name, {.keep_path = true}), c.with_path) << c.name;
    EXPECT_EQ(FileNamePart(c.name), c.part) << c.name;
  }
}

TEST(FileMask, WindowsMasksWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // These follow Windows habits, not plain globbing: "*." takes names without a dot, and "*.*" and
  // "x.*" also accept a name that has no extension. The folder part is ignored, so dir.d/README
  // still matches "*.". A question mark needs exactly one character, which is why ac.txt fails.
  const Case cases[] = {
      {"README", "*.", true}, {"a.ini", "*.", false},       {"Report.INI", "*.ini", true},  {"x", "*.*", true},
      {"x", "*", true},       {"abc.txt", "a?c.*", true},   {"ac.txt", "a?c.*", false},     {"x.ini", "x.*", true},
      {"x", "x.*", true},     {"dir.d/README", "*.", true}, {"ОТЧЁТ.txt", "отчёт.*", true}, {"a.txt", "b*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFileMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
        << c.name << " " << c.mask;
  }
  EXPECT_FALSE(MatchesFileMask("A.INI", "*.ini", {.case_sensitive = true}));
  EXPECT_TRUE(MatchesMaskList("anything", "   "));
  EXPECT_TRUE(MatchesMaskList("README", "*.txt;*."));
  EXPECT_FALSE(MatchesMaskList("a.txt", " *.txt"));  // items are not trimmed
}

// GoogleTest builds a new fixture object for each test, so each gets its own directory, which
// QTemporaryDir deletes with the object.
class TempFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString Root() const { return dir_.path() + "/"; }
};

TEST_F(TempFolderTest, CounterNamesSkipExistingFoldersOnly) {
  ScopedEnv tmp("TMPDIR", dir_.path().toLocal8Bit());
  const QString temp = GetTempFolder();
  // The helper resolves symbolic links, so the expected path has to be canonical too.
  EXPECT_EQ(temp, QFileInfo(dir_.path()).canonicalFilePath() + "/");
  // The star marks where the counter goes; without one, as in the next call, it is appended. Both
  // calls give tmp1 because GetUniqueName just computes a name and creates nothing.
  EXPECT_EQ(GetUniqueName("", "tmp*", UniqueNameMode::kCounter), temp + "tmp1/");
  EXPECT_EQ(GetUniqueName("?", " tmp ", UniqueNameMode::kCounter), temp + "tmp1/");
  Touch(temp + "tmp2");  // a file of that name does not count
  QDir().mkpath(temp + "tmp1");
  EXPECT_EQ(GetUniqueName("", "tmp*", UniqueNameMode::kCounter), temp + "tmp2/");
  // A byte that stands for no known mode falls back to the counter.
  EXPECT_EQ(UniqueNameModeFromByte(9), UniqueNameMode::kCounter);
}

TEST_F(TempFolderTest, NameForms) {
  const QString random = GetUniqueName(Root(), "r", UniqueNameMode::kRandom);
  // The root is escaped because a directory path can hold characters with a meaning in a regular
  // expression.
  EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(Root()) + "r\\d{1,10}/$").match(random).hasMatch())
      << random.toStdString();
  const QString stamp = GetUniqueName(Root(), "", UniqueNameMode::kTimeStamp);
  EXPECT_TRUE(
      QRegularExpression("/\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}/$").match(stamp).hasMatch())
      << stamp.toStdString();
  const QString guid = GetUniqueName(Root(), "g", UniqueNameMode::kGuid);
  EXPECT_TRUE(QRegularExpression("/g\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}/$")
                  .match(guid)
                  .hasMatch())
      << guid.toStdString();
  // One generator for the process: draws in quick succession differ.
  QSet<QString> draws;
  for (int i = 0; i < 200; ++i) draws.insert(GetUniqueName(Root(), "", UniqueNameMode::kRandom));
  // Random draws may repeat now and then, so up to four duplicates in 200 are tolerated.
  EXPECT_GT(draws.size(), 195);
}

TEST_F(TempFolderTest, ConcurrentCreatorsNeverShareAFolder) {
  const QString base = Root() + "deep/er/";  // parents are created
  std::mutex lock;
  QStringList made;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // Creation runs outside the lock so that the eight threads really compete for the same
        // counter values; the mutex protects just the shared list.
        const QString name = CreateUniqueFolder(base, "job", UniqueNameMode::kCounter);
        std::lock_guard guard(lock);
        made.append(name);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.size(), 200);
  EXPECT_EQ(QSet<QString>(made.begin(), made.end()).size(), 200);
  for (const QString& name : made) EXPECT_TRUE(QFileInfo(name).isDir()) << name.toStdString();
  Touch(base + "job201");
  // The 200 calls used up job1 to job200, since any gap would be filled first. The plain file
  // job201 blocks creation, so here, unlike in GetUniqueName, a file does cost a number.
  EXPECT_EQ(CreateUniqueFolder(base, "job", UniqueNameMode::kCounter), base + "job202/");
}

TEST_F(TempFolderTest, CreateFailsLoudlyWhenTheFolderCannotBeMade) {
  // A plain file stands where the parent folder should be. No counter value can succeed there, so
  // the call has to throw instead of trying further numbers.
  Touch(Root() + "plainfile");
  EXPECT_THROW(CreateUniqueFolder(Root() + "plainfile/", "x", UniqueNameMode::kCounter), vcl::EFileError);
}

class FileListTest : public TempFolderTest {
 protected:
  void SetUp() override {
    for (const char* f : {"a.ini", "x.ini", "README", "b.txt", "sub/c.ini", "sub/deep/d.ini", "sub/e.txt"}) {
      Touch(Root() + "tree/" + f);
    }
    // The link closes a cycle from sub back to the tree, so a recursive walk that followed it
    // would keep descending.
    QFile::link(Root() + "tree", Root() + "tree/sub/loop");
  }
  QString Tree() const { return Root() + "tree"; }
};

TEST_F(FileListTest, MasksExtensionsAndDuplicates) {
  vcl::TStringList list(QStringList{"kept?"});
  GetFileList(Tree(), &list, {.masks = "*.ini;*."});
  EXPECT_EQ(Sorted(list.Lines()), (QStringList{"README", "a", "x"}));
  // x.ini fits both masks and is listed twice: matches are collected per mask and not merged.
  GetFileList(Tree(), &list, {.masks = "*.ini;x.*", .with_ext = true});
  EXPECT_EQ(Sorted(list.Lines()), (QStringList{"a.ini", "x.ini", "x.ini"}));
  // Folders are separated by semicolons, and one that does not exist is passed over without an
  // error.
  GetFileList(Tree() + ";" + Root() + "missing", &list, {.masks = "*.TXT", .full_path = true, .with_ext = true});
  EXPECT_EQ(list.Lines(), QStringList{Tree() + "/b.txt"});
  // The full path from the previous call stays because of append. The exclusions drop both INI
  // files and README without regard to case, leaving b.txt.
  GetFileList(Tree(), &list, {.exclude_masks = "*.INI;readme", .with_ext = true, .append = true});
  EXPECT_EQ(Sorted(list.Lines()), (QStringList{Tree() + "/b.txt", "b.txt"}));
  GetFileList("", &list, {});
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.UpdateCount(), 0);
}

TEST_F(FileListTest, RecursiveListsSubfoldersFirstRelativeToTheBase) {
  vcl::TStringList list;
  GetFileList(Tree(), &list, {.masks = "*.ini", .recursive = true, .with_ext = true});
  ASSERT_EQ(list.Count(), 4);
  // Files of subfolders come before those of the folder itself, but the order within each group is
  // left open.
  EXPECT_EQ(Sorted(list.Lines().mid(0, 2)), (QStringList{"sub/c.ini", "sub/deep/d.ini"}));
  EXPECT_EQ(Sorted(list.Lines().mid(2)), (QStringList{"a.ini", "x.ini"}));
  // The symbolic link back to the tree is not walked into.
  for (const QString& line : list.Lines()) EXPECT_FALSE(line.contains("loop")) << line.toStdString();
  // Names are relative to base_folder, not to the folder searched, hence the leading tree/sub.
  GetFileList(Tree() + "/sub", &list, {.masks = "*.ini", .recursive = true, .with_ext = true, .base_folder = Root()});
  EXPECT_EQ(Sorted(list.Lines()), (QStringList{"tree/sub/c.ini", "tree/sub/deep/d.ini"}));
}

TEST_F(FileListTest, MinDateKeepsFilesWrittenThatDayOrLater) {
  QFile old_file(Tree() + "/a.ini");
  ASSERT_TRUE(old_file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(old_file.setFileTime(QDateTime(QDate(2001, 5, 6), QTime(23, 0)), QFileDevice::FileModificationTime));
  old_file.close();
  vcl::TStringList list;
  GetFileList(Tree(), &list, {.masks = "*.ini", .min_date = vcl::EncodeDateTime(2001, 5, 6)});
  EXPECT_EQ(Sorted(list.Lines()), (QStringList{"a", "x"}));
  // The write time is cut to its day before the comparison.
  GetFileList(Tree(), &list, {.masks = "*.ini", .min_date = vcl::EncodeDateTime(2001, 5, 6, 12)});
  EXPECT_EQ(list.Lines(), QStringList{"x"});
}

TEST(FileList, MissingListRaises) {
  try {
    GetFileList("/tmp", nullptr, {});
    FAIL() << "no exception";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("параметр List не проинициализирован или не указан в GetFileList"));
  }
}

TEST_F(TempFolderTest, ReadTextFileLineFindsRelativeNamesInTheSettingsFolder) {
  // The process id keeps runs that share a settings folder from using the same file.
  const QString name = "line_test_" + QString::number(QCoreApplication::applicationPid()) + ".txt";
  Touch(GetAppDataFolder() + name, "first\r\n\xE2\xF2\xEE\xF0\xE0\xFF\r\n");  // windows-1251
  // Lines count from 1 and 0 returns the whole text. The file has two lines, so asking for the
  // third throws.
  EXPECT_EQ(ReadTextFileLine(name, 2), QStringLiteral("вторая"));
  EXPECT_EQ(ReadTextFileLine(name, 0), QStringLiteral("first\r\nвторая\r\n"));
  EXPECT_THROW(ReadTextFileLine(name, 3), vcl::EStringListError);
  Touch(Root() + "empty.txt");
  EXPECT_EQ(ReadTextFileLine(Root() + "empty.txt", 1), "");
  try {
    ReadTextFileLine(Root() + "none.txt", 1);
    FAIL() << "no exception";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Файл ") + Root() + QStringLiteral("none.txt не найден"));
  }
  try {
    ReadTextFileLine("", 1);
    FAIL() << "no exception";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Файл не указан"));
  }
  QFile::remove(GetAppDataFolder() + name);
}

}  // namespace
}  // namespace tabulon::services
