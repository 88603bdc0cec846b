// The delimited text writer (tab-separated text, CSV, the clipboard copy of
// a table) and the small dataset helpers of the layout saver and the
// dataset copy. Widget-free: the writers report through TWriteProgress.
//
// The writers leave the dataset open or closed as they found it and its
// controls enabled, on every path; a stop request raises vcl::EAbort.
// GUI thread only (datasets are).
#pragma once

#include <QString>

#include "platform/db/db_types.h"

class QIODevice;

namespace tabulon::vcl {
class TStringList;
}
namespace tabulon::db {
class TClientDataSet;
class TDataSet;
class TField;
}  // namespace tabulon::db

namespace tabulon::viewer {

class TWriteProgress;

// How the text is written.
struct TTextWriteOptions {
  // A value that IsFieldEmpty calls empty is left out.
  bool skip_empty = false;
  // Between values; empty: a tab (the file wrapper picks by extension).
  QString delimiter;
  // Shows progress: `progress` when given, else a default progress with
  // the text "Идет копирование".
  bool with_progress = false;
};

// One column-list entry's part: the field name (want_field_name) or the
// title; see the column list in save_table.cpp.
[[nodiscard]] QString GetFieldSpecPart(const QString& entry, bool want_field_name);
// Doubles double quotes; encloses a value holding a double quote or
// `delimiter` in double quotes.
[[nodiscard]] QString QuoteCsvValue(const QString& value, const QString& delimiter);
// A False Boolean, a zero number or date-time, an empty string; false for
// other fields and for null.
[[nodiscard]] bool IsFieldEmpty(const db::TField* field);

// Writes the header line and one line per record, each ended by CR LF, in
// the system ANSI code page. `columns` null: every field under its name.
void WriteDataSetAsText(QIODevice& stream, db::TDataSet& dataset, const vcl::TStringList* columns,
                        const TTextWriteOptions& options, TWriteProgress* progress = nullptr);
// The same into a file, written beside it and renamed over it on success
// (a failure leaves no partial file and the previous file intact). An
// empty delimiter becomes ";" for a ".csv" name (any case), else a tab.
void SaveDataSetToTextFile(const QString& file_name, db::TDataSet& dataset, const vcl::TStringList* columns,
                           const TTextWriteOptions& options, TWriteProgress* progress = nullptr);
// The same text as a string; it stays Unicode (nothing is lost to the
// code page), for the clipboard.
[[nodiscard]] QString SaveDataSetToTextString(db::TDataSet& dataset, const vcl::TStringList* columns,
                                              const TTextWriteOptions& options, TWriteProgress* progress = nullptr);

// CR, LF and tab become blanks: a value stays on its line and in its column.
[[nodiscard]] QString Flatten(QString text);

// The dataset's field `name`; else a new persistent field of `type`'s
// default class with the kind, name and size, added to the (closed)
// dataset. A type without a default class gets a blob field.
db::TField& FindOrCreateFieldByType(db::TClientDataSet& dataset, const QString& name, db::TFieldType type,
                                    db::TFieldKind kind, int size);

// Flag bits of CopyFieldStructure: which class a new field gets.
enum : int {
  kCopyAutoIncAsLargeint = 1,
  kCopyBcdAsFloat = 2,
  kCopyTimeAsString = 4,
  kCopyTimeAsDateTime = 8,
  kCopyWideStringAsString = 16,
  kCopyWideMemoAsMemo = 32,
};
// Gives `target` a persistent field for each field of `source` (sizes of
// existing ones follow the source); both keep their open states. True.
bool CopyFieldStructure(db::TClientDataSet& target, db::TDataSet& source, int tag, int flags);

}  // namespace tabulon::viewer
