// The "JScript" script language: a TfsScript whose SyntaxType is "JScript"
// runs its Lines on QJSEngine. The script's items (and the library's) are
// the text's globals: variables and constants as values, objects as
// wrappers of their handles, classes with Create, declared functions; names
// and members are found in any letter case. `import "lib.js";` lines bring
// in units through OnGetUnit.
//
// Registration is for start-up and tests (GUI thread); a script makes its
// own engine on its first Compile in the language.
#pragma once

namespace tabulon::fs {

// Registers the "JScript" backend with the script engine (again: replaces).
void RegisterJScriptBackend();

}  // namespace tabulon::fs
