// Writes seed inputs of the script compile fuzzer into the folder given:
// programs that cover the Pascal-like grammar (declarations, every
// statement, expressions and literals), a unit, a Cyrillic program with the
// extended charset, broken and deeply nested texts, and unpaired surrogates.
// The first byte of each seed chooses the charset and encoding as the fuzzer
// reads them.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void WriteSeed(const std::string& folder, const std::string& name, char charset, const std::string& text) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << charset << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  WriteSeed(folder, "program", '0',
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
  WriteSeed(folder, "unit", '0',
            "var Counter: Integer = 0;\nprocedure Bump(Step: Integer = 1);\nbegin Counter := Counter + Step end;\n");
  WriteSeed(folder, "cyrillic", '1', "var Счёт: Integer;\nbegin\n  Счёт := 5 / 2;\nend.\n");
  WriteSeed(folder, "calls", '0', "uses 'self.pas';\nbegin\n  Mark;\n  while True do Mark\nend.\n");
  WriteSeed(folder, "expression", '0', "x * 2 + Obj.Items[1, 'a'].Value('5' * '7')");
  WriteSeed(folder, "broken", '0', "begin\n  x := 1;\n  y := ;\nend.");
  WriteSeed(folder, "nested", '0', "begin x := " + std::string(2000, '(') + "1" + std::string(2000, ')') + " end.");
  // UTF-16 units: 'x' ':' '=' then a lone high and a lone low surrogate in a string.
  WriteSeed(folder, "surrogates", '2', std::string("x\0:\0=\0'\0\x00\xD8'\0+\0'\0\x00\xDC'\0", 20));
  return 0;
}
