// The script host: the language by extension, finding a script in the
// store, the script folders and on disk with the include path it leaves,
// the text encodings, unit lookup, the error texts and alerts, SetVariable
// and Evaluate.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/rtl/exceptions.h"
#include "scripting/host/fast_script.h"
#include "services/gui/show_hint.h"
#include "tests/scripting/host/host_fixture.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/raised_message.h"
#include "tests/support/store/mem_db_files.h"

namespace tabulon::scripting {
namespace {

using testing::HostTest;

// The message of the vcl::Exception `action` raises ("" when none).
template <class F>
QString RaisedText(F&& action) {
  return tabulon::testing::RaisedMessage(std::forward<F>(action));
}

// The rows pin four rules: letter case does not matter, surrounding quotes are dropped before the
// extension is taken, no extension at all means PascalScript, and an unknown extension gives an
// empty language. In "/x.y/noext" the dot belongs to the folder, so the file still counts as
// having no extension.
TEST(GetSyntaxTypeByExt, NamesTheLanguageOfAnExtension) {
  const struct {
    const char* name;
    const char* language;
  } cases[] = {
      {.name = "\"/x/a.vb\"", .language = "BasicScript"}, {.name = "lib.BAS", .language = "BasicScript"},
      {.name = "a.vbs", .language = "BasicScript"},       {.name = "m.Cpp", .language = "C++Script"},
      {.name = "m.c", .language = "C++Script"},           {.name = "x.js", .language = "JScript"},
      {.name = "noext", .language = "PascalScript"},      {.name = "r.PAS", .language = "PascalScript"},
      {.name = "/x.y/noext", .language = "PascalScript"}, {.name = "a.txt", .language = ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSyntaxTypeByExt(QString::fromUtf8(c.name)), c.language) << c.name;
}

TEST_F(HostTest, LoadsFromTheStoreUnderTheScriptsFolderName) {
  tabulon::testing::TMemDBFiles store;
  // The key is in lower case while the second row asks for "Scripts\\report.pas", so this also
  // shows that the store lookup ignores letter case.
  store.Put(QStringLiteral("scripts\\report.pas"), "var X: Integer;\r\nbegin X := 1; end.\r\n");
  const struct {
    const char* asked;
    const char* file_name;
  } cases[] = {
      {.asked = "report.pas", .file_name = "scripts\\report.pas"},
      {.asked = "Scripts\\report.pas", .file_name = "Scripts\\report.pas"},
  };
  // A bare name gets "scripts\\" put in front, while a name that already starts with that folder
  // is used as it stands. FileName tells where the script was found and ScriptName keeps what was
  // asked.
  for (const auto& c : cases) {
    TMyFastScript host(nullptr);
    host.LoadFromFile(QString::fromUtf8(c.asked));
    EXPECT_EQ(host.FileName(), c.file_name);
    EXPECT_EQ(host.ScriptName(), c.asked);
    EXPECT_EQ(host.SyntaxType(), "PascalScript");
    EXPECT_EQ(host.Lines().Lines(), QStringList({"var X: Integer;", "begin X := 1; end."}));
    // The first 8 characters are the seven letters of the folder name and its backslash, so the
    // include path entry keeps the letter case of the file name.
    EXPECT_EQ(host.IncludePath().Lines(), QStringList({QString::fromUtf8(c.file_name).left(8), scripts_}));
  }
}

TEST_F(HostTest, StoreComesBeforeTheScriptsFolder) {
  tabulon::testing::TMemDBFiles store;
  store.Put(QStringLiteral("scripts\\both.pas"), "// store\r\n");
  // The two copies differ in their text, so the line read below tells which place was searched
  // first.
  Write(QStringLiteral("scripts/both.pas"), "// disk\r\n");
  TMyFastScript host(nullptr);
  host.LoadFromFile(QStringLiteral("both.pas"));
  EXPECT_EQ(host.Lines().Lines(), QStringList({"// store"}));
}

TEST_F(HostTest, LoadsFromTheScriptsFolderWithTheLanguageOfItsExtension) {
  const QString path = Write(QStringLiteral("scripts/a.txt"), "text\r\n");
  TMyFastScript host(nullptr);
  // Set beforehand to show that a load overwrites the language even when the extension is unknown:
  // ".txt" turns "PascalScript" into an empty string.
  host.SetSyntaxType(QStringLiteral("PascalScript"));
  host.LoadFromFile(QStringLiteral("a.txt"));
  EXPECT_EQ(host.FileName(), path);
  EXPECT_EQ(host.SyntaxType(), "");
  // The script's own folder is the script folder here, which is listed already, so it appears
  // once.
  EXPECT_EQ(host.IncludePath().Lines(), QStringList({scripts_}));
}

TEST_F(HostTest, QuotedDiskPathPutsItsFolderFirstAndASecondLoadKeepsIt) {
  const QString first = Write(QStringLiteral("x/a.vb"), "' basic\r\n");
  const QString second = Write(QStringLiteral("y/b.pas"), "begin end.\r\n");
  const QString x_folder = temp_.path() + QStringLiteral("/x/");
  const QString y_folder = temp_.path() + QStringLiteral("/y/");

  TMyFastScript host(nullptr);
  // The quotes are removed to open the file and are absent from FileName, but ScriptName still
  // carries them.
  host.LoadFromFile(u'"' + first + u'"');
  EXPECT_EQ(host.FileName(), first);
  EXPECT_EQ(host.ScriptName(), u'"' + first + u'"');
  EXPECT_EQ(host.SyntaxType(), "BasicScript");
  EXPECT_EQ(host.IncludePath().Lines(), QStringList({x_folder, scripts_}));

  host.LoadFromFile(second);
  EXPECT_EQ(host.FileName(), second);
  EXPECT_EQ(host.SyntaxType(), "PascalScript");
  // The folder of the newest script goes to the front and the earlier folders stay behind it, so a
  // host used for several loads gathers include folders.
  EXPECT_EQ(host.IncludePath().Lines(), QStringList({y_folder, x_folder, scripts_}));

  host.LoadFromFile(first);  // listed folders are not added again
  // The order is unchanged too: x_folder does not move back to the front although its script was
  // loaded last.
  EXPECT_EQ(host.IncludePath().Lines(), QStringList({y_folder, x_folder, scripts_}));

  // A disk folder differing only in letter case is another folder.
  const QString upper = Write(QStringLiteral("X/c.pas"), "begin end.\r\n");
  host.LoadFromFile(upper);
  EXPECT_EQ(host.IncludePath().Lines(),
            QStringList({temp_.path() + QStringLiteral("/X/"), y_folder, x_folder, scripts_}));
}

TEST_F(HostTest, OnlyALeadingSlashMakesADiskPathAbsolute) {
  // "a:b.pas" and "\\b.pas" are plain relative names here; a backslash in
  // a disk file name is no folder separator.
  const QString colon = Write(QStringLiteral("scripts/a:b.pas"), "// colon\r\n");
  const QString backslash = Write(QStringLiteral("scripts/\\b.pas"), "// backslash\r\n");
  const QString odd = Write(QStringLiteral("x/we\\ird.pas"), "// odd\r\n");
  const QString x_folder = temp_.path() + QStringLiteral("/x/");
  const struct {
    QString asked;
    QString file_name;
    QStringList include_path;
  } cases[] = {
      {.asked = QStringLiteral("a:b.pas"), .file_name = colon, .include_path = {scripts_}},
      {.asked = QStringLiteral("\\b.pas"), .file_name = backslash, .include_path = {scripts_}},
      {.asked = odd, .file_name = odd, .include_path = {x_folder, scripts_}},
  };
  // Each row needs a new host, because a host keeps the folders of its earlier loads and x_folder
  // would otherwise show up in later rows.
  for (const auto& c : cases) {
    TMyFastScript host(nullptr);
    host.LoadFromFile(c.asked);
    EXPECT_EQ(host.FileName(), c.file_name) << c.asked.toStdString();
    EXPECT_EQ(host.IncludePath().Lines(), c.include_path) << c.asked.toStdString();
  }

  TMyFastScript host(nullptr);
  // Loading this script puts x_folder ahead of the script folder. There is no "a:b.pas" in x, so
  // the unit search has to go on to the second entry.
  host.LoadFromFile(odd);
  QString text;
  host.DoGetUnit(host, QStringLiteral("a:b.pas"), text);  // found through the scripts folder
  EXPECT_EQ(text, "// colon\r\n");
}

TEST_F(HostTest, ReadsByteOrderMarkedUtf8AndAnsiText) {
  // "Привет" in UTF-8 behind its byte-order mark, and in windows-1251.
  Write(QStringLiteral("scripts/utf8.pas"), "\xEF\xBB\xBF// \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");
  Write(QStringLiteral("scripts/ansi.pas"), "// \xCF\xF0\xE8\xE2\xE5\xF2\r\n");
  // Both files must give the same line: the mark selects UTF-8 and is not part of the text, and
  // without a mark the bytes are read as windows-1251.
  for (const char* name : {"utf8.pas", "ansi.pas"}) {
    TMyFastScript host(nullptr);
    host.LoadFromFile(QString::fromUtf8(name));
    EXPECT_EQ(host.Lines().Lines(), QStringList({QStringLiteral("// Привет")})) << name;
  }
}

TEST_F(HostTest, MissingScriptRaisesWithTheNameAsGiven) {
  // An empty store, so that the search passes through it without a hit before it fails.
  tabulon::testing::TMemDBFiles store;
  const struct {
    const char* asked;
    const char* message;
  } cases[] = {
      {.asked = "nope.pas", .message = "Скрипт nope.pas не найден."},
      {.asked = "", .message = "Скрипт  не найден."},
      {.asked = "\"/no/such.pas\"", .message = "Скрипт \"/no/such.pas\" не найден."},
  };
  // The message quotes the request untouched: the empty name leaves two spaces in a row, and the
  // quotes of the third row stay.
  for (const auto& c : cases) {
    TMyFastScript host(nullptr);
    EXPECT_EQ(RaisedText([&] { host.LoadFromFile(QString::fromUtf8(c.asked)); }), c.message) << c.asked;
    // A failed load leaves the file name of a new host empty rather than set to the name that was
    // tried.
    EXPECT_EQ(host.FileName(), "");
  }
}

TEST_F(HostTest, UnitsComeFromTheScriptsOwnFolderBeforeTheScriptsFolder) {
  const QString main = Write(QStringLiteral("x/main.pas"), "begin end.\r\n");
  // The unit files are written with bare "\n" and expected back with "\r\n", so DoGetUnit hands
  // over text with its line ends normalized.
  Write(QStringLiteral("x/lib.pas"), "// x\n");
  Write(QStringLiteral("scripts/lib.pas"), "// scripts\n");
  Write(QStringLiteral("scripts/only.pas"), "// only\n");
  const QString absolute = Write(QStringLiteral("elsewhere/abs.pas"), "// abs\n");

  TMyFastScript host(nullptr);
  host.LoadFromFile(main);
  // "lib.pas" exists in both folders and the one beside the script wins, "only.pas" is found in
  // the second folder, and the absolute path is read directly although "elsewhere" is not on the
  // include path.
  const struct {
    QString unit;
    QString text;
  } cases[] = {
      {.unit = QStringLiteral("lib.pas"), .text = QStringLiteral("// x\r\n")},
      {.unit = QStringLiteral("only.pas"), .text = QStringLiteral("// only\r\n")},
      {.unit = absolute, .text = QStringLiteral("// abs\r\n")},
  };
  for (const auto& c : cases) {
    QString text;
    host.DoGetUnit(host, c.unit, text);
    EXPECT_EQ(text, c.text) << c.unit.toStdString();
  }
}

TEST_F(HostTest, UnitsComeFromTheStoreFoldersOfTheIncludePath) {
  tabulon::testing::TMemDBFiles store;
  store.Put(QStringLiteral("scripts\\sub\\main.pas"), "begin end.\r\n");
  store.Put(QStringLiteral("scripts\\sub\\lib.pas"), "// sub\r\n");
  store.Put(QStringLiteral("scripts\\lib.pas"), "// top\r\n");
  store.Put(QStringLiteral("scripts\\common.pas"), "// common\r\n");
  TMyFastScript host(nullptr);
  // The name gets the "scripts\\" prefix first, so the folder put on the include path is
  // "scripts\\sub\\" and not "sub\\".
  host.LoadFromFile(QStringLiteral("sub\\main.pas"));
  EXPECT_EQ(host.IncludePath().Lines(), QStringList({QStringLiteral("scripts\\sub\\"), scripts_}));
  // "lib.pas" is in both store folders and the script's own comes first. "common.pas" is only in
  // the store's top folder, which the include path does not list, since scripts_ is the disk
  // folder; the store is therefore searched under "scripts\\" as well.
  const struct {
    const char* unit;
    const char* text;
  } cases[] = {{.unit = "lib.pas", .text = "// sub\r\n"}, {.unit = "common.pas", .text = "// common\r\n"}};
  for (const auto& c : cases) {
    QString text;
    host.DoGetUnit(host, QString::fromUtf8(c.unit), text);
    EXPECT_EQ(text, c.text) << c.unit;
  }
}

TEST_F(HostTest, MissingUnitRaisesAndFailsTheCompileAtTheUsesEntry) {
  TMyFastScript host(nullptr);
  QString text;
  EXPECT_EQ(RaisedText([&] { host.DoGetUnit(host, QStringLiteral("lib.pas"), text); }),
            "Модуль lib.pas не найден скриптом!");

  host.Lines().SetText(QStringLiteral("uses 'lib.pas';\nbegin end."));
  // The same failure that raises from a direct DoGetUnit call does not escape from Compile: it
  // returns false and the text is left in ErrorMsg.
  EXPECT_FALSE(host.Compile());
  EXPECT_EQ(host.ErrorMsg(), "Модуль lib.pas не найден скриптом!");
}

TEST_F(HostTest, CompiledScriptUsesAUnitOfItsFolder) {
  const QString main =
      Write(QStringLiteral("x/main.pas"), "uses 'lib.pas';\nvar R: Integer;\nbegin R := Twice(21); end.\n");
  Write(QStringLiteral("x/lib.pas"), "function Twice(N: Integer): Integer;\nbegin Result := N * 2; end;\n");
  // A decoy whose result is 0. Only the unit beside the script turns Twice(21) into 42, so R shows
  // which one was compiled in.
  Write(QStringLiteral("scripts/lib.pas"), "function Twice(N: Integer): Integer;\nbegin Result := 0; end;\n");
  TMyFastScript host(nullptr);
  host.LoadFromFile(main);
  ASSERT_TRUE(host.Run()) << host.ErrorMsg().toStdString();
  EXPECT_EQ(host.GetVariable(QStringLiteral("R")).AsInteger(), 42);
}

// A host with another class name, used to show that the alert header below names TMyFastScript
// whatever ClassName returns.
class TDerivedHost : public TMyFastScript {
 public:
  using TMyFastScript::TMyFastScript;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TDerivedHost"); }
};

TEST_F(HostTest, ErrorTextAlertsAndException) {
  TMyFastScript fresh(nullptr);
  // Before any compile the message, module and position are all empty, and just the fixed words,
  // spaces and brackets of the text remain.
  EXPECT_EQ(fresh.GetErrorString(), "Ошибка :  в модуле  ()");

  QList<services::HintRequest> seen;
  // The sink refers to the local list, so it has to be taken out again before this test returns.
  services::SetHintSink([&](const services::HintRequest& r) {
    seen.append(r);
    return true;
  });
  TDerivedHost host(nullptr);
  // X is not declared, so the compile stops in the second line of the script and the position
  // starts with "2:".
  host.Lines().SetText(QStringLiteral("begin\n  X := 1;\nend."));
  EXPECT_FALSE(host.Compile());
  const QString text = host.GetErrorString();
  EXPECT_EQ(text, "Ошибка : " + host.ErrorMsg() + " в модуле  (" + host.ErrorPos() + ")");
  EXPECT_TRUE(host.ErrorPos().startsWith("2:"));
  host.ShowErrorStr();
  host.HintErrorStr();
  // Reset ahead of the ASSERT below, which leaves the test at once when it fails and would leave a
  // sink pointing to a dead list.
  services::SetHintSink(nullptr);
  ASSERT_EQ(seen.size(), 2);
  // ShowErrorStr ran first and has the titled header; HintErrorStr passes a single space. Text,
  // kind and seconds are the same for both.
  EXPECT_EQ(seen[0].header, "Ошибка в TMyFastScript");
  EXPECT_EQ(seen[1].header, " ");
  for (const services::HintRequest& r : seen) {
    EXPECT_EQ(r.message, text);
    EXPECT_EQ(r.kind, services::TMsgDlgType::mtError);
    EXPECT_EQ(r.seconds, -1);
  }

  // Caught by hand instead of through RaisedText, because the exception type matters here as well
  // as its message.
  try {
    host.RaiseErrorStr();
    FAIL() << "no exception";
  } catch (const MyScriptCompilerException& e) {
    EXPECT_EQ(e.Message(), text);
  }
}

TEST_F(HostTest, EvaluateRaisesOnABadExpression) {
  TMyFastScript host(nullptr);
  host.Lines().SetText(QStringLiteral("var X: Integer;\nbegin X := 5; end."));
  // The script has to run first: the expression reads the value its variables were left with, so X
  // is 5 and "X * 2" gives 10.
  ASSERT_TRUE(host.Run()) << host.ErrorMsg().toStdString();
  EXPECT_EQ(host.Evaluate(QStringLiteral("X * 2")).AsInteger(), 10);
  const QString message = RaisedText([&] { (void)host.Evaluate(QStringLiteral("X +")); });
  EXPECT_TRUE(message.startsWith("Ошибка выполнения функции: ")) << message.toStdString();
  // The text must be longer than the fixed prefix, so the cause of the failure has to follow it.
  EXPECT_GT(message.size(), QStringLiteral("Ошибка выполнения функции: ").size());
}

TEST_F(HostTest, SetVariableSetsAnItemOrAddsOneOfTheGivenType) {
  TMyFastScript host(nullptr);
  host.Lines().SetText(QStringLiteral("var X: Integer;\nvar Y: Integer;\nbegin Y := X + 1; end."));
  ASSERT_TRUE(host.Compile()) << host.ErrorMsg().toStdString();
  // X exists already, so the type name passed here is ignored and X stays an integer. "Extra" is
  // not declared in the script and is added as a String.
  host.SetVariable(QStringLiteral("X"), QStringLiteral("String"), 41);
  host.SetVariable(QStringLiteral("Extra"), QStringLiteral("String"), QStringLiteral("e"));
  // Run after the values are set, so the script sees X as 41 and leaves 42 in Y.
  host.Execute();
  EXPECT_EQ(host.ErrorMsg(), "");
  EXPECT_EQ(host.GetVariable(QStringLiteral("Y")).AsInteger(), 42);
  ASSERT_NE(host.Find(QStringLiteral("Extra")), nullptr);
  EXPECT_EQ(host.Find(QStringLiteral("Extra"))->TypeName(), "String");
  EXPECT_EQ(host.Find(QStringLiteral("X"))->TypeName().toLower(), "integer");
}

}  // namespace
}  // namespace tabulon::scripting
