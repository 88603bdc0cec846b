// TShowColumnProperties: named display rules for grid cells. Each rule has
// a name, a font colour, a background colour, a bold setting and a list of
// field names (upper case; empty means every field). A cell-parameter
// handler asks GetValue with a rule name and the cell's field, and the
// first rule that matches the name sets the font and background it was
// given. A rule name holding "%" is a wildcard mask for the requested
// names. A plain value owned by its grid; one thread at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"

namespace tabulon::db {
class TField;
}

namespace tabulon::viewer {

enum class TBoldValue : uint8_t { bvUnassigned, bvNotBold, bvBold };

class TShowColumnProperties {
 public:
  // Growing appends rules with an empty name, no colours (clNone), bold
  // unassigned and no fields; shrinking drops the last rules.
  int Count() const { return static_cast<int>(rules_.size()); }
  void SetCount(int count);

  const QString& Names(int index) const { return rules_[static_cast<size_t>(index)].name; }
  vcl::TColor Colors(int index) const { return rules_[static_cast<size_t>(index)].color; }
  vcl::TColor ColorBGs(int index) const { return rules_[static_cast<size_t>(index)].color_bg; }
  TBoldValue Bolds(int index) const { return rules_[static_cast<size_t>(index)].bold; }
  const QStringList& FieldLists(int index) const { return rules_[static_cast<size_t>(index)].fields; }

  // Sets the rule named exactly `name` (letter case counts), appending one
  // when there is none; `fields` is cut at every ";" and "," and each name
  // trimmed and upper-cased.
  void SetValue(const QString& name, const QString& fields, vcl::TColor color, vcl::TColor color_bg, TBoldValue bold);
  // The first rule named exactly `name` loses its name (rules are never
  // removed this way).
  void DeleteValue(const QString& name);
  // Applies the first rule whose name equals `name` or, holding "%",
  // matches it as a mask (any letter case), when its field list is empty
  // or holds the field's name: the font colour unless the rule's is clNone
  // or black, the background unless clNone, black or white, and the bold
  // style. Nothing without a field.
  void GetValue(const QString& name, const db::TField* field, vcl::TFont& font, vcl::TColor& color_bg) const;

 private:
  struct Rule {
    QString name;
    vcl::TColor color = vcl::clNone;
    vcl::TColor color_bg = vcl::clNone;
    TBoldValue bold = TBoldValue::bvUnassigned;
    QStringList fields;
  };
  bool Matches(const Rule& rule, const QString& name) const;

  std::vector<Rule> rules_;
};

}  // namespace tabulon::viewer
