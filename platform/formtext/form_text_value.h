// The framework's form text as a tree: objects (object, inherited, inline)
// with their class, name, properties in file order and child objects, and
// the property values the text can hold. Plain data; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tabulon::formtext {

enum class TFormValueKind : uint8_t {
  vaInteger,     // 12, -3, $1F
  vaFloat,       // 1.5, 2.0E3
  vaString,      // 'text'#13#10'more'
  vaIdent,       // True, clBlack, nil, Table1.Field (dotted names stay one text)
  vaSet,         // [fsBold, fsItalic]
  vaList,        // ( 'a' 'b' )
  vaBinary,      // { 0A1B... }
  vaCollection,  // < item ... end item ... end >
};

struct TFormProperty;

struct TFormValue {
  TFormValueKind Kind = TFormValueKind::vaIdent;
  int64_t Integer = 0;
  double Float = 0;
  // vaString: the decoded text; vaIdent: the identifier as written.
  QString Text;
  QStringList Items;             // vaSet: the members in file order
  std::vector<TFormValue> List;  // vaList: the items
  QByteArray Binary;             // vaBinary: the decoded bytes
  // vaCollection: each item's properties in file order.
  std::vector<std::vector<TFormProperty>> Collection;
};

struct TFormProperty {
  QString Name;  // as written, dotted names kept ("Font.Name")
  TFormValue Value;
  int Line = 0;  // 1-based line of the property's name
};

enum class TFormObjectKind : uint8_t { okObject, okInherited, okInline };

struct TFormObject {
  TFormObjectKind Kind = TFormObjectKind::okObject;
  QString Name;       // may be empty ("object TQRLabel" without a name)
  QString ClassName;  // as written
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int Line = 0;
};

}  // namespace tabulon::formtext
