// DSDATAPACKET's XML packets: what each writer call emits. The document is
// written without white space straight into the packet array, after room
// for the XML declaration, which FinishPacket writes at the start. Start
// tags are left open while attributes may still come: parameters known by
// name are attributes of their FIELD or PARAMS element, row values are
// attributes of their row element; an attribute that comes after content
// was written behind the tag is inserted into the tag.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_writer.h"
#include "engine/packets/xml_escape.h"
#include "engine/packets/xml_names.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>";
constexpr std::string_view kDeclarationUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr std::string_view kDeclarationGap = "  ";

bool IsStringParam(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassAnsiString && !IsArrayValue(type_word);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// A decimal as text.
std::string_view Decimal(uint32_t value, char (&buffer)[12]) {
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string_view(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

template <class Write>
uint32_t DSDATAPACKET::EmitText(size_t bound, Write write) {
  if (const uint32_t rc = Reserve(row_pos_, bound); rc != kOk) return rc;
  row_pos_ = static_cast<size_t>(write(data_ + row_pos_) - data_);
  return kOk;
}

uint32_t DSDATAPACKET::Emit(std::string_view text) {
  return EmitText(text.size(), [&](uint8_t* out) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  });
}

// Moves the text written from `start` to the end to position `*at`, moving
// what stands there up, and moves `*at` past it.
uint32_t DSDATAPACKET::XmlInsert(size_t start, size_t* at) {
  const size_t length = row_pos_ - start;
  if (*at != start) std::rotate(data_ + *at, data_ + start, data_ + row_pos_);
  *at += length;
  return kOk;
}

void DSDATAPACKET::XmlBegin() {
  xml_on_ = xml_ != nullptr && (xml_->flags() & kXmlFormatXml) != 0;
  const std::string_view declaration = xml_on_ && xml_->utf8_text() ? kDeclarationUtf8 : kDeclaration;
  text_start_ = xml_on_ ? declaration.size() + kDeclarationGap.size() : kPacketHeaderSize;
}

uint32_t DSDATAPACKET::XmlColumnName(const PacketColumnDesc& column, std::string* name, bool* changed) {
  std::string_view type_name;
  if (const uint32_t rc = XmlTypeName(column.iType, &type_name); rc != kOk) return rc;
  const std::string_view given(column.szName, strnlen(column.szName, sizeof column.szName - 1));
  *name = MakeXmlColumnName(given, columns_given_, *xml_, changed);
  // No two columns of a level may share a name: their attributes stand in
  // the same row element.
  std::unordered_set<std::string>& used = xml_levels_[current_].names;
  if (used.count(*name) != 0) {
    *changed = true;
    const std::string base = "xF" + std::to_string(columns_given_);
    *name = base;
    for (int k = 2; used.count(*name) != 0; ++k) *name = base + "_" + std::to_string(k);
  }
  used.insert(*name);
  return kOk;
}

uint32_t DSDATAPACKET::XmlStartDocument() {
  if (xml_started_) return kOk;
  xml_started_ = true;
  xml_levels_[0].fields_open = true;
  return Emit("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
}

uint32_t DSDATAPACKET::XmlOpenFields(size_t level) {
  if (level == 0) return XmlStartDocument();
  XmlLevelState& state = xml_levels_[level];
  if (state.fields_open) return kOk;
  state.fields_open = true;
  // The nested column's FIELD holds the level's columns.
  if (const uint32_t rc = XmlCloseFieldTag(static_cast<size_t>(levels_[level].parent)); rc != kOk) return rc;
  return Emit("<FIELDS>");
}

uint32_t DSDATAPACKET::XmlCloseFieldTag(size_t level) {
  XmlLevelState& state = xml_levels_[level];
  if (!state.field_tag_open) return kOk;
  state.field_tag_open = false;
  return Emit(">");
}

uint32_t DSDATAPACKET::XmlCloseField(size_t level) {
  XmlLevelState& state = xml_levels_[level];
  if (!state.field_open) return kOk;
  state.field_open = false;
  const bool tag_open = state.field_tag_open;
  state.field_tag_open = false;
  return Emit(tag_open ? "/>" : "</FIELD>");
}

// Closes everything of a level's metadata: its last FIELD, its FIELDS and
// its PARAMS (an empty one when it has no parameters).
uint32_t DSDATAPACKET::XmlFinishLevel(size_t level) {
  XmlLevelState& state = xml_levels_[level];
  uint32_t rc = kOk;
  switch (state.params) {
    case 0:
      if ((rc = XmlOpenFields(level)) == kOk && (rc = XmlCloseField(level)) == kOk) rc = Emit("</FIELDS><PARAMS/>");
      break;
    case 1: rc = Emit("/>"); break;
    case 2: rc = Emit("</PARAMS>"); break;
    default: return kOk;
  }
  state.params = 3;
  state.fields_open = false;
  return rc;
}

uint32_t DSDATAPACKET::XmlPutColumn(const PacketColumnDesc& column, const std::string& xml_name, bool changed) {
  // A level's columns come before its dataset parameters.
  if (xml_levels_[current_].params != 0) return kNotApplicable;
  if (const uint32_t rc = XmlOpenFields(current_); rc != kOk) return rc;
  if (const uint32_t rc = XmlCloseField(current_); rc != kOk) return rc;
  std::string_view type_name;
  if (const uint32_t rc = XmlTypeName(column.iType, &type_name); rc != kOk) return rc;
  const auto* name = reinterpret_cast<const uint8_t*>(column.szName);
  const size_t name_length = strnlen(column.szName, sizeof column.szName - 1);
  const size_t bound = 160 + EscapedTextBound(name_length) + EscapedTextBound(xml_name.size());
  const uint32_t rc = EmitText(bound, [&](uint8_t* out) {
    auto put = [&out](std::string_view s) {
      std::memcpy(out, s.data(), s.size());
      out += s.size();
    };
    put("<FIELD");
    if (changed) {
      put(" fieldname=\"");
      out = WriteMetadataText(out, name, name_length, *xml_);
      put("\"");
    }
    put(" attrname=\"");
    out = WriteEscaped(out, reinterpret_cast<const uint8_t*>(xml_name.data()), xml_name.size(), nullptr);
    put("\" fieldtype=\"");
    put(type_name);
    put("\"");
    if ((column.iAttr & kAttrReadOnly) != 0) put(" readonly=\"true\"");
    if ((column.iAttr & kAttrRequired) != 0) put(" required=\"true\"");
    if ((column.iAttr & kAttrHidden) != 0) put(" hidden=\"true\"");
    if ((column.iAttr & kAttrLinkField) != 0) put(" linkfield=\"true\"");
    // Fixed-length bytes carry their width, as a parameter would.
    if (TypeClassOf(column.iType) == kClassBytes && !IsVarying(column.iType)) {
      char digits[12];
      put(" WIDTH=\"");
      put(Decimal(TypeWidth(column.iType), digits));
      put("\"");
    }
    return out;
  });
  if (rc != kOk) return rc;
  XmlLevelState& state = xml_levels_[current_];
  state.field_open = state.field_tag_open = true;
  state.field_insert = row_pos_;
  return kOk;
}

// A parameter's value text at the end of the text (the value was checked
// by XmlPutParam): strings are names' kind of text, other types their
// converter's text.
uint32_t DSDATAPACKET::XmlParamValue(uint32_t type_word, const FLDConv& converter, const uint8_t* value,
                                     int32_t length) {
  if (IsStringParam(type_word)) {
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    if (!IsVarying(type_word)) n = TypeWidth(type_word);
    if (n > 0 && value[n - 1] == 0) --n;  // a final NUL is not part of the text
    return EmitText(EscapedTextBound(n), [&](uint8_t* out) { return WriteMetadataText(out, value, n, *xml_); });
  }
  if (!IsArrayValue(type_word) && !IsVarying(type_word) && !IsBcdClass(type_word))
    length = static_cast<int32_t>(TypeWidth(type_word));
  return EmitText(converter.XmlTextBound(value, length), [&](uint8_t* out) {
    uint8_t* end = converter.WriteXml(out, value, length);
    return end != nullptr ? end : out;
  });
}

uint32_t DSDATAPACKET::XmlPutParam(uint32_t dataset_flag, const char* name, uint32_t type_word,
                                   const FLDConv& converter, const uint8_t* value, int32_t length) {
  const std::string_view param_name = name != nullptr ? std::string_view(name) : std::string_view();
  if (EqualsNoCase(param_name, "FIELDPROPS")) return kOk;
  std::string_view type_name;
  if (!IsStringParam(type_word)) {
    if (const uint32_t rc = XmlTypeName(type_word, &type_name); rc != kOk) return rc;
    if (IsArrayValue(type_word)) {
      // The value must hold the elements its count announces.
      size_t size = 0;
      if (const uint32_t rc = converter.PrepareWrite(value, length, &size); rc != kOk) return rc;
    } else if (IsVarying(type_word) && length < 0) {
      return kDelayedFetchNotXml;
    }
  }
  // A fixed value is read in its type's whole width (a BCD value only as
  // far as the caller's length).
  if (!IsVarying(type_word) && !IsArrayValue(type_word) && !IsBcdClass(type_word) &&
      length < static_cast<int32_t>(TypeWidth(type_word)))
    return kInvalidParameter;
  if (const uint32_t rc = converter.PrepareXmlWrite(value, length); rc != kOk) return rc;
  PacketLevel& level = levels_[current_];
  if (dataset_flag != 0) {
    ++level.dataset_params;
    if (current_ == 0) ++top_params_;
  }
  if (!xml_metadata()) return kOk;
  const size_t owner = dataset_flag != 0 ? current_ : last_column_level_;
  XmlLevelState& state = xml_levels_[owner];
  if (dataset_flag == 0 && !state.field_open) return kNotApplicable;
  if (dataset_flag != 0 && state.params == 0) {
    if (const uint32_t rc = XmlOpenFields(owner); rc != kOk) return rc;
    if (const uint32_t rc = XmlCloseField(owner); rc != kOk) return rc;
    if (const uint32_t rc = Emit("</FIELDS><PARAMS"); rc != kOk) return rc;
    state.params = 1;
    state.params_insert = row_pos_;
    state.fields_open = false;
  }
  if (dataset_flag != 0 && state.params == 3) return kNotApplicable;
  const auto* name_bytes = reinterpret_cast<const uint8_t*>(param_name.data());
  if (FindKnownParam(param_name, nullptr)) {
    // An attribute of the element's start tag, inserted there when
    // elements were written after the tag.
    size_t* at = dataset_flag != 0 ? &state.params_insert : &state.field_insert;
    const size_t start = row_pos_;
    const bool behind_content = *at != start;
    uint32_t rc = Emit(behind_content ? "  " : " ");
    if (rc == kOk) rc = Emit(param_name);
    if (rc == kOk) rc = Emit("=\"");
    if (rc == kOk) rc = XmlParamValue(type_word, converter, value, length);
    if (rc == kOk) rc = Emit("\"");
    if (rc != kOk) return rc;
    return XmlInsert(start, at);
  }
  uint32_t rc = kOk;
  if (dataset_flag != 0) {
    if (state.params == 1) {
      state.params = 2;
      rc = Emit(">");
    }
  } else {
    rc = XmlCloseFieldTag(owner);
  }
  if (rc == kOk) rc = Emit("<PARAM Name=\"");
  if (rc == kOk)
    rc = EmitText(EscapedTextBound(param_name.size()),
                  [&](uint8_t* out) { return WriteMetadataText(out, name_bytes, param_name.size(), *xml_); });
  if (rc == kOk) rc = Emit("\" Value=\"");
  if (rc == kOk) rc = XmlParamValue(type_word, converter, value, length);
  if (rc == kOk) rc = Emit("\"");
  if (rc == kOk && !type_name.empty()) {
    if ((rc = Emit(" Type=\"")) == kOk && (rc = Emit(type_name)) == kOk) rc = Emit("\"");
  }
  if (rc == kOk && (type_word & kTypeRoundTrip) != 0) rc = Emit(" Roundtrip=\"True\"");
  if (rc == kOk) rc = Emit("/>");
  return rc;
}

uint32_t DSDATAPACKET::XmlOpenRows() {
  if (!xml_metadata()) {
    xml_started_ = true;
    return Emit("<DATAPACKET Version=\"2.0\"><ROWDATA>");
  }
  if (const uint32_t rc = XmlStartDocument(); rc != kOk) return rc;
  if (const uint32_t rc = XmlFinishLevel(0); rc != kOk) return rc;
  return Emit("</METADATA><ROWDATA>");
}

DSResult DSDATAPACKET::XmlPutValue(uint32_t kind, uint32_t length, const void* value) {
  if (!levels_[current_].tables_built && BuildFieldTables(levels_, xml_.get()) != kOk) return kNoEntry;
  PacketLevel& level = levels_[current_];
  if (level.value_index == 0) {
    if (kind != kValuePresent || value == nullptr) return kInvalidParameter;
    if (!rows_started_) {
      if (current_ != 0) return kNoEntry;
      if (const uint32_t rc = XmlOpenRows(); rc != kOk) return rc;
      rows_started_ = true;
    }
    const uint8_t status = *static_cast<const uint8_t*>(value);
    const uint32_t rc = EmitText(level.xml_row_name.size() + 24, [&](uint8_t* out) {
      *out++ = '<';
      std::memcpy(out, level.xml_row_name.data(), level.xml_row_name.size());
      out += level.xml_row_name.size();
      if (status != 0) {
        char digits[12];
        const std::string_view text = Decimal(status, digits);
        std::memcpy(out, " RowState=\"", 11);
        std::memcpy(out + 11, text.data(), text.size());
        out += 11 + text.size();
        *out++ = '"';
      }
      return out;
    });
    if (rc != kOk) return rc;
    level.xml_row_offset = row_pos_;
    level.xml_row_content = false;
    level.value_index = 1;
  } else {
    FlatField& field = level.fields[level.value_index - 1];
    int32_t nested_count = 0;
    if (const uint32_t rc = XmlPutField(level, field, kind, length, value, &nested_count); rc != kOk) return rc;
    ++level.value_index;
    if (nested_count > 0 || nested_count == -1) {
      PacketLevel& child = levels_[static_cast<size_t>(field.nested_level)];
      child.rows_to_come = nested_count;
      child.value_index = 0;
      child.has_count_pos = nested_count == -1;
      current_ = static_cast<size_t>(field.nested_level);
      return kOk;
    }
  }
  if (level.value_index > level.fields.size()) return XmlCompleteRows();
  return kOk;
}

uint32_t DSDATAPACKET::XmlPutField(PacketLevel& level, FlatField& field, uint32_t kind, uint32_t length,
                                   const void* value, int32_t* nested_count) {
  if (kind != kValuePresent || value == nullptr) return kOk;  // blank and unchanged fields are left out
  const std::string& name = field.converter->column_name();
  if (field.is_nested) {
    std::memcpy(nested_count, value, 4);
    if (*nested_count < -1) return kDelayedFetchNotXml;
    if (*nested_count != 0 && field.nested_level < 0) return kNoEntry;
    if (!level.xml_row_content) {
      level.xml_row_content = true;
      if (const uint32_t rc = Emit(">"); rc != kOk) return rc;
    }
    return EmitText(2 * name.size() + 5, [&](uint8_t* out) {
      *out++ = '<';
      std::memcpy(out, name.data(), name.size());
      out += name.size();
      *out++ = '>';
      if (*nested_count == 0) {
        std::memcpy(out, "</", 2);
        std::memcpy(out + 2, name.data(), name.size());
        out += 2 + name.size();
        *out++ = '>';
      }
      return out;
    });
  }
  auto signed_length = static_cast<int32_t>(length);
  if (IsArrayValue(field.type_word)) {
    // The value must hold the elements its count announces.
    size_t size = 0;
    if (const uint32_t rc = field.converter->PrepareWrite(value, signed_length, &size); rc != kOk) return rc;
  } else if (IsVarying(field.type_word)) {
    if (signed_length < 0) return kDelayedFetchNotXml;
  } else if (!IsBcdClass(field.type_word)) {
    // A BCD value is read as far as the caller's length (a slot may hold
    // more digits than a packet's value); other fixed values whole.
    signed_length = static_cast<int32_t>(field.converter->byte_width());
  }
  if (const uint32_t rc = field.converter->PrepareXmlWrite(value, signed_length); rc != kOk) return rc;
  const size_t start = row_pos_;
  bool has_text = true;
  const uint32_t rc =
      EmitText(name.size() + 4 + field.converter->XmlTextBound(value, signed_length), [&](uint8_t* out) {
        uint8_t* p = out;
        *p++ = ' ';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '=';
        *p++ = '"';
        uint8_t* end = field.converter->WriteXml(p, value, signed_length);
        if (end == nullptr) {
          has_text = false;  // no text: written as blank
          return out;
        }
        *end++ = '"';
        return end;
      });
  if (rc != kOk || !has_text) return rc;
  // After a nested-rows element the attribute still goes into the row's
  // start tag.
  if (level.xml_row_content) return XmlInsert(start, &level.xml_row_offset);
  level.xml_row_offset = row_pos_;
  return kOk;
}

uint32_t DSDATAPACKET::XmlCompleteRows() {
  while (true) {
    PacketLevel& level = levels_[current_];
    if (level.value_index <= level.fields.size()) return kOk;
    level.value_index = 0;
    uint32_t rc = kOk;
    if (level.xml_row_content) {
      rc = EmitText(level.xml_row_name.size() + 3, [&](uint8_t* out) {
        std::memcpy(out, "</", 2);
        std::memcpy(out + 2, level.xml_row_name.data(), level.xml_row_name.size());
        out += 2 + level.xml_row_name.size();
        *out++ = '>';
        return out;
      });
    } else {
      rc = Emit("/>");
    }
    if (rc != kOk) return rc;
    if (current_ == 0) {
      ++header_.row_count;
      ++top_rows_;
      return kOk;
    }
    --level.rows_to_come;
    if (level.rows_to_come != 0) return kOk;
    // The nested-rows element is named by the column, the rows "ROW" and
    // that name.
    const std::string_view element = std::string_view(level.xml_row_name).substr(3);
    if ((rc = Emit("</")) != kOk || (rc = Emit(element)) != kOk || (rc = Emit(">")) != kOk) return rc;
    level.has_count_pos = false;
    current_ = static_cast<size_t>(level.parent);
  }
}

DSResult DSDATAPACKET::XmlCloseNestedRows() {
  PacketLevel& level = levels_[current_];
  if (level.value_index != 0 || !level.has_count_pos) return kNotApplicable;
  const std::string_view element = std::string_view(level.xml_row_name).substr(3);
  uint32_t rc = kOk;
  if ((rc = Emit("</")) != kOk || (rc = Emit(element)) != kOk || (rc = Emit(">")) != kOk) return rc;
  level.has_count_pos = false;
  level.rows_to_come = 0;
  current_ = static_cast<size_t>(level.parent);
  return XmlCompleteRows();
}

DSResult DSDATAPACKET::XmlFinishPacket() {
  if (!rows_started_) {
    if (const uint32_t rc = XmlOpenRows(); rc != kOk) return rc;
    rows_started_ = true;
  }
  if (const uint32_t rc = Emit("</ROWDATA></DATAPACKET>"); rc != kOk) return rc;
  // The declaration chosen when the packet was begun, which made its room.
  const std::string_view declaration =
      text_start_ == kDeclarationUtf8.size() + kDeclarationGap.size() ? kDeclarationUtf8 : kDeclaration;
  std::memcpy(data_, declaration.data(), declaration.size());
  std::memcpy(data_ + declaration.size(), kDeclarationGap.data(), kDeclarationGap.size());
  return kOk;
}

}  // namespace tabulon::engine
