// The run-by-name command's text: splitting, automatic run types, variable
// names, report targets and report actions.
#include "scripting/run/run_command_text.h"

#include "services/core/file_names.h"
#include "services/core/string_helpers.h"

namespace tabulon::scripting {
namespace {

// The types outside this list keep any "?" as part of the name, so a shell command that contains
// one reaches the shell whole. The automatic types have to be listed, because their real type is
// chosen only after the split, from the name without its parameters.
bool TakesParameters(int run_type) {
  return run_type == kRunAuto || run_type == -1 || run_type == kRunScript || run_type == kRunReport;
}

int AutomaticRunType(const TRunCommand& command, int given) {
  const QString ext = services::FileNameExt(command.name).toUpper();
  if (ext == u".FR3" || ext == u".FRF" || ext == u".QRSA" || ext == u".XLS") return kRunReport;
  // With no name there is no extension to judge by. "?a&b" has bare words and becomes a script
  // run, while "?x=1" has only a named parameter and keeps the given 0 or -1.
  if (command.name.isEmpty()) return command.bare.isEmpty() ? given : kRunScript;
  if (ext == u".PAS" || ext == u".VB" || ext == u".CPP" || ext == u".JV") return kRunScript;
  if (ext == u".JS") return kRunActiveScript;
  return kRunShell;
}

}  // namespace

TRunCommand ParseRunCommand(const QString& command_line, int run_type) {
  TRunCommand command;
  const QString text = services::DequoteStr(command_line);
  QString params;
  const qsizetype mark = TakesParameters(run_type) ? text.indexOf(u'?') : -1;
  if (mark < 0) {
    command.name = text;
  } else {
    command.name = text.left(mark);
    params = text.mid(mark + 1);
  }
  if (!params.isEmpty()) {
    // Empty items are kept as bare words: "r.fr3?&print" gives "" and "print", and since
    // ReportActionOf reads only the first word, the action is then 0.
    for (const QString& item : params.split(u'&')) {
      // Only the first "=" separates, so "f=a=b" gives the key "f" and the value "a=b".
      const qsizetype eq = item.indexOf(u'=');
      if (eq < 0) {
        command.bare.append(item);
      } else {
        command.named.push_back({item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
      }
    }
  }
  command.run_type = run_type;
  if (run_type == kRunAuto || run_type == -1) {
    command.run_type = AutomaticRunType(command, run_type);
    // ReportTargetOf needs this flag later, since run_type no longer tells a chosen type from a
    // given one.
    command.automatic = true;
  }
  return command;
}

TRunVariableName SplitVariableName(const QString& text) {
  // "a:b:c" gives the name "a" and the type "b:c"; "x:" gives an empty type, not "Variant".
  const qsizetype colon = text.indexOf(u':');
  if (colon < 0) return {text, QStringLiteral("Variant")};
  return {text.left(colon).trimmed(), text.mid(colon + 1).trimmed()};
}

TReportTarget ReportTargetOf(const QString& name, bool automatic) {
  QString text = name;
  if (automatic) {
    const QString ext = services::FileNameExt(text);
    // The extension must go before the bracket search: "Sales[Q1].fr3" becomes "Sales[Q1]", then
    // the group "Sales" and the variant "Q1".
    if (!ext.isEmpty() && ext != u".") text.chop(ext.size());
  }
  const qsizetype open = text.indexOf(u'[');
  if (open < 0) return {text, QString()};
  // The length limit applies before the "]" is looked for, so a bracket further away is not found
  // and the variant is simply the first kMaxVariantLength characters.
  QString variant = text.mid(open + 1, kMaxVariantLength);
  if (const qsizetype close = variant.indexOf(u']'); close >= 0) variant.truncate(close);
  return {text.left(open), variant};
}

int ReportActionOf(const QStringList& bare) {
  if (bare.isEmpty()) return 0;
  const QString word = bare.first().toUpper();
  if (word == u"PRINT") return 1;
  if (word == u"PREVIEW") return 2;
  if (word == u"DESIGN" || word == u"EDIT") return 3;
  if (word == u"EXPORT") return 5;
  bool ok = false;
  // A number passes through without a range check, so "7" returns 7.
  const int value = word.trimmed().toInt(&ok);
  return ok ? value : 0;
}

}  // namespace tabulon::scripting
