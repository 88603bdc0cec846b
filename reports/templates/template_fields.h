// Persistent fields of a template's datasets: each field object of the
// text ("object frdsNAME: TStringField") loads as a small holder component
// that keeps the field's properties and, once the load ends, adds a field
// of its class to the dataset it was written under.
#pragma once

#include <QString>

#include <optional>
#include <span>

#include "platform/db/db_types.h"
#include "platform/formtext/form_text_loader.h"
#include "platform/rtl/component.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::reports {

// A field class of the framework and the field type its fields have.
struct TTemplateFieldClass {
  const char* class_name;
  db::TFieldType type;
};

// Every field class a template may hold, by name.
[[nodiscard]] std::span<const TTemplateFieldClass> TemplateFieldClasses();

// The holder of one persistent field. Owned by the template's root (freed
// with it); the dataset it is placed under is another component of the
// same root, kept only until Loaded has added the field (the dataset owns
// the field from then on). GUI thread only.
class TTemplateField : public vcl::TComponent {
 public:
  TTemplateField(vcl::TComponent* owner, const TTemplateFieldClass& field_class);
  [[nodiscard]] QString ClassName() const override;
  [[nodiscard]] db::TFieldType FieldType() const { return field_class_.type; }

  // The dataset the field goes to; null until placed.
  void SetDataSet(db::TDataSet* dataset) { dataset_ = dataset; }

  QString FieldName;
  std::optional<int> Size;
  std::optional<int> Precision;  // digits of a BCD field
  QString DisplayLabel;
  std::optional<int> DisplayWidth;
  bool Visible = true;
  bool Required = false;

  // Adds a field of the class, named and set up from the properties, to
  // the dataset, unless it already has a field of the name. Raises
  // db::EDatabaseError for a holder under no dataset or without a name.
  void Loaded() override;

 private:
  TTemplateFieldClass field_class_;
  db::TDataSet* dataset_ = nullptr;
};

// Registers the field classes by name (idempotent).
void RegisterTemplateFieldClasses();

namespace template_binders {
// The properties of a field holder.
[[nodiscard]] bool BindFieldProperty(vcl::TComponent& component, const formtext::TFormProperty& property,
                                     formtext::TFormFixups& fixups);
// A field holder under its dataset (a holder under anything else stays
// unplaced and its Loaded raises).
[[nodiscard]] bool PlaceTemplateField(vcl::TComponent& parent, vcl::TComponent& child);
}  // namespace template_binders

}  // namespace tabulon::reports
