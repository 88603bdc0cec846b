// Declaration texts: how the program declares a method, function or
// constructor to scripts, written in Pascal syntax whatever the script's
// language ("function GetReportFileName(ReportType :TREportTypes; const
// CurrName :string=''; WithPaths :boolean = true) :string").
//
// Pure functions; thread-safe.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/script/fs_value.h"

namespace tabulon::fs {

enum class TfsRoutineKind : uint8_t { Procedure, Function, Constructor };
enum class TfsParamModifier : uint8_t { None, Var, Const, Out };

struct TfsParamDeclaration {
  QString name;  // as written
  TfsParamModifier modifier = TfsParamModifier::None;
  QString type;                          // as written; "" for a typeless parameter
  std::optional<TfsValue> defaultValue;  // a literal: number, string, True/False, nil/null
};

struct TfsDeclaration {
  TfsRoutineKind kind = TfsRoutineKind::Procedure;
  QString name;  // as written
  std::vector<TfsParamDeclaration> params;
  QString resultType;  // as written; "" for procedures and constructors
};

// Reads one declaration text. Accepts: the keywords in any letter case,
// no parentheses, extra blanks, comments anywhere ("{...}", "(*...*)",
// "//" to the end of the line), grouped names ("const Name, Typ: String"),
// "var", "const", "out" modifiers, a typeless parameter with a modifier
// ("const EntryName=''"), defaults of numbers (decimal, "$" hexadecimal,
// a sign), strings ('' for a quote), True, False, nil and null, and a ";"
// at the end. Anything else raises EfsCompileError whose message quotes
// the text ("Invalid declaration 'procedure X(': parameter name expected")
// and whose position is the place in the text.
[[nodiscard]] TfsDeclaration ParseDeclaration(const QString& text);

// Reads an indexed property's declaration ("property Strings[Index:
// Integer]: string"; the word "property" may be left out): a Function
// declaration with the index parameters and the property's type as its
// result. Errors as ParseDeclaration.
[[nodiscard]] TfsDeclaration ParsePropertyDeclaration(const QString& text);

}  // namespace tabulon::fs
