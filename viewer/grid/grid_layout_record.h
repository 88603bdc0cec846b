// The column records of a grid layout file: the record name of a column
// ("Column000", ...), the values a column's record is written from
// (TColumnValues) and what reading a record gives (TColumnRecord). A record
// is a comma-separated list of key=value parts beginning with a blank;
// commas in a title are written as "<COMMA>" and semicolons as
// "<SEMICOLON>", since records are split at both. Pure functions over
// values; thread-safe.
#pragma once

#include <QString>

#include <optional>

#include "platform/rtl/alignment.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"

namespace tabulon::viewer {

// "Column" and the index, at least three digits with leading zeros.
[[nodiscard]] QString ColumnRecordName(int nomer);

// What a column's record is written from. The parent values say what the
// column would have without its own: a colour equal to its parent's is not
// written (the parent fonts are not used).
struct TColumnValues {
  int ID = 0;
  int Nomer = 0;
  QString FieldName;
  QString ColumnName;
  int Width = 0;
  bool pVisible = true;
  vcl::TAlignment AlignMent = vcl::TAlignment::taLeftJustify;
  bool ReadOnly = false;
  vcl::TAlignment Title_AlignMent = vcl::TAlignment::taLeftJustify;
  vcl::TColor Color = vcl::clWindow;
  vcl::TColor ParentColor = vcl::clWindow;
  vcl::TFont Font;
  vcl::TFont ParentFont;
  vcl::TColor TitleColor = vcl::clBtnFace;
  vcl::TColor ParentTitleColor = vcl::clBtnFace;
  vcl::TFont TitleFont;
  vcl::TFont ParentTitleFont;
  bool FInserted = false;
};

// The record's value for `values`.
[[nodiscard]] QString FormatColumnRecord(const TColumnValues& values);

// A stored font: each part is empty when its key is absent.
struct TRecordFont {
  std::optional<int> Charset;
  std::optional<int> Color;
  std::optional<int> Size;  // points
  std::optional<QString> Name;
  std::optional<bool> Bold;
  std::optional<bool> Italic;
  std::optional<bool> Underline;
  std::optional<bool> StrikeOut;

  // `font` with the stored parts applied.
  void ApplyTo(vcl::TFont& font) const;
};

// What a record holds. Numbers that are no whole number read as 0 and
// negative ones as 0; an absent or "0" colour is the default.
struct TColumnRecord {
  int ID = 0;
  QString FieldName;
  QString ColumnName;
  int Width = 0;
  bool pVisible = false;
  vcl::TAlignment AlignMent = vcl::TAlignment::taLeftJustify;
  bool ReadOnly = false;
  vcl::TAlignment Title_AlignMent = vcl::TAlignment::taLeftJustify;
  vcl::TColor thColor = 0;
  bool IsColorDefault = true;
  vcl::TColor thTitleColor = 0;
  bool IsTitleColorDefault = true;
  TRecordFont Font;
  TRecordFont TitleFont;
  bool FInserted = false;
};

// Reads a record's value; none when it is empty or a stored colour is no
// number.
[[nodiscard]] std::optional<TColumnRecord> ParseColumnRecord(const QString& value);

}  // namespace tabulon::viewer
