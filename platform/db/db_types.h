// The dataset framework's shared vocabulary: dataset states, field types
// and kinds, the result of a positioning call, bookmarks and the framework's
// exception class. Plain values; no ownership, no threads.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace tabulon::db {

// What a dataset is doing. A closed dataset is dsInactive; an open one is in
// dsBrowse unless a record is being edited (dsEdit) or a new record is being
// made (dsInsert).
enum class TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// The framework's field types. Each engine field type maps onto one of them
// (field_type_map.h); the engine's sub-types pick the special ones
// (ftAutoInc, ftCurrency, ftFixedChar, ftGuid, ftMemo, ftFmtMemo,
// ftWideMemo, ftGraphic).
enum class TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftFixedChar,
  ftGuid,
  ftWideString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftAutoInc,
  ftShortint,
  ftByte,
  ftLongWord,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftExtended,
  ftSingle,
  ftBCD,
  ftFMTBcd,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftTimeStampOffset,
  ftBytes,
  ftVarBytes,
  ftBlob,
  ftMemo,
  ftFmtMemo,
  ftWideMemo,
  ftGraphic,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
};

// The type's name as the framework spells it ("ftString"), for messages.
QString FieldTypeName(TFieldType type);

// Where a field's value comes from. Only data fields are bound to the record;
// the other kinds are kept for callers that create fields by kind.
enum class TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

// The outcome of a positioning call of the record interface.
enum class TGetResult : uint8_t {
  grOK,   // the cursor stands on a record
  grBOF,  // it went before the first record
  grEOF,  // it went after the last record
};

// Where a new record goes when it is posted.
enum class TInsertPlace : uint8_t {
  BeforeCurrent,  // in front of the record the cursor stands on (or at the end when it stands on none)
  AtEnd,          // after the last record
};

// An opaque bookmark: which opening of which dataset it belongs to, then the
// record interface's own bytes. An empty bookmark marks no record.
using TBookmark = QByteArray;

// Errors of the framework (closed dataset, wrong state, field not found,
// value not convertible, ...). Messages are English texts naming the dataset
// or field.
class EDatabaseError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

}  // namespace tabulon::db
