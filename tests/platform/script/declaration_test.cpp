// Declaration texts: every text the program's script modules declare, as
// written there, read into kind, name, parameters and result; variants of
// the syntax; malformed texts that must fail and quote themselves; indexed
// property declarations.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/script/fs_declaration.h"
#include "platform/script/fs_errors.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::fs {
namespace {

// A default as the table writes it: 'text', numbers, True, False, nil,
// Null.
QString DefaultText(const TfsValue& value) {
  // Turns a parsed default into text that shows its type as well as its value, so a default read
  // as the wrong type fails the comparison. The enclosing quotes mark a string.
  switch (value.Type()) {
    // Quotes inside the string are not doubled again, so 'it''s' in a declaration appears as
    // 'it's' in the table.
    case TfsValueType::String: return u'\'' + value.AsString() + u'\'';
    case TfsValueType::Boolean: return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TfsValueType::Integer: return QString::number(value.AsInteger());
    // The leading f separates a float from an integer of the same value: 1.5E2 becomes f150, while
    // an integer would be plain 150. Seventeen significant digits are enough to tell any two
    // doubles apart.
    case TfsValueType::Float: return QStringLiteral("f") + QString::number(value.AsFloat(), 'g', 17);
    // A nil default is an object value with handle 0, which differs from Null; the table has both
    // to keep them distinct.
    case TfsValueType::Object: return value.AsHandle() == 0 ? QStringLiteral("nil") : QStringLiteral("object");
    case TfsValueType::Null: return QStringLiteral("Null");
    // No expected text contains a question mark, so a default of any other type shows up as a
    // mismatch.
    default: return QStringLiteral("?");
  }
}

// The parameters as "const Name:Type='x'; B:Integer", one entry per name.
QString ParamsText(const TfsDeclaration& declaration) {
  // Collects one piece per parameter and joins them at the end, so a declaration without
  // parameters gives an empty string, whether it was written with empty parentheses or with none.
  QStringList parts;
  for (const TfsParamDeclaration& param : declaration.params) {
    QString part;
    // The modifier is stored with each parameter, not with the group it was written for. "var A,
    // B: Integer" therefore prints var twice, and a parser that marked only the first name would
    // be caught.
    switch (param.modifier) {
      case TfsParamModifier::Var: part = QStringLiteral("var "); break;
      case TfsParamModifier::Const: part = QStringLiteral("const "); break;
      case TfsParamModifier::Out: part = QStringLiteral("out "); break;
      case TfsParamModifier::None: break;
    }
    part += param.name;
    // A parameter may have no type, as in "const D"; leaving out the colon keeps that visible in
    // the result.
    if (!param.type.isEmpty()) part += u':' + param.type;
    // The default is optional, and an empty string counts as one: EntryName='' prints the equals
    // sign and two quotes, where a parameter without a default prints neither.
    if (param.defaultValue) part += u'=' + DefaultText(*param.defaultValue);
    parts << part;
  }
  return parts.join(QStringLiteral("; "));
}

// One declaration and what must be read from it. The params text is in the form ParamsText
// produces, not as written in the source, and result is empty for procedures and constructors.
struct DeclarationCase {
  const char* text;
  TfsRoutineKind kind;
  const char* name;
  const char* params;
  const char* result;
};

// Short names for the routine kinds, so that the table rows below stay readable.
constexpr TfsRoutineKind kProc = TfsRoutineKind::Procedure;
constexpr TfsRoutineKind kFunc = TfsRoutineKind::Function;
constexpr TfsRoutineKind kCtor = TfsRoutineKind::Constructor;

// Every declaration text of the print manager, script host, command-line
// and e-mail modules, character for character.
const DeclarationCase kModuleDeclarations[] = {
    // print manager and report functions
    {"Constructor Create(AOwner: TComponent)", kCtor, "Create", "AOwner:TComponent", ""},
    {"procedure Execute( pRepoButton: integer = 0 {0 - диалог,1-печать,2-на экран,3-редактор,4-Отмена,5-Экспорт в "
     "ExportFilename} )",
     kProc, "Execute", "pRepoButton:integer=0", ""},
    {"procedure SetVariable(pName :string; pValue :Variant)", kProc, "SetVariable", "pName:string; pValue:Variant", ""},
    {"function GetReportFileName(ReportType :TREportTypes;const CurrName :string=''; WithPaths :boolean = true; "
     "DBFile :boolean = false) :string",
     kFunc, "GetReportFileName",
     "ReportType:TREportTypes; const CurrName:string=''; WithPaths:boolean=True; DBFile:boolean=False", "string"},
    {"procedure ShowPreviewForm(FileName :string)", kProc, "ShowPreviewForm", "FileName:string", ""},
    {"function SaveFRXReport(const Report :TfrxReport; const FileName :string='' ) :string", kFunc, "SaveFRXReport",
     "const Report:TfrxReport; const FileName:string=''", "string"},
    // script host
    {"constructor Create(AOwner: TComponent)", kCtor, "Create", "AOwner:TComponent", ""},
    {"procedure LoadFromFile(const Value: string)", kProc, "LoadFromFile", "const Value:string", ""},
    {"function  GetErrorString :string", kFunc, "GetErrorString", "", "string"},
    {"procedure ShowErrorStr", kProc, "ShowErrorStr", "", ""},
    {"procedure HintErrorStr", kProc, "HintErrorStr", "", ""},
    {"procedure RaiseErrorStr", kProc, "RaiseErrorStr", "", ""},
    {"function GetVariable(VariableName :string) :variant", kFunc, "GetVariable", "VariableName:string", "variant"},
    {"procedure SetVariable(VariableName :string; VariableValue :variant)", kProc, "SetVariable",
     "VariableName:string; VariableValue:variant", ""},
    {"procedure Add(const Name: String; Item: TObject)", kProc, "Add", "const Name:String; Item:TObject", ""},
    {"procedure AddCodeLine(const UnitName, APos: String)", kProc, "AddCodeLine",
     "const UnitName:String; const APos:String", ""},
    {"procedure Remove(Item: TObject)", kProc, "Remove", "Item:TObject", ""},
    {"procedure RemoveItems(Owner: TObject)", kProc, "RemoveItems", "Owner:TObject", ""},
    {"procedure Clear", kProc, "Clear", "", ""},
    {"procedure ClearItems(Owner: TObject)", kProc, "ClearItems", "Owner:TObject", ""},
    {"function Count: Integer", kFunc, "Count", "", "Integer"},
    {"procedure AddConst(const Name, Typ: String; const Value: Variant)", kProc, "AddConst",
     "const Name:String; const Typ:String; const Value:Variant", ""},
    {"procedure AddEnum(const Typ, Names: String)", kProc, "AddEnum", "const Typ:String; const Names:String", ""},
    {"procedure AddEnumSet(const Typ, Names: String)", kProc, "AddEnumSet", "const Typ:String; const Names:String", ""},
    {"procedure AddComponent(Form: TComponent)", kProc, "AddComponent", "Form:TComponent", ""},
    {"procedure AddForm(Form: TComponent)", kProc, "AddForm", "Form:TComponent", ""},
    {"procedure AddObject(const Name: String; Obj: TObject)", kProc, "AddObject", "const Name:String; Obj:TObject", ""},
    {"procedure AddVariable(const Name, Typ: String; const Value: Variant)", kProc, "AddVariable",
     "const Name:String; const Typ:String; const Value:Variant", ""},
    {"function CallFunction(const Name: String; const Params: Variant): Variant", kFunc, "CallFunction",
     "const Name:String; const Params:Variant", "Variant"},
    {"function CallFunction1(const Name: String; var Params: Variant): Variant", kFunc, "CallFunction1",
     "const Name:String; var Params:Variant", "Variant"},
    {"function Compile: Boolean", kFunc, "Compile", "", "Boolean"},
    {"procedure Execute", kProc, "Execute", "", ""},
    {"function Run: Boolean", kFunc, "Run", "", "Boolean"},
    {"procedure Terminate", kProc, "Terminate", "", ""},
    {"function Evaluate(const Expression: String): Variant", kFunc, "Evaluate", "const Expression:String", "Variant"},
    {"function SelfScript: TMyFastScript", kFunc, "SelfScript", "", "TMyFastScript"},
    {"function ScriptFilename: string", kFunc, "ScriptFilename", "", "string"},
    // command-line switches
    {"function ParamStr(Index: Integer): string", kFunc, "ParamStr", "Index:Integer", "string"},
    {"function ParamCount :integer", kFunc, "ParamCount", "", "integer"},
    {"constructor Create", kCtor, "Create", "", ""},
    {"function Values(Index :String) :String", kFunc, "Values", "Index:String", "String"},
    {"function MainScript(Index :integer=0) :String", kFunc, "MainScript", "Index:integer=0", "String"},
    {"function MainScriptByNumber(Num :integer) :String", kFunc, "MainScriptByNumber", "Num:integer", "String"},
    {"function Find(ParamName :String) :Boolean", kFunc, "Find", "ParamName:String", "Boolean"},
    {"function GetAllParams :string", kFunc, "GetAllParams", "", "string"},
    {"procedure Check", kProc, "Check", "", ""},
    // e-mail sender
    {"Procedure SendMail", kProc, "SendMail", "", ""},
    {"Procedure RASConnect(const EntryName='')", kProc, "RASConnect", "const EntryName=''", ""},
    {"Procedure RASDisconnect", kProc, "RASDisconnect", "", ""},
    {"Procedure IniSetMain", kProc, "IniSetMain", "", ""},
    {"Procedure Connect", kProc, "Connect", "", ""},
    {"Procedure Disconnect", kProc, "Disconnect", "", ""},
    {"Procedure SendMail(Address, Subject, Body: String; AttachFiles: String)", kProc, "SendMail",
     "Address:String; Subject:String; Body:String; AttachFiles:String", ""},
};

// The rest of the syntax: letter case, comments of every kind, a closing
// ";", modifiers, empty parentheses, every kind of default literal.
const DeclarationCase kSyntaxVariants[] = {
    {"FUNCTION F(A: INTEGER = -5; B: Double = 1.5E2; C: Double = -0.25): BOOLEAN;", kFunc, "F",
     "A:INTEGER=-5; B:Double=f150; C:Double=f-0.25", "BOOLEAN"},
    {"procedure P(S: string = 'it''s'; V: Variant = nil; N: Variant = NULL; H: Integer = $1F)", kProc, "P",
     "S:string='it's'; V:Variant=nil; N:Variant=Null; H:Integer=31", ""},
    {"procedure P(var A, B: Integer; out C: string; const D)", kProc, "P",
     "var A:Integer; var B:Integer; out C:string; const D", ""},
    {"procedure P(var: Integer; out, const: string)", kProc, "P", "var:Integer; out:string; const:string", ""},
    {"procedure\tP (* old *) ( // to the end of the line\n A: Integer {x} ) ;", kProc, "P", "A:Integer", ""},
    {"procedure P()", kProc, "P", "", ""},
    {"function F(Big: Double = 99999999999999999999): Double", kFunc, "F", "Big:Double=f1e+20", "Double"},
    {"procedure Данные(Имя: Строка)", kProc, "Данные", "Имя:Строка", ""},
};

// Parses one text and compares the four parts of the result. The checks are non-fatal, so one
// wrong part does not hide the others. A text that fails to parse throws out of here and ends the
// calling test at that row.
void ExpectDeclaration(const DeclarationCase& c) {
  // The tables hold UTF-8, including Cyrillic names and comments, so the conversion has to be
  // explicit.
  const QString text = QString::fromUtf8(c.text);
  // Many rows share one test, so the trace is what tells which declaration a failure belongs to.
  SCOPED_TRACE(text.toStdString());
  const TfsDeclaration declaration = ParseDeclaration(text);
  EXPECT_EQ(declaration.kind, c.kind);
  EXPECT_EQ(declaration.name, QString::fromUtf8(c.name));
  // Comparing one flattened string checks the order, modifiers, names, types and defaults
  // together, and a failure prints both lists in full.
  EXPECT_EQ(ParamsText(declaration), QString::fromUtf8(c.params));
  EXPECT_EQ(declaration.resultType, QString::fromUtf8(c.result));
}

// These texts vary in ways the parser has to accept: "Procedure" and "Constructor" with a capital,
// spaces before or after the colon, none around an equals sign, and a comment in braces before the
// closing parenthesis. Names and types must come back in their own letter case, as "integer" and
// "Integer" both do.
TEST(DeclarationTest, ModuleTextsReadAsWritten) {
  for (const DeclarationCase& c : kModuleDeclarations) ExpectDeclaration(c);
}

// Covers syntax that the module texts do not use. $1F is read as 31, and a whole number too large
// for an integer becomes a float, f1e+20. The words var, out and const are taken as parameter
// names when a colon or comma follows, as in "var: Integer", and as modifiers when a name follows.
TEST(DeclarationTest, SyntaxVariants) {
  for (const DeclarationCase& c : kSyntaxVariants) ExpectDeclaration(c);
}

// Inside quotes, a doubled quote stands for one quote and braces are ordinary characters, not the
// start of a comment. A scanner that removed comments before reading strings would lose the {c}.
TEST(DeclarationTest, StringDefaultKeepsItsText) {
  const TfsDeclaration declaration = ParseDeclaration(QStringLiteral("procedure P(S: string = 'a''b {c}')"));
  // Fatal, as are the next checks, because the lines after them index the list and read the
  // optional, which must not be done when either is empty.
  ASSERT_EQ(declaration.params.size(), 1u);
  ASSERT_TRUE(declaration.params[0].defaultValue.has_value());
  EXPECT_EQ(declaration.params[0].defaultValue->AsString(), QStringLiteral("a'b {c}"));
}

// One text that must be rejected. Columns count from 1, and when the text ends too early the place
// is one past its last character: "procedure X(" has 12 characters, so its column is 13.
struct MalformedCase {
  const char* text;
  const char* reason;  // after "Invalid declaration '<text>': "
  int column;          // where the error was found
};

// The column points to the token that did not fit. In "integer = -'x'" the minus is accepted and
// the string after it is refused, so the column is 27, not 26. Unclosed strings and comments point
// to their opening mark instead. Some rows also fix limits of the syntax: a plain parameter needs
// a type, a procedure takes no result, and a name such as rtNone is no default value.
const MalformedCase kMalformed[] = {
    {"procedure X(", "parameter name expected", 13},
    {"procedure X(a: integer", "')' expected", 23},
    {"", "'procedure', 'function' or 'constructor' expected", 1},
    {"method X", "'procedure', 'function' or 'constructor' expected", 1},
    {"procedure 1X", "invalid number", 11},
    {"procedure (a: integer)", "name expected", 11},
    {"function F", "':' expected", 11},
    {"function F(a: integer)", "':' expected", 23},
    {"function F(a: integer):", "result type expected", 24},
    {"procedure P: integer", "end of declaration expected", 12},
    {"procedure P(a)", "':' expected", 14},
    {"procedure P(a; b: integer)", "':' expected", 14},
    {"procedure P(a: integer;)", "parameter name expected", 24},
    {"procedure P(a, : integer)", "parameter name expected", 16},
    {"procedure P(a: integer = )", "default value expected", 26},
    {"procedure P(a: TReportTypes = rtNone)", "default value expected", 31},
    {"procedure P(a: integer = -'x')", "number expected", 27},
    {"procedure P(a: string = 'abc)", "unterminated string", 25},
    {"procedure P {comment", "unterminated comment", 13},
    {"procedure P(a: integer) extra", "end of declaration expected", 25},
    {"procedure P(a: integer) @", "unexpected character '@'", 25},
    {"procedure P(a: integer = 12ab)", "invalid number", 26},
    {"procedure P(a: integer]", "')' expected", 23},
};

// Each text must raise the parser's own error type. An exception of another type is not caught
// here and fails the test.
TEST(DeclarationTest, MalformedTextsFailQuotingTheText) {
  for (const MalformedCase& c : kMalformed) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(text.toStdString());
    try {
      (void)ParseDeclaration(text);
      // Reached only when the parser accepted the text. It records the failure and lets the loop
      // go on to the remaining rows.
      ADD_FAILURE() << "no error";
    } catch (const EfsCompileError& error) {
      // Both placeholders are filled by a single arg call, which replaces them in one pass, so
      // percent signs in a quoted declaration could not be taken for placeholders.
      EXPECT_EQ(error.Message(), QStringLiteral("Invalid declaration '%1': %2").arg(text, QString::fromUtf8(c.reason)));
      // All of these texts are a single line, so the line must be 1; the next test covers later
      // lines.
      EXPECT_EQ(error.Pos().line, 1);
      EXPECT_EQ(error.Pos().column, c.column);
    }
  }
}

// The column starts again on each line. In the third line, "  b)", the name is at column 3 and the
// parenthesis found where a colon was needed is at column 4.
TEST(DeclarationTest, ErrorOnALaterLineCountsLines) {
  try {
    (void)ParseDeclaration(QStringLiteral("procedure P(\n  a: integer;\n  b)"));
    ADD_FAILURE() << "no error";
  } catch (const EfsCompileError& error) {
    EXPECT_EQ(error.Pos().line, 3);
    EXPECT_EQ(error.Pos().column, 4);
  }
}

// Indexed properties have their own entry point but give the same declaration type, so ParamsText
// serves here too. The index list stands in brackets and follows the same rules as a parameter
// list, with modifiers and several names sharing one type.
TEST(DeclarationTest, IndexedProperties) {
  struct PropertyCase {
    const char* text;
    const char* name;
    const char* params;
    const char* type;
  };
  // The word "property" can have any letter case or be left out, as the Cells row shows, and a
  // closing semicolon is allowed.
  const PropertyCase cases[] = {
      {"property Strings[Index: Integer]: string", "Strings", "Index:Integer", "string"},
      {"PROPERTY Values[const Name: string]: string;", "Values", "const Name:string", "string"},
      {"Cells[ACol, ARow: Integer]: Variant", "Cells", "ACol:Integer; ARow:Integer", "Variant"},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TfsDeclaration declaration = ParsePropertyDeclaration(QString::fromUtf8(c.text));
    // A property is reported as a function: its index becomes the parameters and its type the
    // result.
    EXPECT_EQ(declaration.kind, TfsRoutineKind::Function);
    EXPECT_EQ(declaration.name, QString::fromUtf8(c.name));
    EXPECT_EQ(ParamsText(declaration), QString::fromUtf8(c.params));
    EXPECT_EQ(declaration.resultType, QString::fromUtf8(c.type));
  }

  // The empty index list is noticed only after its closing bracket has been read, so the column is
  // 19, just behind the bracket at 18. In the last row the round parenthesis at 28 does not close
  // a list opened with a square bracket.
  const MalformedCase malformed[] = {
      {"property Strings: string", "'[' expected", 17},
      {"property Strings[]: string", "index parameter expected", 19},
      {"property Strings[i: Integer]", "':' expected", 29},
      {"property Strings[i: Integer): string", "']' expected", 28},
  };
  // The same scheme as for malformed routines; the message has the same "Invalid declaration" form
  // and quotes the whole text, including the word "property".
  for (const MalformedCase& c : malformed) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    try {
      (void)ParsePropertyDeclaration(text);
      ADD_FAILURE() << "no error";
    } catch (const EfsCompileError& error) {
      EXPECT_EQ(error.Message(), QStringLiteral("Invalid declaration '%1': %2").arg(text, QString::fromUtf8(c.reason)));
      EXPECT_EQ(error.Pos().column, c.column);
    }
  }
}

}  // namespace
}  // namespace tabulon::fs
