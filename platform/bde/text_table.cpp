// Delimited text tables of TTable, with their schema file.
//
// The schema ("name.sch", beside the data file, same code page) is an
// INI-like text: lines starting with ";" are comments, the first other line
// is the section "[TABLENAME]", then "KEY=value" lines:
//   FILETYPE=VARYING     (the only form: fields separated, not fixed width)
//   CODEPAGE=1251        (the code page of both files; the system's ANSI
//                         code page when the table is written)
//   DELIMITER="          (one character around string values)
//   SEPARATOR=,          (one character between values)
//   FIELD1=Name,CHAR,20,0   (name, type, width, decimals; numbered from 1)
// Types: CHAR (text up to the width), MEMO (text of any length), SHORTINT,
// LONGINT, FLOAT, MONEY, BCD (decimals = digits after the point), BOOL,
// DATE, TIME, TIMESTAMP.
//
// The data file holds one record per line (CR LF written; LF read too),
// values separated by SEPARATOR. Strings are in DELIMITER characters, a
// delimiter inside doubled; line breaks inside them belong to the value.
// Numbers use "." for decimals; BOOL is T or F; DATE "yyyy-mm-dd"; TIME
// "hh:nn:ss" and TIMESTAMP "yyyy-mm-dd hh:nn:ss", both with ".zzz"
// milliseconds when they are not 0. An empty unquoted value is blank.
#include <QFile>

#include <cmath>

#include "platform/bde/table_io.h"
#include "platform/db/field.h"
#include "platform/db/field_type_map.h"
#include "platform/db/value_text.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::bde {
namespace {

using T = db::TFieldType;

// Converts between delimited text and dataset rows by way of columns: a framework field type
// becomes a column, a column becomes a schema line, and a column turned back into a field def
// gives the type a reader creates. Reading parses the schema first, since its columns decide both
// the fields handed to the sink and how each raw value is checked. The data is then split byte by
// byte, and a record is posted only after its value count and its values pass. Writing puts out
// the schema, then the rows. Malformed input raises an error naming the file and line.
enum class Kind : uint8_t { Char, Memo, Short, Long, Float, Money, Bcd, Bool, Date, Time, Stamp };

struct KindName {
  Kind kind;
  const char* name;
};
// The single list of type names for both directions: ReadSchema looks names up here and NameOf
// writes them, so a new kind needs a row here.
constexpr KindName kKinds[] = {{Kind::Char, "CHAR"},    {Kind::Memo, "MEMO"},      {Kind::Short, "SHORTINT"},
                               {Kind::Long, "LONGINT"}, {Kind::Float, "FLOAT"},    {Kind::Money, "MONEY"},
                               {Kind::Bcd, "BCD"},      {Kind::Bool, "BOOL"},      {Kind::Date, "DATE"},
                               {Kind::Time, "TIME"},    {Kind::Stamp, "TIMESTAMP"}};
// Widest CHAR column: ColumnOf turns a wider string into MEMO, and ReadSchema refuses a CHAR line
// beyond it.
constexpr int kMaxChar = 255;
constexpr int kBcdPrecision = 32;

// Every Kind has a row in kKinds, so the last return is reached only if a kind is added without
// one.
const char* NameOf(Kind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "CHAR";
}

// Only CHAR's width is enforced on values; for the other kinds it is written to the schema and
// read back just as a non-negative number. The decimals matter for BCD values alone.
struct Column {
  QString name;
  Kind kind = Kind::Char;
  int width = 0;
  int decimals = 0;
};

// The text kind of a framework field, with its width and decimals.
Column ColumnOf(const QString& name, T type, int size) {
  Column c;
  c.name = name;
  switch (type) {
    case T::ftString:
    case T::ftFixedChar:
    case T::ftWideString:
    case T::ftGuid: {
      // A string without a size gets 20 characters, a GUID 38; a size of 300 exceeds kMaxChar and
      // gives MEMO with width 0.
      const int width = size > 0 ? size : type == T::ftGuid ? 38 : 20;
      c.kind = width > kMaxChar ? Kind::Memo : Kind::Char;
      c.width = width > kMaxChar ? 0 : width;
      break;
    }
    case T::ftMemo:
    case T::ftFmtMemo:
    case T::ftWideMemo: c.kind = Kind::Memo; break;
    case T::ftSmallint:
    case T::ftShortint:
    case T::ftByte:
      c.kind = Kind::Short;
      c.width = 6;
      break;
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
      c.kind = Kind::Long;
      c.width = 11;
      break;
    case T::ftLongWord:
    case T::ftLargeint:
      // LONGINT is read as a signed 32-bit value, so these wider types go through BCD without
      // decimals and come back as ftBCD.
      c.kind = Kind::Bcd;
      c.width = 20;
      break;
    case T::ftFloat:
    case T::ftExtended:
    case T::ftSingle:
      c.kind = Kind::Float;
      c.width = 20;
      break;
    case T::ftCurrency:
      c.kind = Kind::Money;
      c.width = 20;
      c.decimals = 2;
      break;
    case T::ftBCD:
    case T::ftFMTBcd:
      c.kind = Kind::Bcd;
      c.width = 34;
      // For BCD types the field's size is its number of decimals, held here to the range
      // ReadSchema accepts.
      c.decimals = std::clamp(size, 0, kBcdPrecision);
      break;
    case T::ftBoolean:
      c.kind = Kind::Bool;
      c.width = 1;
      break;
    case T::ftDate:
      c.kind = Kind::Date;
      c.width = 10;
      break;
    case T::ftTime:
      c.kind = Kind::Time;
      c.width = 12;
      break;
    case T::ftDateTime:
    case T::ftTimeStamp:
    case T::ftTimeStampOffset:
      c.kind = Kind::Stamp;
      c.width = 23;
      break;
    default:
      db::DatabaseError(
          QStringLiteral("Field '%1': a text table has no form for the type %2").arg(name, db::FieldTypeName(type)));
  }
  return c;
}

// The reverse of ColumnOf, though not lossless: an ftLargeint field goes out as BCD and returns as
// ftBCD with 32 digits, a wide string as ftString or ftMemo.
db::TFieldDef DefOf(const Column& c) {
  db::TFieldDef d;
  d.Name = c.name;
  switch (c.kind) {
    case Kind::Char:
      d.DataType = T::ftString;
      d.Size = c.width;
      break;
    case Kind::Memo: d.DataType = T::ftMemo; break;
    case Kind::Short: d.DataType = T::ftSmallint; break;
    case Kind::Long: d.DataType = T::ftInteger; break;
    case Kind::Float: d.DataType = T::ftFloat; break;
    case Kind::Money: d.DataType = T::ftCurrency; break;
    case Kind::Bcd:
      d.DataType = T::ftBCD;
      d.Size = c.decimals;
      d.Precision = kBcdPrecision;
      break;
    case Kind::Bool: d.DataType = T::ftBoolean; break;
    case Kind::Date: d.DataType = T::ftDate; break;
    case Kind::Time: d.DataType = T::ftTime; break;
    case Kind::Stamp: d.DataType = T::ftDateTime; break;
  }
  return d;
}

// Names the schema line can hold: no separators of its own.
QString SchemaName(QString name) {
  for (QChar& ch : name)
    if (ch == u',' || ch == u'=' || ch == u'\r' || ch == u'\n' || ch == u';' || ch == u'[' || ch == u']') ch = u'_';
  // Trimmed because ReadSchema trims names too. A name that ends up empty is replaced by
  // UniqueNames when it comes through TextDefs.
  return name.trimmed();
}

QString Two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

QString DateText(int64_t day) {
  const db::CivilDate d = db::CivilFromEngineDay(day);
  return QStringLiteral("%1-%2-%3").arg(d.year, 4, 10, QChar(u'0')).arg(Two(d.month), Two(d.day));
}

// Splits milliseconds since midnight: 3723004 gives 01:02:03.004 and 3723000 just 01:02:03, the 12
// and 8 character forms ParseTime takes.
QString TimeText(int32_t ms) {
  QString text = QStringLiteral("%1:%2:%3").arg(Two(ms / 3600000), Two(ms / 60000 % 60), Two(ms / 1000 % 60));
  if (ms % 1000 != 0) text += QStringLiteral(".%1").arg(ms % 1000, 3, 10, QChar(u'0'));
  return text;
}

// A decimal comma would be read as the separator, and SetValue refuses one, so numbers are written
// with a point.
QString Decimal(QString text) { return text.replace(u',', u'.'); }

// Strict forms of the fixed texts above.
std::optional<int> Digits(QStringView text, qsizetype from, qsizetype count) {
  if (from + count > text.size()) return std::nullopt;
  int v = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    if (!text[i].isDigit()) return std::nullopt;
    v = v * 10 + text[i].digitValue();
  }
  return v;
}

std::optional<int64_t> ParseDate(QStringView text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  const auto y = Digits(text, 0, 4);
  const auto m = Digits(text, 5, 2);
  const auto d = Digits(text, 8, 2);
  if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  const int64_t day = db::EngineDayFromCivil(*y, *m, *d);
  const db::CivilDate back = db::CivilFromEngineDay(day);
  // The range test lets 2023-02-30 through; converted to a day number and back it cannot come out
  // as the same date, so the mismatch rejects it.
  if (back.year != *y || back.month != *m || back.day != *d) return std::nullopt;
  return day;
}

std::optional<int32_t> ParseTime(QStringView text) {
  if (text.size() != 8 && text.size() != 12) return std::nullopt;
  if (text[2] != u':' || text[5] != u':') return std::nullopt;
  const auto h = Digits(text, 0, 2);
  const auto n = Digits(text, 3, 2);
  const auto s = Digits(text, 6, 2);
  if (!h || !n || !s || *h > 23 || *n > 59 || *s > 59) return std::nullopt;
  int ms = 0;
  if (text.size() == 12) {
    const auto z = Digits(text, 9, 3);
    if (text[8] != u'.' || !z) return std::nullopt;
    ms = *z;
  }
  // 08:30:15.250 gives (510 * 60 + 15) * 1000 + 250 = 30615250. The largest time, 23:59:59.999, is
  // 86399999 and fits in 32 bits.
  return ((*h * 60 + *n) * 60 + *s) * 1000 + ms;
}

// Never returns, so callers use the checked values straight after it without an else branch.
[[noreturn]] void SchemaError(const QString& file, int line, const QString& what) {
  db::DatabaseError(QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(what));
}

// The default characters hold when the schema leaves out DELIMITER or SEPARATOR; ReadSchema sets
// the code page before it decodes a line.
struct Schema {
  uint32_t code_page = 0;
  char delimiter = '"';
  char separator = ',';
  std::vector<Column> columns;
};

Schema ReadSchema(const QString& file_name) {
  QFile file(file_name);
  if (!file.exists()) {
    db::DatabaseError(
        QStringLiteral("The schema file %1 is missing: a text table needs its field list").arg(file_name));
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file %1: %2").arg(file_name, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  Schema schema;
  // Holds unless a CODEPAGE line gives a non-zero number; with several such lines the last one
  // counts.
  schema.code_page = nls::SystemAnsiCodePage();
  bool section = false;
  bool varying = false;
  // Ordered by field number, so FIELD lines may stand in any order; the line number is kept for
  // errors found after the whole file is read.
  std::map<int, std::pair<int, QString>> fields;  // number -> line, text
  const QList<QByteArray> lines = bytes.split('\n');
  // The code page line is found first: names are read in it.
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    if (line.toUpper().startsWith("CODEPAGE=")) {
      bool ok = false;
      const uint32_t cp = line.mid(9).trimmed().toUInt(&ok);
      if (ok && cp != 0) schema.code_page = cp;
    }
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    // Trimming also drops the CR left by splitting at LF.
    const QString line = DecodeTableText(lines[i], schema.code_page).trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (!section) {
      // The name in brackets is not compared with the table's, so a renamed pair of files still
      // opens.
      if (!line.startsWith(u'[') || !line.endsWith(u']'))
        SchemaError(file_name, number, QStringLiteral("no [TABLENAME] section"));
      section = true;
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) SchemaError(file_name, number, QStringLiteral("not a KEY=value line: %1").arg(line));
    const QString key = line.left(eq).trimmed().toUpper();
    const QString value = line.mid(eq + 1);
    if (key == QLatin1String("FILETYPE")) {
      if (value.trimmed().toUpper() != QLatin1String("VARYING")) {
        SchemaError(file_name, number, QStringLiteral("file type %1 is not VARYING").arg(value));
      }
      varying = true;
    } else if (key == QLatin1String("DELIMITER") || key == QLatin1String("SEPARATOR")) {
      // Kept as a single char that ReadTextTable compares with raw bytes, so a character outside
      // ASCII would not fit.
      if (value.size() != 1 || value[0].unicode() > 0x7E || value[0].unicode() < 0x20) {
        SchemaError(file_name, number, QStringLiteral("%1 must be one printable ASCII character").arg(key));
      }
      (key == QLatin1String("DELIMITER") ? schema.delimiter : schema.separator) = static_cast<char>(value[0].unicode());
    } else if (key.startsWith(QLatin1String("FIELD"))) {
      bool ok = false;
      const int n = key.mid(5).toInt(&ok);
      if (!ok || n < 1 || fields.count(n) != 0)
        SchemaError(file_name, number, QStringLiteral("bad field key %1").arg(key));
      fields[n] = {number, value};
    } else if (key != QLatin1String("CODEPAGE")) {
      SchemaError(file_name, number, QStringLiteral("unknown key %1").arg(key));
    }
  }
  if (!section) SchemaError(file_name, 1, QStringLiteral("no [TABLENAME] section"));
  if (!varying) SchemaError(file_name, 1, QStringLiteral("no FILETYPE=VARYING line"));
  if (schema.delimiter == schema.separator) SchemaError(file_name, 1, QStringLiteral("the delimiter is the separator"));
  int expected = 1;
  for (const auto& [n, entry] : fields) {
    const auto& [line, text] = entry;
    // Numbers must run 1, 2, 3 without a gap. With 1, 2 and 4, expected is already 4 after the
    // increment when the message is built, so 4 - 2 names field 2 as the one before.
    if (n != expected++)
      SchemaError(file_name, line, QStringLiteral("field %1 follows field %2").arg(n).arg(expected - 2));
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) SchemaError(file_name, line, QStringLiteral("a field needs name,type,width,decimals"));
    Column c;
    c.name = parts[0].trimmed();
    const QString type = parts[1].trimmed().toUpper();
    bool known = false;
    for (const KindName& k : kKinds) {
      if (type == QLatin1String(k.name)) {
        c.kind = k.kind;
        known = true;
      }
    }
    bool width_ok = false;
    bool decimals_ok = false;
    c.width = parts[2].trimmed().toInt(&width_ok);
    c.decimals = parts[3].trimmed().toInt(&decimals_ok);
    if (c.name.isEmpty()) SchemaError(file_name, line, QStringLiteral("a field without a name"));
    if (!known) SchemaError(file_name, line, QStringLiteral("unknown type %1 of field '%2'").arg(type, c.name));
    // CHAR needs a width of 1 to 255; other kinds may have 0, as MEMO does when ColumnOf makes it.
    if (!width_ok || !decimals_ok || c.width < 0 || c.decimals < 0 || c.decimals > kBcdPrecision ||
        (c.kind == Kind::Char && (c.width < 1 || c.width > kMaxChar))) {
      SchemaError(file_name, line, QStringLiteral("bad width or decimals of field '%1'").arg(c.name));
    }
    for (const Column& other : schema.columns)
      if (other.name.compare(c.name, Qt::CaseInsensitive) == 0)
        SchemaError(file_name, line, QStringLiteral("field '%1' twice").arg(c.name));
    schema.columns.push_back(c);
  }
  if (schema.columns.empty()) SchemaError(file_name, 1, QStringLiteral("no FIELD lines"));
  return schema;
}

// One value of a record as the file holds it.
struct RawValue {
  QByteArray bytes;
  // Tells "" from nothing at all: ReadTextTable uses it to spot empty lines, SetValue to check
  // that strings are quoted and other kinds are not.
  bool quoted = false;
};

// Fills one field of the record being appended. A blank value returns without touching the field,
// so it stays as Append left it.
void SetValue(db::TField& field, const Column& c, const RawValue& raw, const Schema& schema, const QString& file,
              int line) {
  const QString text = DecodeTableText(raw.bytes, schema.code_page);
  // Raises, so the lines after a failed check can dereference their optional.
  const auto bad = [&](const char* what) {
    db::DatabaseError(QStringLiteral("%1, line %2, field '%3': '%4' is not %5")
                          .arg(file)
                          .arg(line)
                          .arg(c.name, text, QLatin1String(what)));
  };
  if (c.kind == Kind::Char || c.kind == Kind::Memo) {
    if (!raw.quoted && !raw.bytes.isEmpty()) bad("a string in delimiters");
    // Compared after decoding, so the width counts characters of text and not bytes of the file.
    if (c.kind == Kind::Char && text.size() > c.width) bad("a string that fits the field's width");
    // An empty quoted string sets nothing, so it reads the same as a blank value.
    if (!text.isEmpty()) field.SetAsString(text);
    return;
  }
  if (raw.quoted) bad("a value without delimiters");
  if (raw.bytes.isEmpty()) return;
  switch (c.kind) {
    case Kind::Short:
    case Kind::Long: {
      const auto v = db::ParseInteger(text);
      // The bounds keep the cast below from changing the value: 40000 fails for SHORTINT but
      // passes for LONGINT.
      const int64_t low = c.kind == Kind::Short ? -32768 : INT32_MIN;
      const int64_t high = c.kind == Kind::Short ? 32767 : INT32_MAX;
      if (!v || *v < low || *v > high || text.contains(u',')) bad("an integer of the field's range");
      field.SetAsInteger(static_cast<int32_t>(*v));
      break;
    }
    case Kind::Float:
    case Kind::Money: {
      const auto v = db::ParseFloat(text);
      if (!v || !std::isfinite(*v) || text.contains(u',')) bad("a number");
      field.SetAsFloat(*v);
      break;
    }
    case Kind::Bcd: {
      // The conversion serves only as a check against the precision and decimals; the field is
      // then set from the text itself.
      if (text.contains(u',') || !db::TextToBcd(text, kBcdPrecision, c.decimals)) bad("a decimal number");
      field.SetAsString(text);
      break;
    }
    case Kind::Bool:
      if (text == QLatin1String("T")) {
        field.SetAsBoolean(true);
      } else if (text == QLatin1String("F")) {
        field.SetAsBoolean(false);
      } else {
        bad("T or F");
      }
      break;
    case Kind::Date: {
      const auto day = ParseDate(text);
      if (!day) bad("a date yyyy-mm-dd");
      field.SetAsDateTime(db::EngineDateToDateTime(static_cast<int32_t>(*day)));
      break;
    }
    case Kind::Time: {
      const auto ms = ParseTime(text);
      if (!ms) bad("a time hh:nn:ss");
      field.SetAsDateTime(db::EngineTimeToDateTime(*ms));
      break;
    }
    case Kind::Stamp: {
      // Length 19 is the form without milliseconds. The date takes characters 0 to 9, the time
      // starts at 11, and ParseTime then limits the whole to 19 or 23 characters.
      const auto day = text.size() >= 19 && text[10] == u' ' ? ParseDate(QStringView(text).left(10)) : std::nullopt;
      const auto ms = day ? ParseTime(QStringView(text).mid(11)) : std::nullopt;
      if (!day || !ms) bad("a date and time yyyy-mm-dd hh:nn:ss");
      field.SetAsDateTime(db::CombineDateTime(*day, *ms));
      break;
    }
    default: break;
  }
}

// Doubles each delimiter inside the value: a"b becomes "a""b", which ReadTextTable folds back into
// one.
void AppendQuoted(QByteArray& out, const QByteArray& bytes, char delimiter) {
  out += delimiter;
  for (const char ch : bytes) {
    out += ch;
    if (ch == delimiter) out += ch;
  }
  out += delimiter;
}

}  // namespace

// Runs each def through a column and back, so a new table has at once the field types that
// reopening its files will give.
std::vector<db::TFieldDef> TextDefs(const db::TFieldDefs& defs) {
  std::vector<QString> names;
  // Cleaned before being made unique: "a,b" and "a=b" both turn into "a_b", and the second then
  // becomes "a_b1".
  for (const db::TFieldDef& def : defs) names.push_back(SchemaName(def.Name));
  const std::vector<QString> unique = UniqueNames(names, static_cast<int>(db::kEngineFieldNameBytes));
  std::vector<db::TFieldDef> out;
  for (size_t i = 0; i < unique.size(); ++i) {
    const db::TFieldDef& def = defs[static_cast<int>(i)];
    out.push_back(DefOf(ColumnOf(unique[i], def.DataType, def.Size)));
  }
  return out;
}

void ReadTextTable(const QString& file_name, const QString& schema_name, TableSink& sink) {
  // Read before the data file is opened, so a bad schema raises before the sink gets its Begin
  // call.
  const Schema schema = ReadSchema(schema_name);
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file %1: %2").arg(file_name, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  std::vector<db::TFieldDef> defs;
  for (const Column& c : schema.columns) defs.push_back(DefOf(c));
  db::TDataSet& out = sink.Begin(defs);
  const size_t count = schema.columns.size();
  std::vector<RawValue> values;
  qsizetype at = 0;
  int line = 1;
  const qsizetype size = bytes.size();
  while (at < size) {
    // Quoted values may span lines, so errors about a value or the value count name the line the
    // record started on.
    const int record_line = line;
    values.clear();
    // One record: values up to the end of the line outside delimiters.
    for (;;) {
      RawValue v;
      // A delimiter opens a string only at the start of a value; one further on ends an unquoted
      // value and leads to the unexpected character error below.
      if (at < size && bytes[at] == schema.delimiter) {
        v.quoted = true;
        ++at;
        for (;;) {
          if (at >= size) {
            db::DatabaseError(
                QStringLiteral("%1, line %2: a string value has no closing delimiter").arg(file_name).arg(record_line));
          }
          const char ch = bytes[at++];
          if (ch == schema.delimiter) {
            // Two delimiters in a row stand for one inside the value; a single one closes it.
            if (at < size && bytes[at] == schema.delimiter) {
              v.bytes += ch;
              ++at;
              continue;
            }
            break;
          }
          if (ch == '\n') ++line;
          v.bytes += ch;
        }
      } else {
        while (at < size && bytes[at] != schema.separator && bytes[at] != '\n' && bytes[at] != '\r' &&
               bytes[at] != schema.delimiter) {
          v.bytes += bytes[at++];
        }
      }
      values.push_back(std::move(v));
      // After a separator another value must follow, so a line ending in one yields a last blank
      // value.
      if (at < size && bytes[at] == schema.separator) {
        ++at;
        continue;
      }
      // Accepts CR LF, LF alone or the end of the file, so the last record needs no line break.
      if (at < size && bytes[at] == '\r') ++at;
      if (at < size && bytes[at] == '\n') {
        ++at;
        ++line;
        break;
      }
      if (at >= size) break;
      db::DatabaseError(QStringLiteral("%1, line %2: unexpected character after value %3")
                            .arg(file_name)
                            .arg(line)
                            .arg(values.size()));
    }
    // In a one-field table an empty line is a record whose value is blank, as WriteTextTable
    // writes it, so such lines are skipped only when the schema has several fields.
    if (values.size() == 1 && values[0].bytes.isEmpty() && !values[0].quoted && count != 1) continue;  // empty line
    if (values.size() != count) {
      db::DatabaseError(QStringLiteral("%1, line %2: %3 values, the schema lists %4 fields")
                            .arg(file_name)
                            .arg(record_line)
                            .arg(values.size())
                            .arg(count));
    }
    out.Append();
    for (size_t i = 0; i < count; ++i) {
      SetValue(*out.Fields()[static_cast<int>(i)], schema.columns[i], values[i], schema, file_name, record_line);
    }
    out.Post();
  }
}

// Writes both files anew with its own delimiter, separator and code page, whatever the schema that
// was read had: a table read with ";" between values goes back with ",". Walks `rows` from the
// first record, which moves its cursor.
void WriteTextTable(const TableFiles& files, db::TDataSet& rows, const WriteOptions& options) {
  const uint32_t code_page = nls::SystemAnsiCodePage();
  const char delimiter = '"';
  const char separator = ',';
  std::vector<Column> columns;
  for (int i = 0; i < rows.Fields().Count(); ++i) {
    const db::TField& f = *rows.Fields()[i];
    columns.push_back(ColumnOf(SchemaName(f.FieldName()), f.DataType(), f.Size()));
  }
  QString schema = QStringLiteral("[%1]\r\nFILETYPE=VARYING\r\nCODEPAGE=%2\r\nDELIMITER=%3\r\nSEPARATOR=%4\r\n")
                       .arg(SchemaName(options.table_name).toUpper())
                       .arg(code_page)
                       .arg(QString(QLatin1Char(delimiter)), QString(QLatin1Char(separator)));
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    schema += QStringLiteral("FIELD%1=%2,%3,%4,%5\r\n")
                  .arg(i + 1)
                  .arg(c.name, QLatin1String(NameOf(c.kind)))
                  .arg(c.width)
                  .arg(c.decimals);
  }
  QFile schema_file(files.companion);
  // The flush hands Qt's buffer to the system here, where a failure can still raise; close returns
  // no result to check.
  if (!schema_file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      schema_file.write(db::EncodeAnsi(schema, code_page)) < 0 || !schema_file.flush()) {
    throw vcl::EFileError(QStringLiteral("Cannot write file %1: %2").arg(files.companion, schema_file.errorString()));
  }
  schema_file.close();
  QFile file(files.table);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw vcl::EFileError(QStringLiteral("Cannot write file %1: %2").arg(files.table, file.errorString()));
  }
  QByteArray out;
  out.reserve(1 << 20);
  const auto flush = [&] {
    if (file.write(out) != out.size()) {
      throw vcl::EFileError(QStringLiteral("Cannot write file %1: %2").arg(files.table, file.errorString()));
    }
    out.clear();
  };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += separator;
      const db::TField& f = *rows.Fields()[static_cast<int>(i)];
      // A null leaves nothing between the separators, while an empty string that is not null is
      // written as "".
      if (f.IsNull()) continue;
      const Column& c = columns[i];
      switch (c.kind) {
        case Kind::Char:
        case Kind::Memo: AppendQuoted(out, db::EncodeAnsi(f.AsString(), code_page), delimiter); break;
        case Kind::Short:
        case Kind::Long: out += QByteArray::number(f.AsInteger()); break;
        case Kind::Float:
        case Kind::Money: out += Decimal(db::FormatFloat(f.AsFloat())).toLatin1(); break;
        case Kind::Bcd: out += Decimal(f.AsString()).toLatin1(); break;
        case Kind::Bool: out += f.AsBoolean() ? 'T' : 'F'; break;
        case Kind::Date: out += DateText(db::SplitDateTime(f.AsDateTime()).day_number).toLatin1(); break;
        case Kind::Time: out += TimeText(db::SplitDateTime(f.AsDateTime()).ms).toLatin1(); break;
        case Kind::Stamp: {
          const db::EngineDayTime t = db::SplitDateTime(f.AsDateTime());
          out += (DateText(t.day_number) + u' ' + TimeText(t.ms)).toLatin1();
          break;
        }
      }
    }
    out += "\r\n";
    // Writes in blocks of about 1 MiB, so the text held in memory stays bounded by that plus one
    // record.
    if (out.size() >= (1 << 20)) flush();
  }
  flush();
  // Pushes out what QFile still buffers, so a full disk raises before the caller moves the file
  // into place.
  if (!file.flush())
    throw vcl::EFileError(QStringLiteral("Cannot write file %1: %2").arg(files.table, file.errorString()));
}

}  // namespace tabulon::bde
