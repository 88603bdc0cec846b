// The run-by-name command's text: splitting into name, named parameters and
// bare words, automatic run types, "name:type" variable names, report
// groups and variants, and report actions.
#include "scripting/run/run_command_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace tabulon::scripting {
namespace {

// Named parameters as "key=value" texts, for short expectations.
QStringList NamedTexts(const TRunCommand& command) {
  // The key keeps its type, as in "Y:Integer=7": parsing the command does not split it,
  // SplitVariableName does that separately.
  QStringList texts;
  for (const TRunNamedParam& param : command.named) texts.append(param.key + u'=' + param.value);
  return texts;
}

// One command text with the run type passed in and the expected parts. `resolved` is the run type
// after parsing, and `automatic` tells whether the parser had to choose it.
struct SplitCase {
  const char* text;
  int run_type;
  const char* name;
  QStringList named;
  QStringList bare;
  int resolved;
  bool automatic;
};

TEST(RunCommandText, SplitsAndChoosesTheRunType) {
  // Run types 0 and -1 ask for a choice by extension, ignoring case, so "a.CPP" is a script. Only
  // an extension after the last slash counts: "folder.pas/readme" goes to the shell. With an empty
  // name a bare word makes it a script; without one the given 0 or -1 comes back unchanged. In
  // "s.pas? k = v = w & b &&" the "&" signs cut four items: the first becomes k with "v = w", the
  // others are the bare words " b ", "" and "".
  const std::vector<SplitCase> cases = {
      {"Sales[Short].FR3?print", 0, "Sales[Short].FR3", {}, {"print"}, kRunReport, true},
      {"'Sales.frf'", -1, "Sales.frf", {}, {}, kRunReport, true},
      {"r.QRSA", 0, "r.QRSA", {}, {}, kRunReport, true},
      {"book.xls?X=1", 0, "book.xls", {"X=1"}, {}, kRunReport, true},
      {"?2*3&1+1", 0, "", {}, {"2*3", "1+1"}, kRunScript, true},
      {"?X=1", 0, "", {"X=1"}, {}, 0, true},  // no bare word: the shell
      {"", 0, "", {}, {}, 0, true},
      {"", -1, "", {}, {}, -1, true},
      {"calc.pas?X=5&Y:Integer=7&X*Y", 0, "calc.pas", {"X=5", "Y:Integer=7"}, {"X*Y"}, kRunScript, true},
      {"a.vb", 0, "a.vb", {}, {}, kRunScript, true},
      {"a.CPP", 0, "a.CPP", {}, {}, kRunScript, true},
      {"a.jv", 0, "a.jv", {}, {}, kRunScript, true},
      {"a.js?Z=1", 0, "a.js", {"Z=1"}, {}, kRunActiveScript, true},
      {"a.vbs", 0, "a.vbs", {}, {}, kRunShell, true},
      {"a.bas", 0, "a.bas", {}, {}, kRunShell, true},
      {"a.c", 0, "a.c", {}, {}, kRunShell, true},
      {"doc.txt?/p", 0, "doc.txt", {}, {"/p"}, kRunShell, true},
      {"folder.pas/readme", 0, "folder.pas/readme", {}, {}, kRunShell, true},
      // Items: trimmed keys and values, the first "=" splits, untrimmed and
      // empty bare words kept, an empty parameter text gives no item.
      {"s.pas? k = v = w & b &&", 3, "s.pas", {"k=v = w"}, {" b ", "", ""}, kRunScript, false},
      {"s.pas?", 3, "s.pas", {}, {}, kRunScript, false},
      {"s.pas?a?b", 3, "s.pas", {}, {"a?b"}, kRunScript, false},
      {"Sales.FR3?x", 4, "Sales.FR3", {}, {"x"}, kRunReport, false},
      // Other run types take the whole text as the name.
      {"a.js?Z=1", 2, "a.js?Z=1", {}, {}, kRunActiveScript, false},
      {"doc.txt?/p", 1, "doc.txt?/p", {}, {}, kRunShell, false},
      {"doc.txt?/p", 7, "doc.txt?/p", {}, {}, 7, false},
      {"\"x.pas?A=1\"", 0, "x.pas", {"A=1"}, {}, kRunScript, true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.text)).arg(c.run_type).toStdString());
    const TRunCommand command = ParseRunCommand(QString::fromUtf8(c.text), c.run_type);
    EXPECT_EQ(command.name, QString::fromUtf8(c.name));
    EXPECT_EQ(NamedTexts(command), c.named);
    EXPECT_EQ(command.bare, c.bare);
    // An explicit run type has to come back as given, even 7, which none of the named constants in
    // the table covers.
    EXPECT_EQ(command.run_type, c.resolved);
    EXPECT_EQ(command.automatic, c.automatic);
  }
}

TEST(RunCommandText, SplitsVariableNames) {
  // The first ":" splits, so "A:B:C" gives the type "B:C". Both parts are trimmed only when there
  // is a ":". "Z:" yields an empty type, not Variant, because the default applies only when the
  // colon is missing.
  const std::vector<std::pair<QString, TRunVariableName>> cases = {
      {"X", {"X", "Variant"}},
      {" X ", {" X ", "Variant"}},  // without ":" the name is used as it is
      {" Y : Integer ", {"Y", "Integer"}},
      {"Z:", {"Z", ""}},
      {"A:B:C", {"A", "B:C"}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.toStdString());
    const TRunVariableName got = SplitVariableName(text);
    EXPECT_EQ(got.name, expected.name);
    EXPECT_EQ(got.type, expected.type);
  }
}

TEST(RunCommandText, FindsReportGroupAndVariant) {
  // Longer than a variant may be, so the expected value is its first kMaxVariantLength characters.
  const QString long_variant = QString(1200, u'v');
  struct Case {
    QString name;
    bool automatic;
    QString group;
    QString variant;
  };
  // The group ends at the first "[" and the variant at the next "]", so "Sales[a[b]c].xls" gives
  // "a[b". Without a "]" the variant runs to the end. The automatic choice cuts the extension
  // beforehand, so "Sales[open.FR3" gives "open" there and "open.FR3" otherwise. A dot inside a
  // folder name is no extension. The 999 characters in the last case fit and are kept whole.
  const std::vector<Case> cases = {
      {"Sales[Short].FR3", true, "Sales", "Short"},
      {"Sales[Short].FR3", false, "Sales", "Short"},
      {"Sales.FR3", true, "Sales", ""},
      {"Sales.FR3", false, "Sales.FR3", ""},  // run type 4 keeps the extension
      {"Sales.", true, "Sales.", ""},         // a bare "." is not cut
      {"dir.x/Sales", true, "dir.x/Sales", ""},
      {"Sales[a[b]c].xls", true, "Sales", "a[b"},
      {"Sales[open.FR3", true, "Sales", "open"},
      {"Sales[open.FR3", false, "Sales", "open.FR3"},
      {"Sales[" + long_variant + "].FR3", true, "Sales", long_variant.left(kMaxVariantLength)},
      {"Sales[" + QString(999, u'v') + "]x].FR3", true, "Sales", QString(999, u'v')},
  };
  for (const Case& c : cases) {
    // Two of the names run to about a thousand characters, so the trace shows only the start.
    SCOPED_TRACE(c.name.left(40).toStdString());
    const TReportTarget target = ReportTargetOf(c.name, c.automatic);
    EXPECT_EQ(target.group, c.group);
    EXPECT_EQ(target.variant, c.variant);
  }
}

TEST(RunCommandText, ReadsTheReportAction) {
  // Only the first bare word counts: "2" wins over "print", and an unknown "x" gives 0 although
  // "print" follows. Words match in any case but are not trimmed, so "print " gives 0, while
  // numbers may have spaces around them. A number is passed on as it is, even -1.
  const std::vector<std::pair<QStringList, int>> cases = {
      {{}, 0},         {{"print"}, 1}, {{"Preview"}, 2},    {{"DESIGN"}, 3},     {{"edit"}, 3},
      {{"export"}, 5}, {{"4"}, 4},     {{" 5 "}, 5},        {{"-1"}, -1},        {{"nonsense"}, 0},
      {{"print "}, 0}, {{""}, 0},      {{"2", "print"}, 2}, {{"x", "print"}, 0},
  };
  for (const auto& [bare, expected] : cases) {
    SCOPED_TRACE(bare.join(u'|').toStdString());
    EXPECT_EQ(ReportActionOf(bare), expected);
  }
}

}  // namespace
}  // namespace tabulon::scripting
