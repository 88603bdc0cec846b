// The command-line switches: a whole command line read through every
// getter, switch names and their renaming, values written with "=", paths
// that begin with "/", the user file, and parsing twice.
#include "scripting/appparams/app_param_str.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "services/core/app_data_folder.h"

namespace tabulon::scripting {
namespace {

// The program's arguments are kept outside TAppParamStr and read when one is constructed, so a
// test first sets the list and then builds the object. Queries made later on that object do not
// depend on the list any more, which lets one test parse several command lines.
class AppParamStrTest : public ::testing::Test {
 protected:
  // Without this the arguments set by one test would still be in place for the next one in the
  // same process.
  ~AppParamStrTest() override { RestoreAppArguments(); }

  // The switches of a command line given after the program's name.
  static TAppParamStr Parse(const QStringList& arguments) {
    // Argument 0 is the program's path. It begins with "/" as well, yet it shows up in none of the
    // lists expected below.
    SetAppArguments(QStringList{QStringLiteral("/opt/tabulon/tabulon")} + arguments);
    return TAppParamStr();
  }
  QString WriteUserFile(const QByteArray& bytes) {
    // The name is fixed, so a second call in one test replaces the first file. The file is closed
    // when `file` goes out of scope, which puts the bytes on disk before the path is used.
    const QString path = dir_.filePath(QStringLiteral("user.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QTemporaryDir dir_;
};

TEST_F(AppParamStrTest, AWholeCommandLine) {
  const TAppParamStr params =
      Parse({QStringLiteral("stray"), QStringLiteral("-sc"), QStringLiteral("a.pas"), QStringLiteral("/SCRIPT2"),
             QStringLiteral("b.pas"), QStringLiteral("-SC5"), QStringLiteral("c.pas"), QStringLiteral("-u"),
             QStringLiteral("Ivan"), QStringLiteral("-ScriptLog"), QStringLiteral("log.txt"), QStringLiteral("/Exit"),
             QStringLiteral("-INI"), QStringLiteral("\"my file.ini\"")});
  // MainScript counts script switches by position on the command line, whatever their number:
  // SCRIPT is 0, SCRIPT2 is 1 and SC5 is 2.
  EXPECT_EQ(params.MainScript(), QStringLiteral("a.pas"));
  EXPECT_EQ(params.MainScript(1), QStringLiteral("b.pas"));
  EXPECT_EQ(params.MainScript(2), QStringLiteral("c.pas"));
  EXPECT_EQ(params.MainScript(3), QString());
  // MainScriptByNUMBER goes by the stored name instead: 0 asks for SCRIPT and 2 for SCRIPT2. So
  // b.pas is found under 1 by position and under 2 by number.
  EXPECT_EQ(params.MainScriptByNUMBER(0), QStringLiteral("a.pas"));
  EXPECT_EQ(params.MainScriptByNUMBER(2), QStringLiteral("b.pas"));
  EXPECT_EQ(params.MainScriptByNUMBER(5), QString());  // typed SC5, not SCRIPT5
  EXPECT_EQ(params.UserName(), QStringLiteral("Ivan"));
  EXPECT_EQ(params.MainScriptLog(), QStringLiteral("log.txt"));
  EXPECT_TRUE(params.HasExit());
  EXPECT_EQ(params.Ini(), QStringLiteral("my file.ini"));
  // Seven switches make seven entries; "stray" comes before any switch and belongs to none.
  EXPECT_EQ(params.GetCount(), 7);
  // Entries keep the order of the command line and carry their renamed, upper-cased names. EXIT is
  // followed directly by another switch, so its value is a single space.
  EXPECT_EQ(params.GetAllParams(), QStringLiteral("SCRIPT=a.pas\r\nSCRIPT2=b.pas\r\nSC5=c.pas\r\nUSER=Ivan\r\n"
                                                  "SCRIPTLOG=log.txt\r\nEXIT= \r\nINI=my file.ini\r\n"));
  EXPECT_EQ(params.Password(), QString());
  EXPECT_FALSE(params.NoSave());
  EXPECT_FALSE(params.Find(QStringLiteral("stray")));
}

TEST_F(AppParamStrTest, SwitchNamesAreRenamedWhole) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"-srv", "SERVER"},    {"/S", "SERVER"},    {"-u", "USER"},        {"-UserName", "USER"},   {"-pass", "PASSWORD"},
      {"/p", "PASSWORD"},    {"-db", "DATABASE"}, {"/D", "DATABASE"},    {"-sc", "SCRIPT"},       {"-uf", "USERFILE"},
      {"-Server", "SERVER"}, {"-users", "USERS"}, {"/nosave", "NOSAVE"}, {"-scRIPT7", "SCRIPT7"},
  };
  // A short form is replaced just when it is the whole name. Replacing the beginning SC of
  // "scRIPT7" would give SCRIPTRIPT7, and replacing the U of "users" would spoil USERS.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const TAppParamStr params = Parse({QString::fromUtf8(c.typed), QStringLiteral("Value")});
    EXPECT_EQ(params.GetAllParams(), QString::fromUtf8(c.stored) + QStringLiteral("=Value\r\n"));
  }
}

TEST_F(AppParamStrTest, WhatCountsAsASwitch) {
  const struct {
    QStringList arguments;
    const char* all;
  } cases[] = {
      // A path after "/" is a value, a name is a switch.
      {{QStringLiteral("-sc"), QStringLiteral("/home/u/a.pas")}, "SCRIPT=/home/u/a.pas\r\n"},
      {{QStringLiteral("-sc"), QStringLiteral("/a.pas")}, "SCRIPT=/a.pas\r\n"},
      {{QStringLiteral("/SCRIPT2"), QStringLiteral("x")}, "SCRIPT2=x\r\n"},
      {{QStringLiteral("/ini=/etc/x.ini")}, "INI=/ETC/X.INI\r\n"},
      // "=" keeps the typed name and upper-cases the value with it.
      {{QStringLiteral("-p=Secret"), QStringLiteral("stray")}, "P=SECRET\r\n"},
      // Empty arguments and lone "-" or "/" are passed over.
      {{QString(), QStringLiteral("-"), QStringLiteral("/"), QStringLiteral("x")}, ""},
      // A bare switch is present with a blank value; the next one takes over.
      {{QStringLiteral("-auto"), QStringLiteral("-u"), QStringLiteral("Ann")}, "AUTO= \r\nUSER=Ann\r\n"},
      // One pair of outer quotes goes, letter case stays.
      {{QStringLiteral("-u"), QStringLiteral("'Ann Lee'")}, "USER=Ann Lee\r\n"},
      {{QStringLiteral("-u"), QStringLiteral("\"\"x\"\"")}, "USER=\"x\"\r\n"},
      // A second value after a switch's own is stray.
      {{QStringLiteral("-u"), QStringLiteral("Ann"), QStringLiteral("Bob")}, "USER=Ann\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    // GetAllParams writes out the whole list, so one comparison covers names, values, order and
    // the absence of stray arguments.
    EXPECT_EQ(Parse(c.arguments).GetAllParams(), QString::fromUtf8(c.all));
  }
}

TEST_F(AppParamStrTest, FlagsAndValues) {
  const TAppParamStr params = Parse({QStringLiteral("-TERMINATE"), QStringLiteral("whatever"),
                                     QStringLiteral("/NoSysTray"), QStringLiteral("-auto"), QStringLiteral("-s"),
                                     QStringLiteral("  db.local  "), QStringLiteral("-d"), QStringLiteral("main")});
  // TERMINATE answers HasExit just as EXIT does, and the value given after it makes no difference.
  EXPECT_TRUE(params.HasExit());
  EXPECT_TRUE(params.NoSysTray());
  EXPECT_TRUE(params.Auto());
  EXPECT_FALSE(params.NoSave());
  // The spaces around the value are dropped: "  db.local  " reads as "db.local".
  EXPECT_EQ(params.Server(), QStringLiteral("db.local"));
  EXPECT_EQ(params.Database(), QStringLiteral("main"));
  EXPECT_EQ(params.GetValues(QStringLiteral("terminate")), QStringLiteral("whatever"));
  // A bare switch is listed with a blank value but reads as empty here, the same as the missing
  // NONE below. Find is what tells the two apart.
  EXPECT_EQ(params.GetValues(QStringLiteral("AUTO")), QString());
  EXPECT_EQ(params.GetValues(QStringLiteral("NONE")), QString());
  EXPECT_TRUE(params.Find(QStringLiteral("nosystray")));
  // The name has to match whole; EXITS is a different switch from EXIT.
  EXPECT_FALSE(Parse({QStringLiteral("-exits")}).HasExit());
}

TEST_F(AppParamStrTest, MainScriptByNumberZeroFallsBackToScript0) {
  const TAppParamStr params = Parse({QStringLiteral("-script0"), QStringLiteral("zero.pas"), QStringLiteral("-sc"),
                                     QStringLiteral("first.pas"), QStringLiteral("-scriptlog"), QStringLiteral("l")});
  // SCRIPT wins for number 0 although SCRIPT0 stands earlier on the command line; SCRIPT0 is used
  // when there is no SCRIPT, as in the last check of this test.
  EXPECT_EQ(params.MainScriptByNUMBER(0), QStringLiteral("first.pas"));
  // By position SCRIPT0 is an ordinary script entry and, being typed first, takes place 0.
  EXPECT_EQ(params.MainScript(0), QStringLiteral("zero.pas"));
  EXPECT_EQ(params.MainScript(1), QStringLiteral("first.pas"));
  EXPECT_EQ(params.MainScript(2), QString());  // SCRIPTLOG is no script
  EXPECT_EQ(Parse({QStringLiteral("-script0"), QStringLiteral("zero.pas")}).MainScriptByNUMBER(0),
            QStringLiteral("zero.pas"));
}

TEST_F(AppParamStrTest, UserAndPasswordFromTheUserFile) {
  // The first line is the user and the second the password; the line ends are not part of either.
  const QString path = WriteUserFile("ivan\r\nS3cret\r\n");
  // A value typed as its own argument wins over the file, separately for user and password.
  // "-p=Other" does not, because that form is stored under P and not PASSWORD, so S3cret still
  // comes from the file. A missing file, or -uf without a path, gives empty texts and no error.
  const struct {
    QStringList arguments;
    const char* user;
    const char* password;
  } cases[] = {
      {{QStringLiteral("-uf"), path}, "ivan", "S3cret"},
      {{QStringLiteral("-uf"), path, QStringLiteral("-u"), QStringLiteral("Ann")}, "Ann", "S3cret"},
      {{QStringLiteral("-uf"), path, QStringLiteral("-p=Other")}, "ivan", "S3cret"},
      {{QStringLiteral("-uf"), path, QStringLiteral("-P"), QStringLiteral("MyPass")}, "ivan", "MyPass"},
      {{QStringLiteral("-uf"), dir_.filePath(QStringLiteral("missing.txt"))}, "", ""},
      {{QStringLiteral("-uf")}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const TAppParamStr params = Parse(c.arguments);
    EXPECT_EQ(params.UserName(), QString::fromUtf8(c.user));
    EXPECT_EQ(params.Password(), QString::fromUtf8(c.password));
  }
  // A file of one line has no password.
  const TAppParamStr short_file = Parse({QStringLiteral("-uf"), WriteUserFile("only\r\n")});
  EXPECT_EQ(short_file.UserName(), QStringLiteral("only"));
  EXPECT_EQ(short_file.Password(), QString());
}

TEST_F(AppParamStrTest, ARelativeUserFileIsFoundInTheSettingsFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // qgetenv returns the same empty text for an unset variable and an empty one, so whether it was
  // set is remembered separately.
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  // Runs on every way out of the test, including the return made by a failed ASSERT.
  const auto restore = qScopeGuard([&] {
    if (had) {
      qputenv("XDG_CONFIG_HOME", saved);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  });
  // Must come before GetAppDataFolder is asked, so that the settings folder is looked for under
  // the temporary directory and not in the user's own configuration.
  qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  const QString folder = services::GetAppDataFolder();
  ASSERT_TRUE(QDir().mkpath(folder));
  // The name is appended with no separator, so the folder has to end in "/" for the file to land
  // inside it.
  QFile file(folder + QStringLiteral("who.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("petr\npw\n");
  // `file` is still in scope while Parse runs, so it is closed here to get the buffered bytes to
  // disk. The lines end in "\n" alone this time and are split the same way.
  file.close();
  const TAppParamStr params = Parse({QStringLiteral("-uf"), QStringLiteral("who.txt")});
  EXPECT_EQ(params.UserName(), QStringLiteral("petr"));
  EXPECT_EQ(params.Password(), QStringLiteral("pw"));
}

TEST_F(AppParamStrTest, CheckAgainAddsToTheList) {
  TAppParamStr params = Parse({QStringLiteral("-sc"), QStringLiteral("a.pas")});
  // Reads the same command line again and appends, without clearing first: one entry becomes two,
  // both named SCRIPT, and the second is reached as position 1.
  params.Check();
  EXPECT_EQ(params.GetCount(), 2);
  EXPECT_EQ(params.MainScript(1), QStringLiteral("a.pas"));
}

TEST_F(AppParamStrTest, AppPathIsTheExecutablesFolder) {
  const QString path = Parse({}).AppPath();
  // The trailing slash lets a file name be appended directly.
  EXPECT_TRUE(path.endsWith(u'/'));
  EXPECT_EQ(path, QFileInfo(QCoreApplication::applicationFilePath()).path() + u'/');
}

}  // namespace
}  // namespace tabulon::scripting
