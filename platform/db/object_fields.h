// Placeholders for the engine's composite fields: ADT (type 20), array
// (21), reference (22) and nested dataset (23). They carry no value of
// their own here: AsString, Text and DisplayText are "(ADT)", "(ARRAY)",
// "(REFERENCE)" or "(DATASET)" (lower case when blank). The children of ADT
// and array fields are fields of their own in the flattened field list.
// Ownership and threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TObjectField : public TField {
 public:
  QString AsString() const override;

 protected:
  TObjectField(TFieldType type, const char* class_desc)
      : TField(type, vcl::TAlignment::taLeftJustify), class_desc_(class_desc) {}

 private:
  const char* class_desc_;
};

class TADTField : public TObjectField {
 public:
  TADTField() : TObjectField(TFieldType::ftADT, "ADT") {}
};

class TArrayField : public TObjectField {
 public:
  TArrayField() : TObjectField(TFieldType::ftArray, "ARRAY") {}
};

class TReferenceField : public TObjectField {
 public:
  TReferenceField() : TObjectField(TFieldType::ftReference, "REFERENCE") {}
};

class TDataSetField : public TObjectField {
 public:
  TDataSetField() : TObjectField(TFieldType::ftDataSet, "DATASET") {}
};

}  // namespace tabulon::db
