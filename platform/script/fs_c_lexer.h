// The C-like language's tokenizer: "//" and "/* */" comments, identifiers,
// decimal, "0x" hex and float numbers, strings in "..." or '...' with
// backslash escapes, and the C operator symbols. It makes the tokens the
// shared lexer makes (fs_lexer.h), so the parser reads them the same way.
#pragma once

#include <QString>

#include "platform/script/fs_lexer.h"
#include "platform/script/fs_tree.h"

namespace tabulon::fs::clike {

// Reads a text it does not own: the text must outlive the lexer. Not
// thread-safe; one lexer per parse.
class TfsCLexer : public TfsTextCursor {
 public:
  TfsCLexer(const QString& text, const TfsParseOptions& options);

  // The next token, consumed. Raises EfsCompileError at an invalid
  // character, an unterminated string or comment, or a malformed number.
  [[nodiscard]] TfsToken Next();

 private:
  void SkipBlanksAndComments();
  [[nodiscard]] TfsToken ReadString();
};

}  // namespace tabulon::fs::clike
