// Compiling a script: the table of languages (their front ends), loading
// the units a text uses through OnGetUnit, and resolving every name of
// the trees to a slot, a global, an item or a member site. Internal to the
// script engine; GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/script/fs_runtime.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs {

// A script language: its name (SyntaxType, letter case ignored) and front
// ends.
struct TfsLanguage {
  const char* name;
  std::unique_ptr<TfsUnit> (*parse_unit)(const QString& text, const TfsParseOptions& options);
  TfsExprPtr (*parse_expression)(const QString& text, const TfsParseOptions& options);
};
// The names of the languages whose front ends build the program tree, in
// the table's order.
[[nodiscard]] std::vector<QString> TreeLanguageNames();
// The language named `syntax_type`; null when unknown.
[[nodiscard]] const TfsLanguage* FindLanguage(const QString& syntax_type);

// Compiles the script's Lines and the units they use into `program`
// (already the script's program, so the items it adds carry it as
// AddedBy). Raises EfsCompileError at the first error; the position's
// unit names the unit holding it.
void CompileProgram(TfsScript& script, const TfsLanguage& language, TfsProgram& program);

// Checks that the items the program points at are still there. A global
// whose item was replaced (AddVariable of another type) takes the new item;
// one whose item was removed gets a new one. False when another item the
// trees use has gone: the program must be compiled again.
[[nodiscard]] bool RefreshProgramItems(TfsScript& script, TfsProgram& program);

// Resolves an expression read for Evaluate against the program's globals
// (null: none) and the script's items; side data goes into `arena`.
// Raises EfsCompileError.
void ResolveExpression(TfsScript& script, TfsProgram* program, TfsResolveArena& arena, TfsExpr& expr);

}  // namespace tabulon::fs
