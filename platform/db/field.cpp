// The field base: presentation properties, value access through the
// dataset's shown record, and the errors of failed conversions.
#include "platform/db/field.h"

#include "platform/db/data_set.h"

namespace tabulon::db {

// Reads values out of the dataset's shown record and sends writes back through the dataset.
// ValueSlot and IsNull find the value and its blank mark at the offsets in desc_, and both treat a
// field that is not bound as blank. Writes go to SetFieldData or SetBlobData, so no code here
// changes the record buffer itself. The typed accessors of this base all raise; a derived class
// overrides those it can convert, and Text and DisplayText fall back on AsString through GetText.
TField::TField(TFieldType type, vcl::TAlignment alignment) : data_type_(type), alignment_(alignment) {}

TField::~TField() = default;

void TField::SetFieldName(const QString& name) {
  // The error is raised before the assignment, so a refused rename leaves the old name in place,
  // and the message quotes that old name.
  if (dataset_ && dataset_->Active())
    DatabaseError(QStringLiteral("Cannot change the name of field '%1' of an open dataset").arg(field_name_), dataset_);
  field_name_ = name;
}

int TField::Index() const { return dataset_ ? dataset_->Fields().IndexOf(this) : -1; }

void TField::SetSize(int size) {
  if (dataset_ && dataset_->Active())
    DatabaseError(QStringLiteral("Cannot change the size of field '%1' of an open dataset").arg(field_name_), dataset_);
  size_ = size;
}

void TField::SetDisplayLabel(const QString& label) {
  // Setting the value already held returns early, so it sends no layout notice; the other
  // presentation setters do the same.
  if (label == display_label_) return;
  display_label_ = label;
  LayoutChanged();
}

void TField::SetDisplayWidth(int width) {
  if (width == display_width_) return;
  display_width_ = width;
  LayoutChanged();
}

void TField::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  LayoutChanged();
}

void TField::SetAlignment(vcl::TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  LayoutChanged();
}

void TField::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  LayoutChanged();
}

void TField::LayoutChanged() {
  if (dataset_ && dataset_->Active()) dataset_->DataEvent(TDataEvent::deLayoutChange);
}

bool TField::CanModify() const {
  return !read_only_ && bound_ && field_kind_ == TFieldKind::fkData && dataset_ && dataset_->Active() &&
         dataset_->CanModify();
}

bool TField::IsNull() const {
  // This test must come first: dataset_ is used below without a check of its own, and an unbound
  // field may have none.
  if (!bound_) return true;
  const uint8_t* record = dataset_->ActiveBuffer();
  return record == nullptr || record[desc_.iNullOffsInRec] != 0;
}

// Makes the same blank test as IsNull, then adds the field's offset: with iFldOffsInRec 12 the
// value starts at record + 12. The pointer leads into the dataset's buffer and is not a copy, so
// it should not be kept across a change of record.
const uint8_t* TField::ValueSlot() const {
  if (!bound_) return nullptr;
  const uint8_t* record = dataset_->ActiveBuffer();
  if (record == nullptr || record[desc_.iNullOffsInRec] != 0) return nullptr;
  return record + desc_.iFldOffsInRec;
}

uint32_t TField::StringCodePage() const { return dataset_->StringCodePage(); }

void TField::WriteValue(const void* engine_value) { dataset_->SetFieldData(*this, engine_value); }

QByteArray TField::ReadBlob() const { return bound_ && !IsNull() ? dataset_->BlobData(*this) : QByteArray(); }

void TField::WriteBlob(const QByteArray& bytes) { dataset_->SetBlobData(*this, bytes); }

void TField::Clear() {
  // WriteValue uses dataset_ unchecked, so a field without a dataset has to raise here.
  if (dataset_ == nullptr) AccessError("value");
  WriteValue(nullptr);
}

QString TField::Text() const {
  if (OnGetText) {
    QString text;
    // The event takes a non-const sender, hence the cast in a const method. A handler that leaves
    // text alone yields an empty string, not the class's own text.
    OnGetText(const_cast<TField&>(*this), text, false);
    return text;
  }
  return GetText(false);
}

QString TField::DisplayText() const {
  if (OnGetText) {
    QString text;
    OnGetText(const_cast<TField&>(*this), text, true);
    return text;
  }
  return GetText(true);
}

QString TField::GetText(bool) const { return AsString(); }

// Assigns the members directly and not through the setters, so no layout notice goes out and the
// size is taken even while the dataset is active.
void TField::InitFromDef(const TFieldDef& def) {
  size_ = def.Size;
  required_ = def.Required;
  read_only_ = (def.Attributes & faReadonly) != 0;
  visible_ = (def.Attributes & faHiddenCol) == 0;
}

QString TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const QString&) { AccessError("String"); }
int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::AsLargeInt() const { AccessError("Largeint"); }
void TField::SetAsLargeInt(int64_t) { AccessError("Largeint"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }

void TField::AccessError(const char* type_name) const {
  DatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(field_name_, QLatin1String(type_name)),
                dataset_);
}

void TField::ConversionError(const QString& text, const char* type_name) const {
  // All three parts go into one arg call, so a "%2" inside the user's text is printed as it is and
  // not replaced by the type name.
  DatabaseError(
      QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(type_name), field_name_),
      dataset_);
}

void TField::RangeError(int64_t value, int64_t low, int64_t high) const {
  DatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(value)
                    .arg(field_name_)
                    .arg(low)
                    .arg(high),
                dataset_);
}

}  // namespace tabulon::db
