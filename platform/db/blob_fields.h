// Blob fields (engine type 3: the record holds a blob id; the bytes come
// through the dataset's record interface). TBlobField holds bytes;
// TMemoField text in the dataset's string code page (also ftFmtMemo);
// TWideMemoField, derived from TMemoField so that every memo is a
// TMemoField, UTF-16 text; TGraphicField picture bytes. Text and display
// text are a placeholder naming the class: "(MEMO)", or "(memo)" when the
// value is blank; AsString is the whole value. Ownership and threads as
// TField.
#pragma once

#include <QByteArray>

#include "platform/db/field.h"

namespace tabulon::db {

class TBlobField : public TField {
 public:
  TBlobField() : TBlobField(TFieldType::ftBlob) {}

  QByteArray AsBytes() const { return ReadBlob(); }
  void SetAsBytes(const QByteArray& bytes) { WriteBlob(bytes); }
  // The bytes as text in the dataset's string code page.
  QString AsString() const override;
  void SetAsString(const QString& value) override;

 protected:
  explicit TBlobField(TFieldType type) : TField(type, vcl::TAlignment::taLeftJustify) {}
  QString GetText(bool display_text) const override;
  // The word of the placeholder text ("BLOB").
  virtual const char* ClassDesc() const { return "BLOB"; }
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TFieldType type = TFieldType::ftMemo) : TBlobField(type) {}

 protected:
  const char* ClassDesc() const override { return "MEMO"; }
};

class TWideMemoField : public TMemoField {
 public:
  TWideMemoField() : TMemoField(TFieldType::ftWideMemo) {}

  // The bytes as UTF-16 text.
  QString AsString() const override;
  void SetAsString(const QString& value) override;

 protected:
  const char* ClassDesc() const override { return "WIDEMEMO"; }
};

class TGraphicField : public TBlobField {
 public:
  TGraphicField() : TBlobField(TFieldType::ftGraphic) {}

 protected:
  const char* ClassDesc() const override { return "GRAPHIC"; }
};

}  // namespace tabulon::db
