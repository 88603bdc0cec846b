// Binders of the datasets a template may hold and of the report editor.
// Datasets load closed: "Active = True" is read and not applied, so a
// table or query opens only when asked to, and then raises its own error
// when it cannot (no database drivers).

#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/db/data_set.h"
#include "reports/editor/repo_edit.h"
#include "reports/templates/template_binders.h"
#include "reports/templates/template_values.h"

namespace tabulon::reports::template_binders {
namespace {

using formtext::TFormProperty;
using namespace template_values;  // NOLINT(google-build-using-namespace): the value helpers

constexpr std::array<const char*, 5> kTableTypeNames = {"ttDefault", "ttParadox", "ttDBase", "ttFoxPro", "ttASCII"};

bool BindTable(db::TTable& table, const TFormProperty& property) {
  if (Is(property.Name, "TableName")) {
    table.TableName = AsText(property);
  } else if (Is(property.Name, "TableType")) {
    table.TableType = AsEnum<db::TTableType>(property, kTableTypeNames);
  } else if (Is(property.Name, "TableLevel")) {
    table.TableLevel = AsInt(property, 0, 7);
  } else if (Is(property.Name, "ReadOnly")) {
    table.ReadOnly = AsBool(property);
  } else if (Is(property.Name, "DatabaseName")) {
    table.DatabaseName = AsText(property);
  } else {
    return false;
  }
  return true;
}

bool BindQuery(db::TQuery& query, const TFormProperty& property) {
  if (Is(property.Name, "SQL.Strings")) {
    query.SQL = AsStrings(property);
  } else if (Is(property.Name, "DatabaseName")) {
    query.DatabaseName = AsText(property);
  } else {
    return false;
  }
  return true;
}

bool BindRepoEdit(TRepoEdit& editor, const TFormProperty& property) {
  if (Is(property.Name, "CurrentVariant")) {
    editor.SetCurrentVariant(AsInt(property, INT32_MIN, INT32_MAX));
  } else if (Is(property.Name, "Enabled")) {
    editor.SetEnabled(AsBool(property));
  } else if (Is(property.Name, "RepetitionCount")) {
    editor.SetRepetitionCount(AsInt(property, INT32_MIN, INT32_MAX));
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool BindDataProperty(vcl::TComponent& component, const TFormProperty& property, formtext::TFormFixups& /*fixups*/) {
  if (auto* editor = dynamic_cast<TRepoEdit*>(&component)) return BindRepoEdit(*editor, property);
  if (dynamic_cast<db::TDataSet*>(&component) == nullptr) return false;
  if (Is(property.Name, "Active")) {
    (void)AsBool(property);
    return true;
  }
  if (auto* table = dynamic_cast<db::TTable*>(&component)) return BindTable(*table, property);
  if (auto* query = dynamic_cast<db::TQuery*>(&component)) return BindQuery(*query, property);
  return false;
}

}  // namespace tabulon::reports::template_binders
