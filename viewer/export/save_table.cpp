// The delimited text writer: one walk over the dataset, a header line and a
// line per record, whose pieces go to a sink (ANSI bytes gathered into
// large writes to a device, or Unicode text), plus the field helpers of the
// layout saver and the dataset copy.
#include "viewer/export/save_table.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/bcd_fields.h"
#include "platform/db/blob_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_set.h"
#include "platform/db/date_time_fields.h"
#include "platform/db/field_type_map.h"
#include "platform/db/float_fields.h"
#include "platform/db/integer_fields.h"
#include "platform/db/string_fields.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/rtl/string_list.h"
#include "services/core/user_texts.h"
#include "viewer/export/data_set_walk.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {
namespace {

using db::TFieldType;

constexpr int kTextCopying = 64510;  // "Идет копирование"

const QString kCrLf = QStringLiteral("\r\n");

// Where the writer's text goes: pieces of a line, then its end (CR LF).
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  virtual void Append(QStringView piece) = 0;
  virtual void EndLine() = 0;
  virtual void Finish() {}
};

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Lines as bytes of the system ANSI code page, gathered into chunks so the
// device sees few large writes; memory stays that of one chunk. A code
// page of one byte per character goes through its table piece by piece
// (a piece with surrogates through the converter); with another code page
// each line is gathered and converted whole.
class TAnsiDeviceSink final : public TLineSink {
 public:
  explicit TAnsiDeviceSink(QIODevice& device)
      : device_(device),
        code_page_(nls::SystemAnsiCodePage()),
        table_(nls::SingleByteEncodeTable(code_page_)),
        buffer_(kChunkBytes * 2) {}
  void Append(QStringView piece) override {
    if (table_ == nullptr) {
      line_ += piece;
      return;
    }
    const auto* units = reinterpret_cast<const char16_t*>(piece.utf16());
    const size_t count = static_cast<size_t>(piece.size());
    if (!Translate(units, count)) {
      nls::Utf16ToAnsi(std::u16string_view(units, count), code_page_, &converted_);
      Put(converted_);
    }
  }
  void EndLine() override {
    if (table_ == nullptr) {
      line_ += kCrLf;
      const auto* units = reinterpret_cast<const char16_t*>(line_.utf16());
      nls::Utf16ToAnsi(std::u16string_view(units, static_cast<size_t>(line_.size())), code_page_, &converted_);
      Put(converted_);
      line_.resize(0);
    } else {
      Put("\r\n");
    }
    if (used_ >= kChunkBytes) Flush();
  }
  void Finish() override { Flush(); }

 private:
  static constexpr size_t kChunkBytes = 256 * 1024;
  // Room for `count` more bytes at the end of the buffer (flushed first,
  // or grown for a piece larger than the buffer).
  char* Room(size_t count) {
    if (used_ + count > buffer_.size()) {
      Flush();
      if (count > buffer_.size()) buffer_.resize(count);
    }
    return buffer_.data() + used_;
  }
  void Put(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Appends the units through the table; false (nothing appended) for
  // text with surrogates, which the converter takes whole.
  bool Translate(const char16_t* units, size_t count) {
    char* const start = Room(count);
    char* out = start;
    for (size_t i = 0; i < count; ++i) {
      if (IsSurrogate(units[i])) return false;
      const uint16_t byte = (*table_)[units[i]];
      if (byte != nls::kUnitDropped) *out++ = static_cast<char>(byte);
    }
    used_ += static_cast<size_t>(out - start);
    return true;
  }
  void Flush() {
    if (used_ == 0) return;
    if (device_.write(buffer_.data(), static_cast<qint64>(used_)) != static_cast<qint64>(used_))
      throw vcl::EFileError(QStringLiteral("Cannot write the text: %1").arg(device_.errorString()));
    used_ = 0;
  }
  QIODevice& device_;
  uint32_t code_page_;
  const nls::UnitByteTable* table_;
  QString line_;
  std::string converted_;
  std::vector<char> buffer_;  // the bytes not yet written: used_ of them
  size_t used_ = 0;
};

// Lines kept as Unicode text.
class TStringSink final : public TLineSink {
 public:
  explicit TStringSink(QString& text) : text_(text) {}
  void Append(QStringView piece) override { text_ += piece; }
  void EndLine() override { text_ += kCrLf; }

 private:
  QString& text_;
};

// Appends the value flattened and quoted (as QuoteCsvValue(Flatten(v))
// would) to the sink. Most values need neither: one scan, then a plain
// append; the others are built in `scratch`, reused from value to value.
void AppendValue(TLineSink& sink, const QString& value, const QString& delimiter, QString& scratch) {
  const QChar first = delimiter.isEmpty() ? QChar() : delimiter.front();
  bool plain = true;
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'\r' || u == u'\n' || u == u'\t' || c == first) {
      plain = false;
      break;
    }
  }
  if (plain) {
    sink.Append(value);
    return;
  }
  scratch.resize(0);
  scratch += u'"';
  bool quote = false;
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    if (u == u'\r' || u == u'\n' || u == u'\t') {
      scratch += u' ';
    } else if (u == u'"') {
      scratch += u"\"\"";
      quote = true;
    } else {
      scratch += c;
    }
  }
  // The delimiter is looked for in the flattened text, as QuoteCsvValue
  // would see it.
  const QStringView body = QStringView(scratch).mid(1);
  if (!quote && !(delimiter.isEmpty() ? false : body.contains(delimiter))) {
    sink.Append(body);
    return;
  }
  scratch += u'"';
  sink.Append(scratch);
}

bool IsStringType(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftFixedChar || type == TFieldType::ftGuid ||
         type == TFieldType::ftWideString;
}

// One output column, resolved once before the walk.
struct TOutColumn {
  const db::TField* field = nullptr;
  QString constant;  // the whole value when no field is named
};

// The writer over any sink.
void WriteText(TLineSink& sink, db::TDataSet& dataset, const vcl::TStringList* columns,
               const TTextWriteOptions& options, TWriteProgress* given) {
  const QString delimiter = options.delimiter.isEmpty() ? QStringLiteral("\t") : options.delimiter;
  std::unique_ptr<TWriteProgress> own;
  TWriteProgress* progress = nullptr;
  if (options.with_progress) {
    progress = given;
    if (progress == nullptr) {
      own = NewDefaultWriteProgress(services::LoadUserText(kTextCopying));
      progress = own.get();
    }
  }
  const TDataSetWalkGuard guard(dataset);

  std::vector<TOutColumn> out;
  QString header;
  auto add_title = [&](const QString& title) {
    if (!out.empty()) header += delimiter;
    header += QuoteCsvValue(Flatten(title), delimiter);
  };
  if (columns != nullptr) {
    for (int i = 0; i < columns->Count(); ++i) {
      const QString& entry = columns->Strings(i);
      add_title(GetFieldSpecPart(entry, false));
      TOutColumn column;
      const QString name = GetFieldSpecPart(entry, true);
      if (!name.isEmpty()) {
        column.field = dataset.FindField(name);
        if (column.field == nullptr) column.constant = QuoteCsvValue(Flatten(name), delimiter);
      }
      out.push_back(column);
    }
  } else {
    for (int i = 0; i < dataset.Fields().Count(); ++i) {
      const db::TField* field = dataset.Fields()[i];
      add_title(field->FieldName());
      out.push_back(TOutColumn{field, QString()});
    }
  }
  if (header.startsWith(QLatin1String("ID"))) header[0] = QLatin1Char('i');
  sink.Append(header);
  sink.EndLine();

  if (progress != nullptr) progress->ShowProgress();
  TRecordProgress counter(dataset.RecordCount(), progress);
  QString scratch;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    counter.Step();
    for (size_t c = 0; c < out.size(); ++c) {
      if (c > 0) sink.Append(delimiter);
      const TOutColumn& column = out[c];
      if (column.field == nullptr) {
        sink.Append(column.constant);
        continue;
      }
      const db::TField& field = *column.field;
      if (field.IsNull()) continue;
      if (options.skip_empty && IsFieldEmpty(&field)) continue;
      const QString value = field.AsString();
      if (value.isEmpty() && IsStringType(field.DataType())) {
        sink.Append(u"\"\"");
        continue;
      }
      AppendValue(sink, value, delimiter, scratch);
    }
    sink.EndLine();
  }
  sink.Finish();
}

}  // namespace

QString GetFieldSpecPart(const QString& entry, bool want_field_name) {
  const qsizetype at = entry.lastIndexOf(QLatin1Char('='));
  if (at < 0) return entry;
  const QString before = entry.left(at).trimmed();
  if (want_field_name) return before;
  const QString after = entry.mid(at + 1).trimmed();
  return after.isEmpty() ? before : after;
}

QString QuoteCsvValue(const QString& value, const QString& delimiter) {
  const bool has_quote = value.contains(QLatin1Char('"'));
  const bool has_delimiter = !delimiter.isEmpty() && value.contains(delimiter);
  if (!has_quote && !has_delimiter) return value;
  QString quoted = value;
  if (has_quote) quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool IsFieldEmpty(const db::TField* field) {
  if (field == nullptr) return false;
  using T = TFieldType;
  const T type = field->DataType();
  if (db::IsIntegerFieldType(type)) return field->AsLargeInt() == 0;
  if (db::IsFloatFieldType(type)) return field->AsFloat() == 0.0;
  switch (type) {
    case T::ftBoolean: return !field->AsBoolean();
    case T::ftBCD:
    case T::ftFMTBcd: return field->AsFloat() == 0.0;
    case T::ftDate:
    case T::ftTime:
    case T::ftDateTime:
    case T::ftTimeStamp:
    case T::ftTimeStampOffset: return field->AsDateTime() == 0.0;
    case T::ftString:
    case T::ftFixedChar:
    case T::ftGuid:
    case T::ftWideString: return field->AsString().isEmpty();
    default: return false;
  }
}

void WriteDataSetAsText(QIODevice& stream, db::TDataSet& dataset, const vcl::TStringList* columns,
                        const TTextWriteOptions& options, TWriteProgress* progress) {
  TAnsiDeviceSink sink(stream);
  WriteText(sink, dataset, columns, options, progress);
}

void SaveDataSetToTextFile(const QString& file_name, db::TDataSet& dataset, const vcl::TStringList* columns,
                           const TTextWriteOptions& options, TWriteProgress* progress) {
  TTextWriteOptions used = options;
  if (used.delimiter.isEmpty())
    used.delimiter = QFileInfo(file_name).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral(";")
                         : QStringLiteral("\t");
  // The text goes to a new file beside the target, which replaces the
  // target (its owner and permissions kept) only when everything was
  // written; on an error it is removed.
  const QString written = vcl::CreateFileBeside(file_name);
  try {
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw vcl::EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(file_name, file.errorString()));
    WriteDataSetAsText(file, dataset, columns, used, progress);
    file.close();
    if (file.error() != QFileDevice::NoError)
      throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(file_name, file.errorString()));
    vcl::CommitReplacement(vcl::PrepareReplacement(written, file_name), file_name);
  } catch (...) {
    QFile::remove(written);
    throw;
  }
}

QString SaveDataSetToTextString(db::TDataSet& dataset, const vcl::TStringList* columns,
                                const TTextWriteOptions& options, TWriteProgress* progress) {
  QString text;
  TStringSink sink(text);
  WriteText(sink, dataset, columns, options, progress);
  return text;
}

db::TField& FindOrCreateFieldByType(db::TClientDataSet& dataset, const QString& name, db::TFieldType type,
                                    db::TFieldKind kind, int size) {
  if (db::TField* found = dataset.FindField(name)) return *found;
  std::unique_ptr<db::TField> field = db::CreateField(type);
  if (!field) field = std::make_unique<db::TBlobField>();
  field->SetFieldKind(kind);
  field->SetFieldName(name);
  field->SetSize(size);
  return dataset.AddField(std::move(field));
}

bool CopyFieldStructure(db::TClientDataSet& target, db::TDataSet& source, int tag, int flags) {
  const bool target_active = target.Active();
  const bool source_active = source.Active();
  target.Close();
  source.Open();
  for (int i = 0; i < source.Fields().Count(); ++i) {
    const db::TField& from = *source.Fields()[i];
    if (db::TField* existing = target.FindField(from.FieldName())) {
      if (existing->Size() != from.Size()) existing->SetSize(from.Size());
      continue;
    }
    const TFieldType type = from.DataType();
    int size = from.Size();
    std::unique_ptr<db::TField> field;
    if ((flags & kCopyAutoIncAsLargeint) != 0 && type == TFieldType::ftAutoInc) {
      field = std::make_unique<db::TLargeintField>();
    } else if ((flags & kCopyTimeAsString) != 0 && type == TFieldType::ftTime) {
      field = std::make_unique<db::TStringField>();
      size = 10;
    } else if ((flags & kCopyTimeAsDateTime) != 0 && type == TFieldType::ftTime) {
      field = std::make_unique<db::TDateTimeField>();
    } else if ((flags & kCopyBcdAsFloat) != 0 &&
               (type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd || type == TFieldType::ftCurrency)) {
      field = std::make_unique<db::TFloatField>();
      size = 0;
    } else if ((flags & kCopyWideStringAsString) != 0 && type == TFieldType::ftWideString) {
      field = std::make_unique<db::TStringField>();
    } else if ((flags & kCopyWideMemoAsMemo) != 0 && type == TFieldType::ftWideMemo) {
      field = std::make_unique<db::TMemoField>();
    } else {
      field = db::CreateField(type);
      if (!field) field = std::make_unique<db::TBlobField>();
    }
    auto* bcd_to = dynamic_cast<db::TBCDField*>(field.get());
    const auto* bcd_from = dynamic_cast<const db::TBCDField*>(&from);
    if (bcd_to != nullptr && bcd_from != nullptr) {
      bcd_to->SetCurrency(bcd_from->Currency());
      bcd_to->SetPrecision(bcd_from->Precision());
    }
    field->SetFieldName(from.FieldName());
    field->SetSize(size);
    field->SetTag(tag);
    target.AddField(std::move(field));
  }
  source.SetActive(source_active);
  target.SetActive(target_active);
  return true;
}

QString Flatten(QString text) {
  for (QChar& c : text)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  return text;
}

}  // namespace tabulon::viewer
