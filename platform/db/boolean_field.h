// TBooleanField over the engine's 2-byte (type 4), 1-byte (4099) and 4-byte
// (4100) booleans: nonzero reads as True, writes store 0 or 1. Texts are
// "True" and "False"; setting text takes any leading part of either word
// in any letter case, an empty text makes the value blank. Ownership and
// threads as TField.
#pragma once

#include "platform/db/field.h"

namespace tabulon::db {

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(TFieldType::ftBoolean, vcl::TAlignment::taLeftJustify) {}

  QString AsString() const override;
  void SetAsString(const QString& value) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;

 protected:
  int DefaultDisplayWidth() const override { return 5; }
};

}  // namespace tabulon::db
