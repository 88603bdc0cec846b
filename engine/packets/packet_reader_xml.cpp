// DSEXTRACT's XML packets. The METADATA section is read whole when the
// packet is opened and then handed out entry by entry with the binary
// form's rules; rows are read element by element as values are asked for.
// After a row's last value the next row element (or the end of the rows)
// is read at once, so the reader always knows whether another row follows;
// a fault found there is returned by the next read.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/packets/packet_reader.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "engine/packets/xml_unescape.h"

namespace tabulon::engine {
namespace {

constexpr int32_t kUnknownRowCount = 0x7FFFFFFF;

bool IsBlank(char c) { return static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 32; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Names are compared often, and most are short.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool IsRowElement(const XmlNode& node) {
  return (node.kind == XmlNodeKind::kStart || node.kind == XmlNodeKind::kLeaf) && node.name.size() >= 3 &&
         std::memcmp(node.name.data(), "ROW", 3) == 0;
}

bool IsStringParam(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassAnsiString && !IsArrayValue(type_word);
}

}  // namespace

// Makes the context, finds the document's encoding and starts the parser
// at the first element.
uint32_t DSEXTRACT::XmlStartDocument() {
  if (!xml_) xml_ = std::make_unique<XmlContext>(kXmlFormatRead, names_utf8_, code_page_);
  const std::string_view document(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  size_t at = 0;
  bool utf8 = false;
  if (document.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    at = 3;
  }
  while (at < document.size() && IsBlank(document[at])) ++at;
  if (at >= document.size() || document[at] != '<') return kPacketMismatch;
  if (!utf8 && document.substr(at, 5) == "<?xml") {
    // encoding="UTF-8" in the declaration, and a document that is UTF-8.
    const size_t close = document.find("?>", at);
    const std::string_view declaration = document.substr(at, close == std::string_view::npos ? 0 : close - at);
    const size_t key = declaration.find("encoding");
    if (key != std::string_view::npos) {
      size_t i = key + 8;
      while (i < declaration.size() && IsBlank(declaration[i])) ++i;
      if (i < declaration.size() && declaration[i] == '=') {
        ++i;
        while (i < declaration.size() && IsBlank(declaration[i])) ++i;
        if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
          const size_t end = declaration.find(declaration[i], i + 1);
          if (end != std::string_view::npos && EqualsNoCase(declaration.substr(i + 1, end - i - 1), "UTF-8"))
            utf8 = IsWellFormedUtf8(bytes_.data(), bytes_.size());
        }
      }
    }
  }
  xml_->set_document_utf8(utf8);
  parser_.Start(document, at);
  xml_element_at_ = SIZE_MAX;
  return kOk;
}

DSResult DSEXTRACT::XmlOpenPacket() {
  try {
    uint32_t rc = XmlStartDocument();
    XmlNode node;
    if (rc == kOk) rc = parser_.Peek(&node, nullptr);
    if (rc == kOk && node.name == "DATAPACKET") {
      if (node.kind != XmlNodeKind::kStart) rc = kPacketMismatch;
      parser_.Consume(node);
      if (rc == kOk) rc = parser_.Peek(&node, nullptr);
    }
    if (rc == kOk) {
      if (node.name == "METADATA" && node.kind == XmlNodeKind::kStart) {
        parser_.Consume(node);
        rc = ReadXmlMetadata(parser_, *xml_, &xml_meta_);
      } else if (node.name == "ROWDATA" && node.kind != XmlNodeKind::kEnd) {
        xml_has_metadata_ = false;  // rows only; the parser stands before ROWDATA
      } else {
        rc = kPacketMismatch;
      }
    }
    if (rc != kOk) {
      ReleasePacket();
      ResetLevels();
      return rc;
    }
    levels_.emplace_back();
    levels_[0].expected_columns = xml_meta_.column_count;
    row_status_ = MakeRowStatusConverter(xml_.get());
    row_status_->set_column_name("ROWATTR");
  } catch (const std::bad_alloc&) {
    ReleasePacket();
    ResetLevels();
    return kOutOfMemory;
  }
  row_count_ = -1;
  row_counter_ = 1;
  // As in binary packets: before the first column nothing is pending, and a
  // level without columns goes straight to its dataset parameters.
  column_pending_ = true;
  if (!xml_has_metadata_) {
    const uint32_t rc = XmlMetadataDone();
    return rc == kAtEnd ? static_cast<uint32_t>(kOk) : rc;
  }
  return kOk;
}

DSResult DSEXTRACT::XmlOpenAtRows() {
  // Rows of an XML packet cannot be read with the tables of a binary one.
  if (!xml_ && !levels_.empty() && levels_[0].tables_built) {
    ReleasePacket();
    return kNotApplicable;
  }
  try {
    uint32_t rc = XmlStartDocument();
    XmlNode node;
    // The rows are looked for after any metadata.
    while (rc == kOk) {
      rc = parser_.Peek(&node, nullptr);
      if (rc != kOk || node.name == "ROWDATA" || node.kind != XmlNodeKind::kStart) break;
      parser_.Consume(node);
      if (node.name == "METADATA") rc = parser_.SkipElement();
      else if (node.name != "DATAPACKET") rc = kPacketMismatch;
    }
    if (rc == kOk && (node.name != "ROWDATA" || node.kind == XmlNodeKind::kEnd)) rc = kPacketMismatch;
    if (rc != kOk) {
      ReleasePacket();
      return kNotApplicable;
    }
    if (levels_.empty()) levels_.emplace_back();
    if (!row_status_) {
      row_status_ = MakeRowStatusConverter(xml_.get());
      row_status_->set_column_name("ROWATTR");
    }
  } catch (const std::bad_alloc&) {
    ReleasePacket();
    return kOutOfMemory;
  }
  for (PacketLevel& level : levels_) {
    level.value_index = 0;
    level.rows_to_come = 0;
  }
  current_ = 0;
  row_count_ = -1;
  row_counter_ = 1;
  read_error_ = 0;
  // Metadata of an earlier packet that was not read to its end is gone
  // with that packet.
  xml_meta_ = XmlMetadata{};
  xml_params_ = nullptr;
  param_count_ = 0;
  next_param_ = 1;
  if (!levels_[0].tables_built) {
    if (const uint32_t rc = BuildFieldTables(levels_, xml_.get()); rc != kOk) {
      ReleasePacket();
      return rc;
    }
    metadata_done_ = true;
  }
  try {
    xml_rows_.assign(levels_.size(), XmlRowState{});
  } catch (const std::bad_alloc&) {
    ReleasePacket();
    return kOutOfMemory;
  }
  XmlEnterRows();
  return kOk;
}

DSResult DSEXTRACT::XmlNextColumnDesc(PacketColumnDesc* column) {
  if (metadata_done_ || array_ == nullptr) return kAtEnd;
  if (column == nullptr) return kInvalidParameter;
  PacketLevel& level = levels_[current_];
  if (level.columns_given >= level.expected_columns) return kAtEnd;
  if (column_pending_ && next_param_ <= param_count_) return kNotApplicable;
  if (meta_pos_ >= xml_meta_.entries.size() || !xml_meta_.entries[meta_pos_].is_column) return kPacketMismatch;
  const XmlMetaEntry& entry = xml_meta_.entries[meta_pos_];
  const uint32_t rc =
      AddColumn(LevelColumn{entry.desc, entry.subtype, entry.xml_name}, static_cast<uint32_t>(entry.params.size()));
  if (rc != kOk) return rc;
  ++meta_pos_;
  xml_params_ = &entry.params;
  *column = entry.desc;
  return kOk;
}

uint32_t DSEXTRACT::XmlBeginDatasetParams() {
  PacketLevel& level = levels_[current_];
  if (level.columns_given < level.expected_columns) return kAtEnd;
  if (meta_pos_ >= xml_meta_.entries.size() || xml_meta_.entries[meta_pos_].is_column) return kPacketMismatch;
  const XmlMetaEntry& entry = xml_meta_.entries[meta_pos_++];
  xml_params_ = &entry.params;
  param_count_ = static_cast<uint32_t>(entry.params.size());
  next_param_ = 1;
  column_pending_ = false;
  level.dataset_params = param_count_;
  return kAtEnd;
}

uint32_t DSEXTRACT::XmlReadParam(const XmlParam& param, uint8_t* out, uint32_t capacity, int32_t* length) const {
  if (IsStringParam(param.type_word)) {
    // Strings are the names' kind of text; a NUL follows.
    const std::string text = DecodeMetadataText(param.value, *xml_);
    *length = static_cast<int32_t>(text.size() + 1);
    if (out == nullptr) return kOk;
    if (capacity < text.size() + 1) return kInvalidParameter;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return kOk;
  }
  std::unique_ptr<FLDConv> converter;
  if (const uint32_t rc = MakePacketConverter(param.type_word & ~kTypeRoundTrip, xml_.get(), &converter); rc != kOk)
    return rc;
  XmlValue value;
  const uint32_t rc = converter->ReadXml(param.value, out, capacity, &value);
  *length = value.length;
  return rc;
}

DSResult DSEXTRACT::XmlNextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) {
  if (metadata_done_ || array_ == nullptr || levels_.empty()) return kAtEnd;
  if (next_param_ > param_count_) return AfterLastParam();
  const XmlParam& param = (*xml_params_)[next_param_ - 1];
  int32_t needed = 0;
  if (const uint32_t rc = XmlReadParam(param, nullptr, 0, &needed); rc != kOk) return rc;
  if (length != nullptr && *length < static_cast<uint32_t>(needed)) {
    *length = static_cast<uint32_t>(needed);
    return kInvalidParameter;
  }
  if (name != nullptr) {
    std::memcpy(name, param.name.data(), param.name.size());
    name[param.name.size()] = '\0';
  }
  if (type_word != nullptr) *type_word = param.type_word;
  if (value != nullptr) {
    const uint32_t capacity = length != nullptr ? *length : static_cast<uint32_t>(needed);
    if (const uint32_t rc = XmlReadParam(param, static_cast<uint8_t*>(value), capacity, &needed); rc != kOk) return rc;
  }
  if (length != nullptr) *length = static_cast<uint32_t>(needed);
  if (name != nullptr && value != nullptr) ++next_param_;
  return kOk;
}

DSResult DSEXTRACT::XmlPeekParamSize(uint32_t* length) {
  if (metadata_done_ || array_ == nullptr || next_param_ > param_count_) return kAtEnd;
  int32_t needed = 0;
  if (const uint32_t rc = XmlReadParam((*xml_params_)[next_param_ - 1], nullptr, 0, &needed); rc != kOk) return rc;
  *length = static_cast<uint32_t>(needed);
  return kOk;
}

uint32_t DSEXTRACT::XmlMetadataDone() {
  metadata_done_ = true;
  try {
    xml_rows_.assign(levels_.size(), XmlRowState{});
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = BuildFieldTables(levels_, xml_.get()); rc != kOk) return rc;
  XmlEnterRows();
  return kAtEnd;
}

// Reads the ROWDATA start and the first row element; without rows, the end
// of the document, and the packet is let go.
void DSEXTRACT::XmlEnterRows() {
  XmlNode node;
  uint32_t rc = parser_.Peek(&node, &xml_scratch_);
  bool row = false;
  if (rc == kOk) {
    if (node.name == "ROWDATA" && node.kind == XmlNodeKind::kStart) {
      parser_.Consume(node);
      rc = XmlReadNextRow(0, &row);
    } else if (node.name == "ROWDATA" && node.kind == XmlNodeKind::kLeaf) {
      parser_.Consume(node);
    } else if (node.kind != XmlNodeKind::kEnd && node.kind != XmlNodeKind::kNone) {
      rc = kPacketMismatch;
    }
  }
  if (rc == kOk && !row) rc = XmlFinishDocument();
  if (rc != kOk) {
    FailRows(rc);
    return;
  }
  if (!row) ReleasePacket();
}

// Reads the node after a row of `level` (or the first one): another row
// element of the level, or the end tag of the element holding the rows.
uint32_t DSEXTRACT::XmlReadNextRow(size_t level, bool* row) {
  XmlRowState& state = xml_rows_[level];
  XmlNode node;
  if (const uint32_t rc = parser_.Peek(&node, &state.attributes); rc != kOk) return rc;
  *row = IsRowElement(node);
  if (!*row && node.kind != XmlNodeKind::kEnd) return kPacketMismatch;
  parser_.Consume(node);
  state.pending = *row;
  state.has_children = node.kind == XmlNodeKind::kStart;
  state.cursor = 0;
  state.indexed = false;
  return kOk;
}

// After the rows: the elements still open must close.
uint32_t DSEXTRACT::XmlFinishDocument() {
  XmlNode node;
  while (parser_.depth() > 0) {
    if (const uint32_t rc = parser_.Next(&node, nullptr); rc != kOk) return rc;
    if (node.kind != XmlNodeKind::kEnd) return kPacketMismatch;
  }
  return kOk;
}

uint32_t DSEXTRACT::XmlPeekElement() {
  if (parser_.position() == xml_element_at_) return kOk;
  if (const uint32_t rc = parser_.Peek(&xml_element_, nullptr); rc != kOk) return rc;
  xml_element_at_ = parser_.position();
  return kOk;
}

uint32_t DSEXTRACT::XmlLocate(const FlatField& field, XmlFound* found) {
  found->present = false;
  found->element = false;
  XmlRowState& row = xml_rows_[current_];
  const std::string& name = field.converter->column_name();
  const std::vector<XmlAttribute>& attributes = row.attributes;
  constexpr size_t kScanned = 16;
  // Values mostly stand in field order: the attribute after the last one
  // found is tried first, then the rest from there on, then from the start.
  size_t at = SIZE_MAX;
  if (row.cursor < attributes.size() && SameName(attributes[row.cursor].name, name)) {
    at = row.cursor;
  } else if (attributes.size() <= kScanned) {
    for (size_t k = 0; k < attributes.size() && at == SIZE_MAX; ++k) {
      const size_t i = row.cursor + k < attributes.size() ? row.cursor + k : row.cursor + k - attributes.size();
      if (SameName(attributes[i].name, name)) at = i;
    }
  } else {
    if (!row.indexed) {
      row.by_name.clear();
      for (size_t i = 0; i < attributes.size(); ++i) row.by_name.emplace(attributes[i].name, i);
      row.indexed = true;
    }
    const auto it = row.by_name.find(name);
    if (it != row.by_name.end()) at = it->second;
  }
  if (at != SIZE_MAX) {
    found->present = true;
    found->text = attributes[at].value;
    found->attribute = at;
    return kOk;
  }
  if (field.xml_attribute || !row.has_children) return kOk;
  // Element form: a child element named by the column, holding text.
  if (const uint32_t rc = XmlPeekElement(); rc != kOk) return rc;
  if (!SameName(xml_element_.name, name) || xml_element_.kind == XmlNodeKind::kEnd) return kOk;
  if (xml_element_.kind != XmlNodeKind::kLeaf) return kPacketMismatch;
  found->present = true;
  found->element = true;
  found->text = xml_element_.text;
  return kOk;
}

DSResult DSEXTRACT::XmlPeekValueSize(uint32_t* length) {
  if (!metadata_done_) return kNotApplicable;
  if (array_ == nullptr) return kAtEnd;
  const PacketLevel& level = levels_[current_];
  if (level.value_index == 0) {
    *length = 1;
    return kOk;
  }
  const FlatField& field = level.fields[level.value_index - 1];
  if (field.is_nested) {
    const uint32_t rc = XmlNestedValue(field, length, nullptr, nullptr);
    return rc == kFieldBlank ? static_cast<uint32_t>(kOk) : rc;
  }
  XmlFound found;
  if (const uint32_t rc = XmlLocate(field, &found); rc != kOk) return rc;
  *length = 0;
  if (!found.present) return kOk;
  XmlValue measured;
  if (const uint32_t rc = field.converter->ReadXml(found.text, nullptr, 0, &measured); rc != kOk) return rc;
  if (measured.kind == kValuePresent) *length = static_cast<uint32_t>(measured.length);
  return kOk;
}

DSResult DSEXTRACT::XmlNextValue(uint32_t* length, void* value, uint32_t* kind) {
  if (!metadata_done_) return kNotApplicable;
  if (array_ == nullptr) return kAtEnd;
  if (value != nullptr && (length == nullptr || *length == 0)) return kInvalidParameter;
  const bool advance = value != nullptr || kind != nullptr;
  PacketLevel& level = levels_[current_];
  XmlRowState& row = xml_rows_[current_];

  if (level.value_index == 0) {
    if (!row.pending) return kPacketMismatch;
    uint8_t status = 0;
    size_t after_status = 0;
    for (size_t i = 0; i < row.attributes.size(); ++i) {
      if (SameName(row.attributes[i].name, "RowState")) {
        XmlValue read;
        if (row_status_->ReadXml(row.attributes[i].value, &status, 1, &read) != kOk || read.kind != kValuePresent)
          status = 0;
        after_status = i + 1;
        break;
      }
    }
    if (value != nullptr) *static_cast<uint8_t*>(value) = status;
    if (kind != nullptr) *kind = kValuePresent;
    if (length != nullptr) *length = 1;
    if (!advance) return kOk;
    row.pending = false;
    row.cursor = after_status;
    level.value_index = 1;
    if (level.fields.empty()) XmlCompleteRows();
    return kOk;
  }

  const FlatField& field = level.fields[level.value_index - 1];
  if (field.is_nested) return XmlNestedValue(field, length, value, kind);
  XmlFound found;
  if (const uint32_t rc = XmlLocate(field, &found); rc != kOk) return rc;
  DSResult result = kOk;
  if (!found.present) {
    // A value left out of the row: unchanged.
    if (kind != nullptr) *kind = kValueUnchanged;
    if (length != nullptr) *length = 0;
  } else {
    const uint32_t capacity = value != nullptr ? *length : 0;
    XmlValue read;
    const uint32_t rc = field.converter->ReadXml(found.text, static_cast<uint8_t*>(value), capacity, &read);
    if (rc == kInvalidParameter) *length = static_cast<uint32_t>(read.length);
    if (rc != kOk) return rc;
    if (read.kind == kValueBlank) {
      result = kFieldBlank;
      if (kind != nullptr) *kind = kValueBlank;
      if (length != nullptr) *length = 0;
    } else {
      if (kind != nullptr) *kind = kValuePresent;
      if (length != nullptr) *length = static_cast<uint32_t>(read.length);
    }
    if (!advance) return result;
    if (found.element) {
      parser_.Consume(xml_element_);
    } else {
      row.cursor = found.attribute + 1;
    }
  }
  if (!advance) return result;
  ++level.value_index;
  if (level.value_index > level.fields.size()) XmlCompleteRows();
  return result;
}

// A nested-dataset field: an element named by the column holding the child
// rows (their count is unknown: 2,147,483,647), or empty (no rows); no such
// element: blank.
DSResult DSEXTRACT::XmlNestedValue(const FlatField& field, uint32_t* length, void* value, uint32_t* kind) {
  const bool advance = value != nullptr || kind != nullptr;
  XmlRowState& row = xml_rows_[current_];
  bool present = false;
  if (row.has_children) {
    if (const uint32_t rc = XmlPeekElement(); rc != kOk) return rc;
    present = SameName(xml_element_.name, field.converter->column_name()) &&
              (xml_element_.kind == XmlNodeKind::kStart || xml_element_.kind == XmlNodeKind::kLeaf);
  }
  const XmlNode node = present ? xml_element_ : XmlNode{};
  const int32_t count = present && node.kind == XmlNodeKind::kStart ? kUnknownRowCount : 0;
  if (present && value != nullptr && *length < 4) {
    *length = 4;
    return kInvalidParameter;
  }
  if (length != nullptr) *length = present ? 4 : 0;
  if (kind != nullptr) *kind = present ? kValuePresent : kValueBlank;
  if (present && value != nullptr) std::memcpy(value, &count, 4);
  const DSResult result = present ? kOk : kFieldBlank;
  if (!advance) return result;
  if (count != 0 && field.nested_level < 0) return kPacketMismatch;
  PacketLevel& level = levels_[current_];
  ++level.value_index;
  if (count != 0) {
    parser_.Consume(node);
    const auto child = static_cast<size_t>(field.nested_level);
    bool first = false;
    uint32_t rc = XmlReadNextRow(child, &first);
    if (rc == kOk && !first) rc = kPacketMismatch;  // a start tag holds at least one element
    if (rc != kOk) return FailRows(rc);  // the nested element is half read
    levels_[child].value_index = 0;
    levels_[child].rows_to_come = -1;
    current_ = child;
    return result;
  }
  if (present) parser_.Consume(node);
  if (level.value_index > level.fields.size()) XmlCompleteRows();
  return result;
}

// Ends the rows that are complete: the row element's end tag when it has
// child elements, then the next row element or the end of the rows, which
// at a nested level returns to the parent's row.
void DSEXTRACT::XmlCompleteRows() {
  while (true) {
    PacketLevel& level = levels_[current_];
    if (level.value_index <= level.fields.size()) return;
    level.value_index = 0;
    XmlRowState& row = xml_rows_[current_];
    uint32_t rc = kOk;
    if (row.has_children) {
      XmlNode node;
      rc = parser_.Next(&node, nullptr);
      if (rc == kOk && node.kind != XmlNodeKind::kEnd) rc = kPacketMismatch;
    }
    bool another = false;
    if (rc == kOk) rc = XmlReadNextRow(current_, &another);
    if (rc == kOk && current_ == 0) {
      ++row_counter_;
      if (!another) rc = XmlFinishDocument();
      if (rc == kOk && !another) ReleasePacket();
    }
    if (rc != kOk) {
      FailRows(rc);
      return;
    }
    if (current_ == 0 || another) return;
    current_ = static_cast<size_t>(level.parent);
  }
}

}  // namespace tabulon::engine
