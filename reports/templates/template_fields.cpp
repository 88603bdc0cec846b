// Persistent field holders of template datasets: the field classes by name,
// the holders' properties, their placing under a dataset, and the field
// each adds to its dataset at the end of the load.
#include "reports/templates/template_fields.h"

#include <array>
#include <climits>

#include "platform/db/bcd_fields.h"
#include "platform/db/data_set.h"
#include "platform/db/field_type_map.h"
#include "platform/rtl/class_registry.h"
#include "reports/templates/template_values.h"

namespace tabulon::reports {
namespace {

using db::TFieldType;

// The field classes of the platform, each with the type whose default
// class it is (CreateField makes a field of that class).
constexpr std::array<TTemplateFieldClass, 28> kFieldClasses = {{
    {"TStringField", TFieldType::ftString},
    {"TWideStringField", TFieldType::ftWideString},
    {"TSmallintField", TFieldType::ftSmallint},
    {"TIntegerField", TFieldType::ftInteger},
    {"TWordField", TFieldType::ftWord},
    {"TAutoIncField", TFieldType::ftAutoInc},
    {"TShortintField", TFieldType::ftShortint},
    {"TByteField", TFieldType::ftByte},
    {"TLongWordField", TFieldType::ftLongWord},
    {"TLargeintField", TFieldType::ftLargeint},
    {"TBooleanField", TFieldType::ftBoolean},
    {"TFloatField", TFieldType::ftFloat},
    {"TCurrencyField", TFieldType::ftCurrency},
    {"TExtendedField", TFieldType::ftExtended},
    {"TSingleField", TFieldType::ftSingle},
    {"TBCDField", TFieldType::ftBCD},
    {"TFMTBCDField", TFieldType::ftFMTBcd},
    {"TDateField", TFieldType::ftDate},
    {"TTimeField", TFieldType::ftTime},
    {"TDateTimeField", TFieldType::ftDateTime},
    {"TSQLTimeStampField", TFieldType::ftTimeStamp},
    {"TSQLTimeStampOffsetField", TFieldType::ftTimeStampOffset},
    {"TBytesField", TFieldType::ftBytes},
    {"TVarBytesField", TFieldType::ftVarBytes},
    {"TBlobField", TFieldType::ftBlob},
    {"TMemoField", TFieldType::ftMemo},
    {"TWideMemoField", TFieldType::ftWideMemo},
    {"TGraphicField", TFieldType::ftGraphic},
}};

}  // namespace

// The span views a table with static storage, so a caller may keep it for the life of the program.
std::span<const TTemplateFieldClass> TemplateFieldClasses() { return kFieldClasses; }

// Copies the table entry into the holder, so the reference need not outlive the call.
TTemplateField::TTemplateField(vcl::TComponent* owner, const TTemplateFieldClass& field_class)
    : vcl::TComponent(owner), field_class_(field_class) {}

// Gives the name of the field class, such as TStringField, and not that of the holder; it is the
// same name the holder is registered under.
QString TTemplateField::ClassName() const { return QString::fromLatin1(field_class_.class_name); }

// Turns the holder's collected properties into a real field. Both checks come before the field is
// created, so a holder that fails them leaves the dataset unchanged.
void TTemplateField::Loaded() {
  vcl::TComponent::Loaded();
  // The member is cleared before anything can raise, so the holder keeps no pointer to the dataset
  // afterwards. A second call would find null and raise instead of adding a field twice.
  db::TDataSet* dataset = dataset_;
  dataset_ = nullptr;
  if (dataset == nullptr) {
    throw db::EDatabaseError(QStringLiteral("Field '%1' is not part of a dataset").arg(Name()));
  }
  if (FieldName.isEmpty()) db::DatabaseError(QStringLiteral("Field '%1' has no field name").arg(Name()), dataset);
  // A field already in the dataset under this name wins, and the holder's other properties are
  // dropped without an error.
  if (dataset->FindField(FieldName) != nullptr) return;
  // The unique_ptr owns the field until AddField, so an exception from a setter below frees it.
  std::unique_ptr<db::TField> field = db::CreateField(field_class_.type);
  field->SetFieldName(FieldName);
  // An optional tells "not written" from zero: an absent Size keeps the default of the new field,
  // while a written 0 is passed on.
  if (Size) field->SetSize(*Size);
  if (Precision) {
    // A Precision on a field that is not a TBCDField is ignored without an error.
    if (auto* bcd = dynamic_cast<db::TBCDField*>(field.get())) bcd->SetPrecision(*Precision);
  }
  if (!DisplayLabel.isEmpty()) field->SetDisplayLabel(DisplayLabel);
  if (DisplayWidth) field->SetDisplayWidth(*DisplayWidth);
  field->SetVisible(Visible);
  field->SetRequired(Required);
  // Added last, so the dataset receives a field that is already fully set up.
  dataset->AddField(std::move(field));
}

void RegisterTemplateFieldClasses() {
  for (const TTemplateFieldClass& field_class : kFieldClasses) {
    // Every name gets a factory that makes the same holder type; only the captured table entry
    // differs. The capture is by value, so a factory doesn't depend on the loop variable.
    vcl::RegisterClass(
        QString::fromLatin1(field_class.class_name),
        [field_class](vcl::TComponent* owner) -> vcl::TComponent* { return new TTemplateField(owner, field_class); });
  }
}

namespace template_binders {

// False means that the component is no field holder or the name is unknown. A known name with a
// value of the wrong kind raises instead.
bool BindFieldProperty(vcl::TComponent& component, const formtext::TFormProperty& property,
                       formtext::TFormFixups& /*fixups*/) {
  auto* holder = dynamic_cast<TTemplateField*>(&component);
  if (holder == nullptr) return false;
  using namespace template_values;  // NOLINT(google-build-using-namespace): the value helpers
  if (Is(property.Name, "FieldName")) {
    holder->FieldName = AsText(property);
  } else if (Is(property.Name, "Size")) {
    // Out-of-range numbers are clamped, not refused: a Size of -5 is stored as 0 and then counts
    // as written.
    holder->Size = AsInt(property, 0, INT_MAX);
  } else if (Is(property.Name, "Precision")) {
    holder->Precision = AsInt(property, 0, INT_MAX);
  } else if (Is(property.Name, "DisplayLabel")) {
    holder->DisplayLabel = AsText(property);
  } else if (Is(property.Name, "DisplayWidth")) {
    holder->DisplayWidth = AsInt(property, 0, INT_MAX);
  } else if (Is(property.Name, "Visible")) {
    holder->Visible = AsBool(property);
  } else if (Is(property.Name, "Required")) {
    holder->Required = AsBool(property);
  } else {
    return false;
  }
  return true;
}

bool PlaceTemplateField(vcl::TComponent& parent, vcl::TComponent& child) {
  auto* holder = dynamic_cast<TTemplateField*>(&child);
  if (holder == nullptr) return false;
  auto* dataset = dynamic_cast<db::TDataSet*>(&parent);
  if (dataset == nullptr) return false;
  // Only the pointer is stored here; Loaded creates the field, from the properties the holder has
  // by then.
  holder->SetDataSet(dataset);
  return true;
}

}  // namespace template_binders
}  // namespace tabulon::reports
