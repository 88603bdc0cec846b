// The form-text reader: every kind of value read from a property, objects
// with children, and malformed texts refused with the line of the fault.
#include <gtest/gtest.h>

#include <QString>

#include "platform/formtext/form_text_parser.h"

namespace tabulon::formtext {
namespace {

QByteArray WithValue(const QByteArray& value) { return "object A: TA\n  P = " + value + "\nend\n"; }

// EXPECT_EQ only records a wrong count, so at(0) is used to throw instead of reading past the end
// when no property was read. The value is returned as a copy because the tree ends with this
// function.
TFormValue ValueOf(const QByteArray& value) {
  const TFormObject root = ParseFormText(WithValue(value));
  EXPECT_EQ(root.Properties.size(), 1u);
  return root.Properties.at(0).Value;
}

// Only the member that belongs to the kind is compared, so the zeros and empty strings in the
// other columns are fillers.
struct ScalarCase {
  const char* text;
  TFormValueKind kind;
  int64_t integer;
  double number;
  QString string;
};

// A dollar sign starts a hex number and the minus stands before it, so -$10 is -16. Quoted parts
// and # codes that touch form one string, and a plus joins parts across lines. The codes are
// UTF-16 units: 55357 and 56832 are a surrogate pair and together give one character. A trailing c
// on a number is accepted and leaves the value a float.
TEST(FormTextValues, ScalarsAreReadAsWritten) {
  const ScalarCase cases[] = {
      {"12", TFormValueKind::vaInteger, 12, 0, {}},
      {"-3", TFormValueKind::vaInteger, -3, 0, {}},
      {"$1F", TFormValueKind::vaInteger, 31, 0, {}},
      {"-$10", TFormValueKind::vaInteger, -16, 0, {}},
      {"-9223372036854775808", TFormValueKind::vaInteger, INT64_MIN, 0, {}},
      {"1.5", TFormValueKind::vaFloat, 0, 1.5, {}},
      {"-2.0E3", TFormValueKind::vaFloat, 0, -2000, {}},
      {"1.25E-2", TFormValueKind::vaFloat, 0, 0.0125, {}},
      {"3E2", TFormValueKind::vaFloat, 0, 300, {}},
      {"12.5c", TFormValueKind::vaFloat, 0, 12.5, {}},
      {"'it''s'", TFormValueKind::vaString, 0, 0, QStringLiteral("it's")},
      {"''", TFormValueKind::vaString, 0, 0, QString()},
      {"'a'#13#10'b'", TFormValueKind::vaString, 0, 0, QStringLiteral("a\r\nb")},
      {"#1055#1088#1080", TFormValueKind::vaString, 0, 0, QStringLiteral("При")},
      {"#$41'b'", TFormValueKind::vaString, 0, 0, QStringLiteral("Ab")},
      {"#55357#56832", TFormValueKind::vaString, 0, 0, QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"'one ' +\n    'two'", TFormValueKind::vaString, 0, 0, QStringLiteral("one two")},
      {"'Привет'", TFormValueKind::vaString, 0, 0, QStringLiteral("Привет")},
      // Not UTF-8: the ANSI code page (Windows-1251 here: "Да").
      {"'\xC4\xE0'", TFormValueKind::vaString, 0, 0, QStringLiteral("Да")},
      {"True", TFormValueKind::vaIdent, 0, 0, QStringLiteral("True")},
      {"nil", TFormValueKind::vaIdent, 0, 0, QStringLiteral("nil")},
      {"Table1.Field", TFormValueKind::vaIdent, 0, 0, QStringLiteral("Table1.Field")},
  };
  for (const ScalarCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TFormValue v = ValueOf(c.text);
    EXPECT_EQ(v.Kind, c.kind);
    if (c.kind == TFormValueKind::vaInteger) {
      EXPECT_EQ(v.Integer, c.integer);
    } else if (c.kind == TFormValueKind::vaFloat) {
      EXPECT_DOUBLE_EQ(v.Float, c.number);
    } else {
      EXPECT_EQ(v.Text, c.string);
    }
  }
}

// Covers the values that hold others, including the empty form of each bracket pair except the
// binary braces and the collection.
TEST(FormTextValues, SetsListsBinaryAndCollections) {
  EXPECT_EQ(ValueOf("[fsBold, fsItalic]").Items, (QStringList{"fsBold", "fsItalic"}));
  EXPECT_EQ(ValueOf("[]").Kind, TFormValueKind::vaSet);
  EXPECT_TRUE(ValueOf("[]").Items.isEmpty());

  // Values in a list are separated by white space alone and may differ in kind, here two strings
  // and an integer.
  const TFormValue list = ValueOf("(\n    'a'\n    'b''c'\n    7)");
  ASSERT_EQ(list.Kind, TFormValueKind::vaList);
  ASSERT_EQ(list.List.size(), 3u);
  EXPECT_EQ(list.List[1].Text, QStringLiteral("b'c"));
  EXPECT_EQ(list.List[2].Integer, 7);
  EXPECT_TRUE(ValueOf("()").List.empty());

  // Digits may be of either case, and spaces and line breaks between byte pairs are skipped, so
  // the two rows join into five bytes.
  const TFormValue binary = ValueOf("{\n    0A1bFF\n    00 7f}");
  ASSERT_EQ(binary.Kind, TFormValueKind::vaBinary);
  EXPECT_EQ(binary.Binary, QByteArray::fromHex("0A1BFF007F"));

  // An item may carry an index in brackets, which adds no property, so the second item is empty.
  // The dotted name is kept whole instead of being split into levels.
  const TFormValue items = ValueOf("<\n  item\n    Width = 10\n    Title.Caption = 'x'\n  end\n  item [1]\n  end>");
  ASSERT_EQ(items.Kind, TFormValueKind::vaCollection);
  ASSERT_EQ(items.Collection.size(), 2u);
  ASSERT_EQ(items.Collection[0].size(), 2u);
  EXPECT_EQ(items.Collection[0][1].Name, QStringLiteral("Title.Caption"));
  EXPECT_EQ(items.Collection[0][1].Value.Text, QStringLiteral("x"));
  EXPECT_TRUE(items.Collection[1].empty());
}

TEST(FormTextObjects, TreeWithKindsNamesAndLines) {
  // Starts with a UTF-8 byte order mark and ends with blank space, both of which must be accepted.
  // One child has a class but no name, and INLINE and END show that keywords ignore letter case.
  const QByteArray text =
      "\xEF\xBB\xBF"
      "object Form1: TForm1\n"
      "  Font.Name = 'Arial'\n"
      "  object QRBand1: TQRBand\n"
      "    Height = 40\n"
      "    object TQRLabel\n"
      "    end\n"
      "  end\n"
      "  inherited Base: TBase [2]\n"
      "  end\n"
      "  INLINE Frame1: TFrame1\n"
      "  END\n"
      "end\n\n  ";
  const TFormObject root = ParseFormText(text);
  EXPECT_EQ(root.Name, QStringLiteral("Form1"));
  EXPECT_EQ(root.ClassName, QStringLiteral("TForm1"));
  ASSERT_EQ(root.Properties.size(), 1u);
  EXPECT_EQ(root.Properties[0].Name, QStringLiteral("Font.Name"));
  EXPECT_EQ(root.Properties[0].Line, 2);
  ASSERT_EQ(root.Children.size(), 3u);
  const TFormObject& band = root.Children[0];
  EXPECT_EQ(band.Line, 3);
  EXPECT_EQ(band.Properties.at(0).Value.Integer, 40);
  ASSERT_EQ(band.Children.size(), 1u);
  EXPECT_TRUE(band.Children[0].Name.isEmpty());
  EXPECT_EQ(band.Children[0].ClassName, QStringLiteral("TQRLabel"));
  EXPECT_EQ(root.Children[1].Kind, TFormObjectKind::okInherited);
  EXPECT_EQ(root.Children[2].Kind, TFormObjectKind::okInline);
  EXPECT_EQ(root.Children[2].Line, 10);

  // The same text with Windows line ends: the same lines.
  QByteArray crlf = text;
  // A carriage return and line feed together must count as one line break; counted separately they
  // would nearly double these numbers.
  crlf.replace("\n", "\r\n");
  const TFormObject again = ParseFormText(crlf);
  EXPECT_EQ(again.Properties[0].Line, 2);
  EXPECT_EQ(again.Children[2].Line, 10);
  EXPECT_EQ(again.Children[0].Children[0].Line, 5);
}

struct MalformedCase {
  QByteArray text;
  int line;
};

TEST(FormTextObjects, MalformedTextsNameTheirLine) {
  const MalformedCase cases[] = {
      {"", 1},
      {"object A: TA\n", 2},                      // no end
      {"thing A: TA\nend", 1},                    // not an object
      {"object A:\nend", 2},                      // class missing
      {"object A: TA\n  P 1\nend", 2},            // no "="
      {"object A: TA\n  P =\nend", 3},            // "end" read as a value name, then no end
      {"object A: TA\n\n  P = 'open\nend", 3},    // unclosed quote
      {"object A: TA\n  P = {0A1\n  }\nend", 3},  // odd hex digits
      {"object A: TA\n  P = {0AZZ}\nend", 2},     // not hex
      {"object A: TA\n  P = {0A\nend", 3},        // binary not closed
      {"object A: TA\n  P = 99999999999999999999\nend", 2},
      {"object A: TA\n  P = #1114112\nend", 2},  // beyond Unicode
      {"object A: TA\n  P = #\nend", 2},
      {"object A: TA\n  P = [a b]\nend", 2},
      {"object A: TA\n  P = 'a' + 1\nend", 2},
      {"object A: TA\n  P = <item P = 1>\nend", 2},  // item without end
      {"object A: TA\n  P = <x>\nend", 2},
      {"object A: TA\n  P = 12abc\nend", 2},
      {"object A: TA\n  P = ($1FZ)\nend", 2},
      {"object A: TA\n  P = )\nend", 2},
      {"object A: TA\nend\nobject B: TB\nend", 3},  // a second root
      {"object A: TA\nend\n x", 3},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    try {
      (void)ParseFormText(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const EFormTextError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.Message().toStdString();
      // The number must also appear in the message, for callers that show only the text.
      EXPECT_TRUE(e.Message().contains(QString::number(c.line))) << e.Message().toStdString();
    }
  }
}

// Lists and objects are both held to the depth limit, since either could otherwise nest without
// bound.
TEST(FormTextObjects, NestingBeyondTheLimitIsRefused) {
  QByteArray deep = "object A: TA\n  P = ";
  for (int i = 0; i < 100; ++i) deep += '(';
  for (int i = 0; i < 100; ++i) deep += ')';
  deep += "\nend";
  EXPECT_THROW((void)ParseFormText(deep), EFormTextError);

  QByteArray objects;
  // Objects may omit their name only, so each line gives one; repeating the same name is fine here
  // because the reader does not compare names.
  for (int i = 0; i < 70; ++i) objects += "object A: TA\n";
  for (int i = 0; i < 70; ++i) objects += "end\n";
  EXPECT_THROW((void)ParseFormText(objects), EFormTextError);
  // The same 70 levels pass with a limit of 80, so the refusal above comes from the depth and not
  // from the form of the text.
  EXPECT_NO_THROW((void)ParseFormText(objects, TFormTextLimits{.max_depth = 80, .max_items = 250000}));
}

// Each value takes over a hundred bytes in the tree: a text of millions of
// one-digit values is refused instead of taking gigabytes.
TEST(FormTextObjects, TextsOfTooManyItemsAreRefused) {
  const QByteArray small = "object A: TA\n  P = [a, b]\n  Q = (\n 1 2 3 )\nend";
  // The limit is inclusive: this text passes at exactly 10 and fails at 9. The count therefore
  // covers more than the five names and numbers inside the brackets.
  EXPECT_NO_THROW((void)ParseFormText(small, TFormTextLimits{.max_depth = 64, .max_items = 10}));
  try {
    (void)ParseFormText(small, TFormTextLimits{.max_depth = 64, .max_items = 9});
    ADD_FAILURE() << "parsed";
  } catch (const EFormTextError& e) {
    EXPECT_EQ(e.Line(), 4);
    EXPECT_EQ(e.Message(), QStringLiteral("Слишком много элементов (строка 4)"));
  }

  // Only one level deep, so the depth limit cannot be what stops it; the default item limit has
  // to.
  const QByteArray huge = "object A: TA\n  P = (" + QByteArray(" 1").repeated(300000) + ")\nend";
  EXPECT_THROW((void)ParseFormText(huge), EFormTextError);
}

}  // namespace
}  // namespace tabulon::formtext
