// Engine field types to framework field types and default field classes.
#include "platform/db/field_type_map.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tabulon/engine/type_words.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/binary_fields.h"
#include "platform/db/blob_fields.h"
#include "platform/db/boolean_field.h"
#include "platform/db/date_time_fields.h"
#include "platform/db/float_fields.h"
#include "platform/db/integer_fields.h"
#include "platform/db/object_fields.h"
#include "platform/db/string_fields.h"
#include "platform/nls/code_page.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

}  // namespace

// Translates field descriptions both ways between the engine and the framework. Going in,
// FieldDefOf decodes the name with EngineName, picks the type with FieldTypeOf and turns engine
// units into sizes; going out, EngineDescOf cuts the name and turns sizes back into units.
// CreateField then picks the field class for a framework type. The switches have to agree with one
// another, so a new field type needs an entry in each direction, in CreateField and in the name
// table. Nothing is kept between calls.
QString FieldTypeName(TFieldType type) {
  static const char* const kNames[] = {"ftUnknown",  "ftString",   "ftFixedChar", "ftGuid",      "ftWideString",
                                       "ftSmallint", "ftInteger",  "ftWord",      "ftAutoInc",   "ftShortint",
                                       "ftByte",     "ftLongWord", "ftLargeint",  "ftBoolean",   "ftFloat",
                                       "ftCurrency", "ftExtended", "ftSingle",    "ftBCD",       "ftFMTBcd",
                                       "ftDate",     "ftTime",     "ftDateTime",  "ftTimeStamp", "ftTimeStampOffset",
                                       "ftBytes",    "ftVarBytes", "ftBlob",      "ftMemo",      "ftFmtMemo",
                                       "ftWideMemo", "ftGraphic",  "ftADT",       "ftArray",     "ftReference",
                                       "ftDataSet"};
  // Checks the number of names only, not their order: the table is indexed by the enum value, so a
  // new type must be inserted at the same position in both. With 36 names ftDataSet has to be 35.
  static_assert(std::size(kNames) == static_cast<size_t>(TFieldType::ftDataSet) + 1);
  return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

QString EngineName(const char* bytes, size_t capacity) {
  // strnlen stops at capacity, so a name that fills its whole array without a NUL is not read past
  // the end.
  const std::string_view raw(bytes, strnlen(bytes, capacity));
  // UTF-8 is tried first because it can be checked, while nearly any bytes pass as ANSI text.
  // Plain ASCII names read the same either way; ANSI bytes that happen to form valid UTF-8 are
  // taken as UTF-8.
  if (nls::IsValidUtf8(raw)) return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  const std::u16string text = nls::AnsiToUtf16(raw, nls::SystemAnsiCodePage());
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

TFieldType FieldTypeOf(const DSFLDDesc& d) {
  using T = TFieldType;
  switch (d.iFldType) {
    case e::kFldZString:
      // Any other sub-type counts as an ordinary string, so an unfamiliar one still gives a usable
      // field.
      return d.iFldSubType == e::kSubTypeFixedChar ? T::ftFixedChar
             : d.iFldSubType == e::kSubTypeGuid    ? T::ftGuid
                                                   : T::ftString;
    case e::kFldWideString: return T::ftWideString;
    case e::kFldDate: return T::ftDate;
    case e::kFldTime: return T::ftTime;
    // The names cross over here: the engine's TimeStamp is the framework's ftDateTime, and its
    // DateTime is ftTimeStamp. EngineDescOf crosses them back, so change both together.
    case e::kFldTimeStamp: return T::ftDateTime;
    case e::kFldDateTime: return T::ftTimeStamp;
    case e::kFldDateTimeOffset: return T::ftTimeStampOffset;
    case e::kFldBool:
    case e::kFldBool8:
    case e::kFldBool32: return T::ftBoolean;
    case e::kFldInt8: return T::ftShortint;
    case e::kFldUInt8: return T::ftByte;
    case e::kFldInt16: return T::ftSmallint;
    case e::kFldUInt16: return T::ftWord;
    case e::kFldInt32: return d.iFldSubType == e::kSubTypeAutoInc ? T::ftAutoInc : T::ftInteger;
    case e::kFldUInt32: return T::ftLongWord;
    // Several engine types can share one framework type, and then the way back picks one of them:
    // an unsigned 64-bit field becomes ftLargeint, which EngineDescOf writes as kFldInt64. The
    // three boolean widths likewise come back as kFldBool.
    case e::kFldInt64:
    case e::kFldUInt64: return T::ftLargeint;
    case e::kFldFloat: return d.iFldSubType == e::kSubTypeMoney ? T::ftCurrency : T::ftFloat;
    case e::kFldFloatIeee: return T::ftExtended;
    case e::kFldSingle: return T::ftSingle;
    case e::kFldBcd: return T::ftBCD;
    case e::kFldFmtBcd: return T::ftFMTBcd;
    case e::kFldBytes: return T::ftBytes;
    case e::kFldVarBytes: return T::ftVarBytes;
    case e::kFldBlob:
      // The sub-type tells memos and graphics apart from raw bytes; a blob with any other sub-type
      // is handled as plain binary.
      switch (d.iFldSubType) {
        case e::kSubTypeText: return T::ftMemo;
        case e::kSubTypeFormatted: return T::ftFmtMemo;
        case e::kSubTypeWideText: return T::ftWideMemo;
        case e::kSubTypeGraphics: return T::ftGraphic;
        default: return T::ftBlob;
      }
    case e::kFldAdt: return T::ftADT;
    case e::kFldArray: return T::ftArray;
    case e::kFldRef: return T::ftReference;
    case e::kFldTable: return T::ftDataSet;
    default: return T::ftUnknown;
  }
}

TFieldDef FieldDefOf(const DSFLDDesc& d) {
  TFieldDef def;
  def.Name = EngineName(d.szName, sizeof d.szName);
  def.DataType = FieldTypeOf(d);
  def.FieldNo = d.iFieldID;
  // Only the four bits the framework knows are kept; other engine attribute bits are dropped here
  // and do not come back through EngineDescOf.
  def.Attributes = static_cast<uint32_t>(d.iFldAttr) & (faHiddenCol | faReadonly | faRequired | faLink);
  def.Required = (def.Attributes & faRequired) != 0;
  // What iUnits1 and iUnits2 mean depends on the engine type, so each group reads them its own
  // way; types not listed keep Size 0.
  switch (d.iFldType) {
    case e::kFldZString:
    case e::kFldBytes:
    case e::kFldVarBytes:
    case e::kFldBlob:
    case e::kFldAdt:
    case e::kFldArray: def.Size = d.iUnits1; break;
    // The engine counts bytes and the def counts two-byte UTF-16 units: iUnits1 of 40 gives Size
    // 20, and EngineDescOf doubles it again.
    case e::kFldWideString: def.Size = d.iUnits1 / 2; break;
    case e::kFldBcd:
    case e::kFldFmtBcd:
      // The scale is in the second unit and the digit count in the first: a field of 10 digits
      // with 2 decimals has iUnits1 10 and iUnits2 2, giving Precision 10 and Size 2.
      def.Size = d.iUnits2;
      def.Precision = d.iUnits1;
      break;
    default: break;
  }
  return def;
}

QString CutToEngineName(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  // The limit is in UTF-8 bytes, not characters, so a short name in a non-Latin script can still
  // be cut.
  if (utf8.size() <= kEngineFieldNameBytes) return name;
  // The cut moves back to a character start: 30 ASCII letters followed by a two-byte "é" make 32
  // bytes, and since byte 31 would split the "é", 30 are kept.
  const size_t kept = nls::CutAtCharacter(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                                          kEngineFieldNameBytes, nls::kCodePageUtf8);
  return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(kept));
}

void SetEngineName(DSFLDDesc& desc, const QString& name) {
  const QByteArray utf8 = CutToEngineName(name).toUtf8();
  // Clearing the whole array first removes the tail of a longer earlier name. The cut name is at
  // least one byte shorter than the array, so a closing NUL always remains.
  std::memset(desc.szName, 0, sizeof desc.szName);
  std::memcpy(desc.szName, utf8.constData(), static_cast<size_t>(utf8.size()));
}

DSFLDDesc EngineDescOf(const TFieldDef& def) {
  using T = TFieldType;
  // Zeroed at the start, so every member not set below stays 0, the field number included:
  // def.FieldNo is not carried over.
  DSFLDDesc d{};
  SetEngineName(d, def.Name);
  d.iFldAttr = static_cast<int32_t>(def.Attributes & (faHiddenCol | faReadonly | faRequired | faLink));
  // Required alone is enough to set the bit, since a caller may fill in a def by hand without
  // touching Attributes.
  if (def.Required) d.iFldAttr |= faRequired;
  // Characters, not bytes: an unsized wide string gets 20 here and is written as 40 bytes below. A
  // negative size also falls back to 20.
  const int32_t text_size = def.Size > 0 ? def.Size : 20;
  auto set = [&d](int32_t type, int32_t sub_type = e::kSubTypeNone, int32_t units1 = 0, int32_t units2 = 0) {
    d.iFldType = type;
    d.iFldSubType = sub_type;
    d.iUnits1 = units1;
    d.iUnits2 = units2;
  };
  switch (def.DataType) {
    case T::ftString: set(e::kFldZString, e::kSubTypeNone, text_size); break;
    case T::ftFixedChar: set(e::kFldZString, e::kSubTypeFixedChar, text_size); break;
    case T::ftGuid: set(e::kFldZString, e::kSubTypeGuid, def.Size > 0 ? def.Size : 38); break;
    case T::ftWideString: set(e::kFldWideString, e::kSubTypeNone, text_size * 2); break;
    case T::ftSmallint: set(e::kFldInt16); break;
    case T::ftInteger: set(e::kFldInt32); break;
    case T::ftWord: set(e::kFldUInt16); break;
    case T::ftAutoInc: set(e::kFldInt32, e::kSubTypeAutoInc); break;
    case T::ftShortint: set(e::kFldInt8); break;
    case T::ftByte: set(e::kFldUInt8); break;
    case T::ftLongWord: set(e::kFldUInt32); break;
    case T::ftLargeint: set(e::kFldInt64); break;
    case T::ftBoolean: set(e::kFldBool); break;
    case T::ftFloat: set(e::kFldFloat); break;
    case T::ftCurrency: set(e::kFldFloat, e::kSubTypeMoney); break;
    case T::ftExtended: set(e::kFldFloatIeee); break;
    case T::ftSingle: set(e::kFldSingle); break;
    // Precision goes first and the scale second, matching the way FieldDefOf reads them; swapping
    // them would turn 10 digits with 2 decimals into 2 digits with 10.
    case T::ftBCD: set(e::kFldBcd, e::kSubTypeNone, def.Precision, def.Size); break;
    case T::ftFMTBcd: set(e::kFldFmtBcd, e::kSubTypeNone, def.Precision, def.Size); break;
    case T::ftDate: set(e::kFldDate); break;
    case T::ftTime: set(e::kFldTime); break;
    case T::ftDateTime: set(e::kFldTimeStamp); break;
    case T::ftTimeStamp: set(e::kFldDateTime); break;
    case T::ftTimeStampOffset: set(e::kFldDateTimeOffset); break;
    case T::ftBytes: set(e::kFldBytes, e::kSubTypeNone, def.Size > 0 ? def.Size : 16); break;
    case T::ftVarBytes: set(e::kFldVarBytes, e::kSubTypeNone, def.Size > 0 ? def.Size : 16); break;
    case T::ftBlob: set(e::kFldBlob, e::kSubTypeNone, def.Size); break;
    case T::ftMemo: set(e::kFldBlob, e::kSubTypeText, def.Size); break;
    case T::ftFmtMemo: set(e::kFldBlob, e::kSubTypeFormatted, def.Size); break;
    case T::ftWideMemo: set(e::kFldBlob, e::kSubTypeWideText, def.Size); break;
    case T::ftGraphic: set(e::kFldBlob, e::kSubTypeGraphics, def.Size); break;
    // Besides the types that cannot be defined, a type newly added to the enum ends up here at run
    // time until it gets its own case.
    default:
      throw EDatabaseError(QStringLiteral("Field '%1' is of type %2, which a new dataset cannot hold")
                               .arg(def.Name, FieldTypeName(def.DataType)));
  }
  return d;
}

// The caller owns the new field, which has no dataset yet and is not bound, so it reads as blank.
std::unique_ptr<TField> CreateField(TFieldType type) {
  using T = TFieldType;
  switch (type) {
    case T::ftString:
    case T::ftFixedChar:
    // One class serves all three string types, so the type is passed in for DataType() to tell
    // them apart; the two memo types below do the same.
    case T::ftGuid: return std::make_unique<TStringField>(type);
    case T::ftWideString: return std::make_unique<TWideStringField>();
    case T::ftSmallint: return std::make_unique<TSmallintField>();
    case T::ftInteger: return std::make_unique<TIntegerField>();
    case T::ftWord: return std::make_unique<TWordField>();
    case T::ftAutoInc: return std::make_unique<TAutoIncField>();
    case T::ftShortint: return std::make_unique<TShortintField>();
    case T::ftByte: return std::make_unique<TByteField>();
    case T::ftLongWord: return std::make_unique<TLongWordField>();
    case T::ftLargeint: return std::make_unique<TLargeintField>();
    case T::ftBoolean: return std::make_unique<TBooleanField>();
    case T::ftFloat: return std::make_unique<TFloatField>();
    case T::ftCurrency: return std::make_unique<TCurrencyField>();
    case T::ftExtended: return std::make_unique<TExtendedField>();
    case T::ftSingle: return std::make_unique<TSingleField>();
    case T::ftBCD: return std::make_unique<TBCDField>();
    case T::ftFMTBcd: return std::make_unique<TFMTBCDField>();
    case T::ftDate: return std::make_unique<TDateField>();
    case T::ftTime: return std::make_unique<TTimeField>();
    case T::ftDateTime: return std::make_unique<TDateTimeField>();
    case T::ftTimeStamp: return std::make_unique<TSQLTimeStampField>();
    case T::ftTimeStampOffset: return std::make_unique<TSQLTimeStampOffsetField>();
    case T::ftBytes: return std::make_unique<TBytesField>();
    case T::ftVarBytes: return std::make_unique<TVarBytesField>();
    case T::ftBlob: return std::make_unique<TBlobField>();
    case T::ftMemo:
    case T::ftFmtMemo: return std::make_unique<TMemoField>(type);
    case T::ftWideMemo: return std::make_unique<TWideMemoField>();
    case T::ftGraphic: return std::make_unique<TGraphicField>();
    case T::ftADT: return std::make_unique<TADTField>();
    case T::ftArray: return std::make_unique<TArrayField>();
    case T::ftReference: return std::make_unique<TReferenceField>();
    case T::ftDataSet: return std::make_unique<TDataSetField>();
    // Listed by name and without a default label, which lets a compiler warn when a new enum value
    // has no case. The return after the switch covers values outside the enum.
    case T::ftUnknown: return nullptr;
  }
  return nullptr;
}

bool IsIntegerFieldType(TFieldType type) {
  using T = TFieldType;
  switch (type) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftShortint:
    case T::ftByte:
    case T::ftLongWord:
    case T::ftLargeint: return true;
    default: return false;
  }
}

bool IsFloatFieldType(TFieldType type) {
  using T = TFieldType;
  // The BCD types are in neither this list nor the integer one, so TFieldValueCopy moves them as
  // text and not through a double, which cannot hold every decimal fraction exactly.
  return type == T::ftFloat || type == T::ftCurrency || type == T::ftExtended || type == T::ftSingle;
}

}  // namespace tabulon::db
