// The text side of the run-by-name command: a command line cut into its
// name, named parameters and bare words, the run type the name chooses, a
// caller's "name:type" variable name, a report's group and variant and the
// report action a bare word asks for. Pure functions over strings; no
// widgets, no files; thread-safe.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tabulon::scripting {

// Run types of the command.
inline constexpr int kRunAuto = 0;   // -1 means the same
inline constexpr int kRunShell = 1;  // also any type not listed here
inline constexpr int kRunActiveScript = 2;
inline constexpr int kRunScript = 3;
inline constexpr int kRunReport = 4;

// Longest variant name taken from a report name.
inline constexpr int kMaxVariantLength = 1000;

// A named parameter "key=value" of the command text, both trimmed.
struct TRunNamedParam {
  QString key;
  QString value;
};

// A command line as the command reads it.
struct TRunCommand {
  QString name;                       // the text before "?" (dequoted command line)
  std::vector<TRunNamedParam> named;  // items with "=", in order
  QStringList bare;                   // items without "=", untrimmed, in order
  int run_type = kRunAuto;            // the type to run with (automatic types resolved)
  bool automatic = false;             // run_type was chosen by the name
};

// Dequotes the command line, splits it for run types 0, -1, 3 and 4 (the
// others take the whole text as the name) and resolves an automatic type
// by the name's extension.
[[nodiscard]] TRunCommand ParseRunCommand(const QString& command_line, int run_type);

// A variable name split at its first ":" into a trimmed name and type;
// without ":" the name as given and the type "Variant".
struct TRunVariableName {
  QString name;
  QString type;
};
[[nodiscard]] TRunVariableName SplitVariableName(const QString& text);

// A report's group and variant.
struct TReportTarget {
  QString group;
  QString variant;
};
// From the command's name: the extension cut off when the type was chosen
// automatically (not for a bare "."), then "group[variant]" with the
// variant at most kMaxVariantLength characters and cut at its first "]".
[[nodiscard]] TReportTarget ReportTargetOf(const QString& name, bool automatic);

// The print manager's button for the first bare word: "PRINT" 1, "PREVIEW"
// 2, "DESIGN" and "EDIT" 3, "EXPORT" 5 (letter case ignored), another word
// read as an integer, 0 (the dialog) for no word or one that is no integer.
[[nodiscard]] int ReportActionOf(const QStringList& bare);

}  // namespace tabulon::scripting
