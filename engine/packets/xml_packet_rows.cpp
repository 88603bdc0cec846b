// XmlPacketSource: the rows of an XML packet, read element by element as
// values are asked for. Values stand in attributes of a row element or in
// child elements named by the column; nested rows in an element named by
// the nested-dataset column.
#include <cstring>
#include <new>

#include "engine/packets/packet_reader.h"
#include "engine/packets/xml_packet_source.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

constexpr int32_t kUnknownRowCount = 0x7FFFFFFF;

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

}  // namespace

uint32_t XmlPacketSource::BeginRows() {
  try {
    rows_.assign(reader_.levels_.size(), RowState{});
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = BuildFieldTables(reader_.levels_, &context_); rc != kOk) return rc;
  EnterRowData();
  return kOk;
}

// Reads the ROWDATA start and the first row element; without rows, the end
// of the document, and the packet is let go.
void XmlPacketSource::EnterRowData() {
  XmlNode node;
  uint32_t rc = parser_.Peek(&node, &scratch_);
  bool row = false;
  if (rc == kOk) {
    if (node.name == "ROWDATA" && node.kind == XmlNodeKind::kStart) {
      parser_.Consume(node);
      rc = ReadNextRow(0, &row);
    } else if (node.name == "ROWDATA" && node.kind == XmlNodeKind::kLeaf) {
      parser_.Consume(node);
    } else if (node.kind != XmlNodeKind::kEnd && node.kind != XmlNodeKind::kNone) {
      rc = kPacketMismatch;
    }
  }
  if (rc == kOk && !row) rc = FinishDocument();
  if (rc != kOk) {
    // Kept by the reader: the first value read returns it.
    static_cast<void>(reader_.FailRows(rc));
    return;
  }
  if (!row) reader_.ReleasePacket();
}

// Reads the node after a row of `level` (or the first one): another row
// element of the level, or the end tag of the element holding the rows.
uint32_t XmlPacketSource::ReadNextRow(size_t level, bool* row) {
  RowState& state = rows_[level];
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
uint32_t XmlPacketSource::FinishDocument() {
  XmlNode node;
  while (parser_.depth() > 0) {
    if (const uint32_t rc = parser_.Next(&node, nullptr); rc != kOk) return rc;
    if (node.kind != XmlNodeKind::kEnd) return kPacketMismatch;
  }
  return kOk;
}

// The row element's end tag when it has child elements, then the next row
// element or the end of the rows (after the top level's last row, the end
// of the document).
uint32_t XmlPacketSource::EndRow(size_t level, bool* another) {
  uint32_t rc = kOk;
  if (rows_[level].has_children) {
    XmlNode node;
    rc = parser_.Next(&node, nullptr);
    if (rc == kOk && node.kind != XmlNodeKind::kEnd) rc = kPacketMismatch;
  }
  if (rc == kOk) rc = ReadNextRow(level, another);
  if (rc == kOk && level == 0 && !*another) rc = FinishDocument();
  return rc;
}

uint32_t XmlPacketSource::PeekElement() {
  if (parser_.position() == element_at_) return kOk;
  if (const uint32_t rc = parser_.Peek(&element_, nullptr); rc != kOk) return rc;
  element_at_ = parser_.position();
  return kOk;
}

uint32_t XmlPacketSource::Locate(const FlatField& field, Found* found) {
  found->present = false;
  found->element = false;
  RowState& row = rows_[reader_.current_];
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
  if (const uint32_t rc = PeekElement(); rc != kOk) return rc;
  if (!SameName(element_.name, name) || element_.kind == XmlNodeKind::kEnd) return kOk;
  if (element_.kind != XmlNodeKind::kLeaf) return kPacketMismatch;
  found->present = true;
  found->element = true;
  found->text = element_.text;
  return kOk;
}

uint32_t XmlPacketSource::MeasureValue(uint32_t* length) {
  const PacketLevel& level = reader_.levels_[reader_.current_];
  if (level.value_index == 0) {
    *length = 1;
    return kOk;
  }
  const FlatField& field = level.fields[level.value_index - 1];
  if (field.is_nested) {
    const uint32_t rc = NestedValue(field, length, nullptr, nullptr);
    return rc == kFieldBlank ? static_cast<uint32_t>(kOk) : rc;
  }
  Found found;
  if (const uint32_t rc = Locate(field, &found); rc != kOk) return rc;
  *length = 0;
  if (!found.present) return kOk;
  XmlValue measured;
  if (const uint32_t rc = field.converter->ReadXml(found.text, nullptr, 0, &measured); rc != kOk) return rc;
  if (measured.kind == kValuePresent) *length = static_cast<uint32_t>(measured.length);
  return kOk;
}

DSResult XmlPacketSource::ReadValue(uint32_t* length, void* value, uint32_t* kind) {
  if (value != nullptr && (length == nullptr || *length == 0)) return kInvalidParameter;
  const bool advance = value != nullptr || kind != nullptr;
  PacketLevel& level = reader_.levels_[reader_.current_];
  RowState& row = rows_[reader_.current_];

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
    if (level.fields.empty()) reader_.CompleteRows(*this);
    return kOk;
  }

  const FlatField& field = level.fields[level.value_index - 1];
  if (field.is_nested) return NestedValue(field, length, value, kind);
  Found found;
  if (const uint32_t rc = Locate(field, &found); rc != kOk) return rc;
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
      parser_.Consume(element_);
    } else {
      row.cursor = found.attribute + 1;
    }
  }
  if (!advance) return result;
  ++level.value_index;
  if (level.value_index > level.fields.size()) reader_.CompleteRows(*this);
  return result;
}

// A fault in the document lets the packet go.
DSResult XmlPacketSource::PeekValueSize(uint32_t* length) {
  const uint32_t rc = MeasureValue(length);
  return rc == kPacketMismatch ? reader_.FailRows(rc) : rc;
}

DSResult XmlPacketSource::NextValue(uint32_t* length, void* value, uint32_t* kind) {
  const uint32_t rc = ReadValue(length, value, kind);
  return rc == kPacketMismatch ? reader_.FailRows(rc) : rc;
}

// A nested-dataset field: an element named by the column holding the child
// rows (their count is unknown: 2,147,483,647), or empty (no rows); no such
// element: blank.
DSResult XmlPacketSource::NestedValue(const FlatField& field, uint32_t* length, void* value, uint32_t* kind) {
  const bool advance = value != nullptr || kind != nullptr;
  RowState& row = rows_[reader_.current_];
  bool present = false;
  if (row.has_children) {
    if (const uint32_t rc = PeekElement(); rc != kOk) return rc;
    present = SameName(element_.name, field.converter->column_name()) &&
              (element_.kind == XmlNodeKind::kStart || element_.kind == XmlNodeKind::kLeaf);
  }
  const XmlNode node = present ? element_ : XmlNode{};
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
  PacketLevel& level = reader_.levels_[reader_.current_];
  ++level.value_index;
  if (count != 0) {
    parser_.Consume(node);
    const auto child = static_cast<size_t>(field.nested_level);
    bool first = false;
    uint32_t rc = ReadNextRow(child, &first);
    if (rc == kOk && !first) rc = kPacketMismatch;  // a start tag holds at least one element
    if (rc != kOk) return reader_.FailRows(rc);     // the nested element is half read
    reader_.EnterNestedRows(child, -1);
    return result;
  }
  if (present) parser_.Consume(node);
  if (level.value_index > level.fields.size()) reader_.CompleteRows(*this);
  return result;
}

}  // namespace tabulon::engine
