// Named cell display rules.
#include "viewer/grid/show_column_properties.h"

#include "platform/db/field.h"
#include "services/core/string_helpers.h"
#include "services/core/wildcard_list.h"
#include "services/gui/colour_helpers.h"

namespace tabulon::viewer {

// Keeps the rules in a vector whose order decides which one wins a lookup. SetValue and
// DeleteValue find a rule by its exact name, while GetValue goes through Matches, which takes
// masks too. Field names are upper-cased both when stored and when looked up, so letter case does
// not matter there. A negative count is taken as 0 and empties the list.
void TShowColumnProperties::SetCount(int count) { rules_.resize(static_cast<size_t>(std::max(count, 0))); }

void TShowColumnProperties::SetValue(const QString& name, const QString& fields, vcl::TColor color,
                                     vcl::TColor color_bg, TBoldValue bold) {
  auto it = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& r) { return r.name == name; });
  // Inserting may reallocate the vector, so the iterator is taken from the result and not from the
  // old end.
  if (it == rules_.end()) it = rules_.insert(rules_.end(), Rule{});
  it->name = name;
  it->color = color;
  it->color_bg = color_bg;
  it->bold = bold;
  vcl::TStringList list;
  services::StrToList(fields, list, QStringLiteral(";,"));
  it->fields.clear();
  for (const QString& item : list.Lines()) it->fields.append(services::TrimStr(item).toUpper());
}

void TShowColumnProperties::DeleteValue(const QString& name) {
  const auto it = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& r) { return r.name == name; });
  if (it != rules_.end()) it->name.clear();
}

// A rule name without "%" matches in its exact letter case only; the mask test, which ignores
// case, is for the others.
bool TShowColumnProperties::Matches(const Rule& rule, const QString& name) const {
  if (rule.name == name) return true;
  if (!rule.name.contains(u'%')) return false;
  return services::MatchesWildcardList(
      rule.name, name,
      services::WildcardListOptions{.case_sensitive = false, .wildcard = u'%', .list_separator = QChar()});
}

void TShowColumnProperties::GetValue(const QString& name, const db::TField* field, vcl::TFont& font,
                                     vcl::TColor& color_bg) const {
  if (field == nullptr) return;
  const QString field_name = field->FieldName().toUpper();
  for (const Rule& rule : rules_) {
    if (!Matches(rule, name)) continue;
    // The first rule matching by name settles the lookup: when its field list lacks this field,
    // nothing is applied and later rules are not tried.
    if (!rule.fields.isEmpty() && !rule.fields.contains(field_name)) return;
    services::ApplyCellColors(
        font.color, color_bg, rule.color, rule.color_bg,
        services::CellColorOptions{.font = {.black_is_unset = true},
                                   .background = {.black_is_unset = true, .white_is_unset = true}});
    // With bvUnassigned neither test holds, and the font keeps the bold setting it came with.
    if (rule.bold == TBoldValue::bvBold) font.font.setBold(true);
    if (rule.bold == TBoldValue::bvNotBold) font.font.setBold(false);
    return;
  }
}

}  // namespace tabulon::viewer
