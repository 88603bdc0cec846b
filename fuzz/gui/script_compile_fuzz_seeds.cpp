// Writes seed inputs of the script compile fuzzer into the folder given:
// for the Pascal-like, the C-like and the Basic-like language, programs that cover the
// grammar (declarations, every statement, expressions and literals), a
// unit, a Cyrillic program with the extended charset, broken and deeply
// nested texts, and unpaired surrogates. The first byte of each seed
// chooses the charset, encoding and language as the fuzzer reads them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QString>

#include "platform/script/fs_compiler.h"

namespace {

// How the fuzzer reads a seed: flag bits of its first byte.
constexpr int kExtendedCharset = 1;
// The reader tests this bit as data[0] & 2 and then pairs the remaining bytes, low byte first;
// with the bit clear it decodes them as UTF-8. Bits 2 and up hold the language, so another flag
// here would collide with the index.
constexpr int kUtf16Units = 2;

// The first byte for `flags` and the language named `language`.
char FirstByte(int flags, const char* language) {
  // The index comes from the same list the fuzzer indexes, so a seed stays tied to its language
  // only while that list keeps its order. With flags 1 and index 2 the byte is 1 | 2 << 2 = 9; the
  // fuzzer gets back 9 & 1 = 1 and 9 >> 2 = 2.
  const std::vector<QString> names = tabulon::fs::TreeLanguageNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == QLatin1String(language)) return static_cast<char>(flags | static_cast<int>(i) << 2);
  }
  // main looks up all three languages before its first WriteSeed, so a missing name ends the run
  // with status 1 and no seed written.
  std::fprintf(stderr, "no language %s\n", language);
  std::exit(1);
}

// Binary mode keeps line ends, NULs and surrogate bytes as they are, and the string's own length,
// not a NUL, decides how much is written. The folder must already exist, because ofstream creates
// the file but no directories.
void WriteSeed(const std::string& folder, const std::string& name, char first, const std::string& text) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << first << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const char pascal = FirstByte(0, "PascalScript");
  const char c_like = FirstByte(0, "C++Script");
  const char basic = FirstByte(0, "BasicScript");
  // Fact is called with one argument, so the default of k is needed, and it calls itself. The
  // constant Name joins quoted parts with character codes, and the uses clause has both a quoted
  // and a bare unit name.
  WriteSeed(folder, "program", pascal,
            "program Demo;\nuses 'lib.pas', Other;\nconst Max = $10; Name = 'a'#13#10'b';\n"
            "var i, n: Integer; s: string = ''; list;\n"
            "function Fact(n: Integer; const k = 1): Integer;\nvar r;\nbegin\n"
            "  if n <= 1 then Result := k else Result := n * Fact(n - 1)\nend;\n"
            "procedure Swap(var a, b);\nvar t;\nbegin t := a; a := b; b := t end;\n"
            "begin\n  { block comment } (* another *) // line\n"
            "  list := TStringList.Create;\n  try\n    for i := 1 to Max do list.Add(IntToStr(i));\n"
            "    list.Strings[0] := list.Values['x'] + '!';\n  finally\n    list.Free;\n  end;\n"
            "  case n mod 3 of\n    0: s := 'zero';\n    1, 2..5: begin s := 'some'; break end;\n"
            "  else s := 'other'; n := -n\n  end;\n"
            "  while n > 0 do begin n := n div 2; if n = 3 then continue end;\n"
            "  repeat n := n + 1 until (n >= 10) or not True;\n"
            "  try raise 'bad' except s := s + '?' end;\n  i := 1 shl 3 shr 1 xor 2 and 7;\n"
            "  s := [1, 2.5, 1e-3, nil][0];\n  exit(n)\nend.\n");
  // Declarations with no main block after them, unlike the program seed.
  WriteSeed(folder, "unit", pascal,
            "var Counter: Integer = 0;\nprocedure Bump(Step: Integer = 1);\nbegin Counter := Counter + Step end;\n");
  // Bit 0 is set for the Cyrillic identifier, while bit 1 stays clear so that the text is still
  // decoded as UTF-8.
  WriteSeed(folder, "cyrillic", FirstByte(kExtendedCharset, "PascalScript"),
            "var Счёт: Integer;\nbegin\n  Счёт := 5 / 2;\nend.\n");
  // Mark is the method the fuzzer registers to notice execution: if compiling ran this text, the
  // first call would set its flag and the run would abort. The unit asked for is answered with
  // this same text, so the program uses itself again and again, which compiling has to survive.
  WriteSeed(folder, "calls", pascal, "uses 'self.pas';\nbegin\n  Mark;\n  while True do Mark\nend.\n");
  // A bare expression for parse_expression, which the fuzzer tries on every non-empty input after
  // parse_unit.
  WriteSeed(folder, "expression", pascal, "x * 2 + Obj.Items[1, 'a'].Value('5' * '7')");
  WriteSeed(folder, "broken", pascal, "begin\n  x := 1;\n  y := ;\nend.");
  // Balanced parentheses 2000 deep, so that the depth itself is what gets tested, not a syntax
  // error.
  WriteSeed(folder, "nested", pascal, "begin x := " + std::string(2000, '(') + "1" + std::string(2000, ')') + " end.");
  // UTF-16 units: 'x' ':' '=' then a lone high and a lone low surrogate in a string.
  WriteSeed(folder, "surrogates", FirstByte(kUtf16Units, "PascalScript"),
            std::string("x\0:\0=\0'\0\x00\xD8'\0+\0'\0\x00\xDC'\0", 20));
  // Backslashes are doubled so that the escapes reach the script reader undecoded: the file holds
  // a\tb\" between its quotes, with a real backslash before the t. Both kinds of quotes, prefix
  // and postfix ++ and --, and stacked case labels are here too.
  WriteSeed(folder, "c_program", c_like,
            "#include \"lib.c\"\nconst int Max = 0x10;\nint i, n = 0; string s = \"a\\tb\\\"\"; TStringList list;\n"
            "int fact(int n, const int k = 1) { if (n <= 1) return k; else return n * fact(n - 1); }\n"
            "void swap(variant &a, variant &b) { variant t = a; a = b; b = t; }\n"
            "{\n  /* block */ // line\n  list = TStringList.Create();\n"
            "  try {\n    for (int j = 1; j <= Max; j++) list.Add(IntToStr(j));\n"
            "    list.Strings[0] = list.Values['x'] + \"!\";\n  } finally {\n    list.Free();\n  }\n"
            "  switch (n % 3) {\n    case 0: s = \"zero\";\n    case 1: case 2: s += \"some\"; break;\n"
            "    default: s = \"other\"; n = -n;\n  }\n"
            "  while (n > 0) { n /= 2; if (n == 3) continue; }\n  do n++; while (n < 10 || !true);\n"
            "  try { throw \"bad\"; } catch (e) { s += e; }\n  i = 1 << 3 >> 1 ^ 2 & 7 | ~1;\n"
            "  i += n > 2 && n != 4 ? ++n : n--;\n  double d = 2.5e-3 + .5; bool b = nil == null;\n  return;\n}\n");
  WriteSeed(folder, "c_unit", c_like, "int Counter = 0;\nvoid bump(int step = 1) { Counter += step; }\n");
  // The same check as the calls seed, in C-like syntax: an include answered with its own text, and
  // an endless loop that must be compiled but not run.
  WriteSeed(folder, "c_calls", c_like, "#include \"self.c\"\n{\n  Mark();\n  while (true) Mark();\n}\n");
  WriteSeed(folder, "c_cyrillic", FirstByte(kExtendedCharset, "C++Script"), "int Счёт;\n{\n  Счёт = 5 / 2;\n}\n");
  WriteSeed(folder, "c_expression", c_like, "x * 2 + Obj.Items[1, 'a'].Value(\"5\" * '7') == 3 ? a : b");
  WriteSeed(folder, "c_broken", c_like, "{\n  x = 1;\n  y = ;\n}");
  WriteSeed(folder, "c_nested", c_like, "{ x = " + std::string(2000, '(') + "1" + std::string(2000, ')') + "; }");
  // Nests 2000 blocks, where c_nested has a single block around nested parentheses, so statement
  // nesting is tested apart from expression nesting.
  WriteSeed(folder, "c_blocks", c_like, std::string(2000, '{') + std::string(2000, '}'));
  // Line ends matter in this language, so the text mixes statements joined by colons, one
  // continued with an underscore and both comment forms. The & sign occurs as the prefix of &H10
  // and as concatenation, and Fact gives its result both by assignment to its name and by Return.
  WriteSeed(folder, "vb_program", basic,
            "Imports \"lib.vb\", Other\nConst Max As Integer = &H10, Name = \"a\"\"b\"\n"
            "Dim i, n As Integer, s As String = \"\", list\n"
            "Function Fact(n As Integer, Optional ByVal k = 1) As Long\n"
            "  If n <= 1 Then Fact = k Else Return n * Fact(n - 1)\nEnd Function\n"
            "Sub Swap(ByRef a, ByRef b)\n  Dim t = a : a = b : b = t\nEnd Sub\n"
            "' comment\nRem another\nSet list = TStringList.Create()\n"
            "Try\n  For i = 1 To Max Step 2\n    list.Add(IntToStr(i) & \"!\")\n    If i > 5 Then Exit For\n"
            "  Next i\nCatch e As Exception\n  s = s & e\nFinally\n  list.Free\nEnd Try\n"
            "Select Case n Mod 3\n  Case 0\n    s = \"zero\"\n  Case 1, 2 To 5\n    s = \"some\"\n"
            "  Case Else\n    s = \"other\" : n = -n\nEnd Select\n"
            "While n > 0\n  n = n \\ 2\nWend\nDo Until n >= 10\n  n = n + 1\nLoop\n"
            "Do\n  n = n - 1\nLoop While n > 0 And Not False Or True Xor False\n"
            "If n = 1 Then\n  s = \"one\"\nElseIf n <> 2 Then\n  s = _\n    \"two\"\nElse\n  Throw \"bad\"\nEnd If\n"
            "s = 1.5e-3 + .5 * 2 / 4 & Nothing\n");
  WriteSeed(folder, "vb_unit", basic,
            "Dim Counter As Integer = 0\nSub Bump(Optional Step = 1)\n"
            "  Counter = Counter + Step\nEnd Sub\n");
  // Mark is called once without parentheses and once with them, and the whole loop sits on one
  // line.
  WriteSeed(folder, "vb_calls", basic, "Imports \"self.vb\"\nMark\nWhile True : Mark() : Wend\n");
  WriteSeed(folder, "vb_cyrillic", FirstByte(kExtendedCharset, "BasicScript"), "Dim Счёт As Integer\nСчёт = 5 / 2\n");
  WriteSeed(folder, "vb_expression", basic, "x * 2 + Obj.Items(1, \"a\").Value(\"5\" * 7) & \"z\" = 3");
  WriteSeed(folder, "vb_broken", basic, "If x Then\n  y =\nEnd If");
  WriteSeed(folder, "vb_nested", basic, "x = " + std::string(2000, '(') + "1" + std::string(2000, ')') + "\n");
  // The repeated piece is longer than one character, so std::string's count constructor can't
  // build it; the lambda is called on the spot and returns 600 open Ifs followed by 600 matching
  // End Ifs.
  WriteSeed(folder, "vb_ifs", basic, [] {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "If x Then\n";
    for (int i = 0; i < 600; ++i) text += "End If\n";
    return text;
  }());
  // The explicit length carries the text past its embedded NUL; without it the string would end
  // after 16 characters. The 22 are 9 for the unclosed string, 1 line end, 3 for Rem, 1 line end,
  // 2 for the quote and space, the NUL, and 5 for the tail.
  WriteSeed(folder, "vb_unterminated", basic, std::string("s = \"open\nRem\n' \0 tail", 22));
  return 0;
}
