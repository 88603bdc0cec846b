// Framework field defs to dBase field descriptors.
#include "platform/dbf/dbf_field_map.h"

#include <QSet>

#include <string>

#include "platform/db/data_set.h"
#include "platform/dbf/dbf_format.h"
#include "platform/nls/code_page.h"

namespace tabulon::db {
namespace {

using T = TFieldType;

// Turns framework field defs into the names, types and widths that a dBase level can store.
// DbfFieldsOf walks the defs in order, takes each one's type and width from StoredForm, then cuts
// its name to the level's byte limit at a character boundary and adds a number where it clashes.
// Names are compared as DecodeTableText gives them, the same decoding the dataset uses when it
// opens a table. A def without a stored form raises, and no list is returned.
std::string Cut(const std::string& bytes, size_t limit, uint32_t code_page) {
  return bytes.substr(0, nls::CutAtCharacter(bytes, limit, code_page));
}

// Type, length and decimals of a def at a level.
dbf::DbfNewField StoredForm(const TFieldDef& def, int level) {
  dbf::DbfNewField f;
  const bool level7 = level == 7;
  auto set = [&](char type, int length, int decimals = 0) {
    f.type = type;
    f.length = length;
    f.decimals = decimals;
  };
  switch (def.DataType) {
    case T::ftString:
    case T::ftFixedChar:
    case T::ftWideString:
    case T::ftGuid: {
      int size = def.Size;
      // A def without a size gets the widest character field, except a GUID, whose braced text is
      // 38 characters: 32 hex digits, 4 hyphens and 2 braces.
      if (size <= 0) size = def.DataType == T::ftGuid ? 38 : dbf::kMaxCharLength;
      if (size > dbf::kMaxCharLength) {
        set(dbf::kTypeMemo, dbf::kMemoFieldLength);
      } else {
        set(dbf::kTypeChar, size);
      }
      break;
    }
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftShortint:
    case T::ftByte:
      if (level7) {
        set(dbf::kTypeInteger, 4);
      } else {
        set(dbf::kTypeNumeric, dbf::kIntegerWidth);
      }
      break;
    // Stays numeric text even at level 7, since the level 7 integer is read as a signed 32-bit
    // value and 4294967295 would not fit it.
    case T::ftLongWord: set(dbf::kTypeNumeric, dbf::kIntegerWidth); break;
    case T::ftLargeint: set(dbf::kTypeNumeric, dbf::kLargeintWidth); break;
    case T::ftFloat:
    case T::ftCurrency:
    case T::ftExtended:
    case T::ftSingle:
    case T::ftBCD:
    case T::ftFMTBcd:
      if (level7) {
        set(dbf::kTypeDouble, 8);
      } else {
        set(dbf::kTypeNumeric, dbf::kFloatWidth, dbf::kFloatDecimals);
      }
      break;
    case T::ftBoolean: set(dbf::kTypeLogical, 1); break;
    case T::ftDate: set(dbf::kTypeDate, dbf::kDateFieldLength); break;
    case T::ftTime:
    case T::ftDateTime:
    case T::ftTimeStamp:
    case T::ftTimeStampOffset:
      if (level7) {
        set(dbf::kTypeTimestamp, 8);
      } else {
        set(dbf::kTypeChar, dbf::kDateTimeTextWidth);
      }
      break;
    case T::ftMemo:
    case T::ftFmtMemo:
    case T::ftWideMemo: set(dbf::kTypeMemo, dbf::kMemoFieldLength); break;
    case T::ftBytes:
    case T::ftVarBytes:
    case T::ftBlob:
    case T::ftGraphic:
      if (level == 3) {
        DatabaseError(QStringLiteral("Field '%1': a level 3 table cannot hold binary values (%2)")
                          .arg(def.Name, FieldTypeName(def.DataType)));
      }
      set(dbf::kTypeMemo, dbf::kMemoFieldLength);
      break;
    // Named one by one rather than under a default, so a compiler that checks switches can point
    // out a new field type that has no case.
    case T::ftUnknown:
    case T::ftADT:
    case T::ftArray:
    case T::ftReference:
    case T::ftDataSet:
      DatabaseError(QStringLiteral("Field '%1': a dBase table has no form for the type %2")
                        .arg(def.Name, FieldTypeName(def.DataType)));
  }
  return f;
}

}  // namespace

QString DecodeTableText(std::string_view bytes, uint32_t code_page) {
  const std::u16string text = nls::AnsiToUtf16(bytes, code_page);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::vector<dbf::DbfNewField> DbfFieldsOf(const TFieldDefs& defs, int level, uint32_t code_page) {
  // The limit counts bytes in the table's code page, not characters, so names are converted before
  // they are cut.
  const size_t limit = dbf::MaxNameBytes(level);
  std::vector<dbf::DbfNewField> fields;
  fields.reserve(static_cast<size_t>(defs.Count()));
  QSet<QString> taken;  // upper-cased names so far
  for (int i = 0; i < defs.Count(); ++i) {
    const TFieldDef& def = defs[i];
    dbf::DbfNewField f = StoredForm(def, level);
    // A blank name is replaced by its 1-based position: the third def becomes FIELD3.
    const QString title = def.Name.trimmed().isEmpty() ? QStringLiteral("FIELD%1").arg(i + 1) : def.Name;
    const std::string full = nls::Utf16ToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<size_t>(title.size())),
        code_page);
    std::string name = Cut(full, limit, code_page);
    // Clashes ignore case. With a limit of 10, two fields CUSTOMERNAME become CUSTOMERNA and
    // CUSTOMERN1.
    for (int n = 1; taken.contains(DecodeTableText(name, code_page).toUpper()); ++n) {
      const std::string digits = std::to_string(n);
      // Cuts from the full name each time, so a second try replaces the number instead of adding
      // to it.
      name = Cut(full, limit - digits.size(), code_page) + digits;
    }
    taken.insert(DecodeTableText(name, code_page).toUpper());
    f.name = std::move(name);
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace tabulon::db
