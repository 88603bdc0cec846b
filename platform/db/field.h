// TField: the base of the field classes. A field names one value of its
// dataset's records and reads it from the record the dataset shows (the
// current record, the edit buffer, or the window row a data link points
// at), in the engine's record layout. Typed accessors convert; the texts
// follow value_text.h. Writing needs the dataset in dsEdit or dsInsert.
//
// Ownership: the dataset's TFields owns its fields; DataSet() is the owner.
// A field of the open dataset is bound to one engine field (FieldNo).
// Threads: GUI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "tabulon/engine/ds_types.h"
#include "platform/db/db_types.h"
#include "platform/db/engine_values.h"
#include "platform/db/field_defs.h"
#include "platform/rtl/alignment.h"

namespace tabulon::db {

class TDataSet;

class TField {
 public:
  // The text-reading event: fills `text` (empty on entry) for the display
  // (display_text true) or for editing; replaces the class's own text.
  using TFieldGetTextEvent = std::function<void(TField& sender, QString& text, bool display_text)>;

  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // Identity. The name and the size can only change while the dataset is
  // closed (or the field has none).
  const QString& FieldName() const { return field_name_; }
  void SetFieldName(const QString& name);
  TFieldType DataType() const { return data_type_; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  TDataSet* DataSet() const { return dataset_; }
  int FieldNo() const { return bound_ ? desc_.iFieldID : 0; }  // 1-based engine field number; 0 unbound
  int Index() const;                                           // position in Fields(); -1 without a dataset
  int Size() const { return size_; }
  void SetSize(int size);
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Presentation. Changing DisplayLabel, DisplayWidth, Visible, Alignment or
  // ReadOnly of a field of an open dataset sends a layout notice.
  QString DisplayLabel() const { return display_label_.isEmpty() ? field_name_ : display_label_; }
  void SetDisplayLabel(const QString& label);
  int DisplayWidth() const { return display_width_ >= 0 ? display_width_ : DefaultDisplayWidth(); }
  void SetDisplayWidth(int width);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment alignment);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  // Whether a value may be written: a bound data field, not read-only, of a
  // dataset that allows changes.
  bool CanModify() const;

  // Values of the record the dataset shows. A blank value (or no record)
  // reads as "", 0, false or 0.0; an accessor the class has no conversion
  // for raises EDatabaseError, as does text that is not a value of the type.
  bool IsNull() const;
  virtual QString AsString() const;
  virtual void SetAsString(const QString& value);
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t value);
  virtual int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  // The text for editing and for display (through OnGetText when set).
  QString Text() const;
  QString DisplayText() const;
  void SetText(const QString& text) { SetAsString(text); }
  // Makes the value blank.
  void Clear();

  TFieldGetTextEvent OnGetText;

 protected:
  TField(TFieldType type, vcl::TAlignment alignment);

  // The class's text; the default is AsString.
  virtual QString GetText(bool display_text) const;
  virtual int DefaultDisplayWidth() const { return 10; }
  // Takes the def's size and attributes when a default field is made.
  virtual void InitFromDef(const TFieldDef& def);

  // The value slot in the shown record; nullptr when the value is blank or
  // there is no record.
  const uint8_t* ValueSlot() const;
  const DSFLDDesc& Desc() const { return desc_; }
  uint32_t StringCodePage() const;
  // Writes a value in the engine's input form (nullptr: blank).
  void WriteValue(const void* engine_value);
  QByteArray ReadBlob() const;
  void WriteBlob(const QByteArray& bytes);
  [[noreturn]] void AccessError(const char* type_name) const;
  [[noreturn]] void ConversionError(const QString& text, const char* type_name) const;
  [[noreturn]] void RangeError(int64_t value, int64_t low, int64_t high) const;

 private:
  friend class TDataSet;
  friend class TFields;
  bool IsDefaultField() const { return default_field_; }
  void LayoutChanged();

  TDataSet* dataset_ = nullptr;
  TFieldType data_type_;
  TFieldKind field_kind_ = TFieldKind::fkData;
  QString field_name_;
  QString display_label_;
  int display_width_ = -1;  // -1: the class's default
  int size_ = 0;
  int tag_ = 0;
  bool visible_ = true;
  bool read_only_ = false;
  bool required_ = false;
  vcl::TAlignment alignment_;
  bool default_field_ = false;
  bool bound_ = false;
  DSFLDDesc desc_{};
};

// The base of the number fields: right-aligned.
class TNumericField : public TField {
 protected:
  explicit TNumericField(TFieldType type) : TField(type, vcl::TAlignment::taRightJustify) {}
};

}  // namespace tabulon::db
