// XmlPacketSource: opening an XML packet (its encoding, the elements before
// the rows, the METADATA section read whole) and handing out its columns
// and parameters entry by entry.
#include "engine/packets/xml_packet_source.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/packets/packet_reader.h"
#include "engine/packets/xml_unescape.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Opens an XML packet held by the reader and hands out its metadata one entry at a time.
// StartDocument settles the encoding and starts the parser; then OpenPacket reads the metadata
// into meta_, or OpenAtRows skips it and goes straight to the rows. NextColumnDesc and
// DatasetParamCount step through the entries with meta_pos_ and point params_ at the parameters of
// the entry just taken. PeekParamSize and NextParam read from params_, so one of those two must
// have succeeded first.
bool IsBlank(char c) { return static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 32; }

// Folds ASCII letters only, whatever the locale. The sizes are compared first because std::equal
// would otherwise read past the end of b.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

bool IsStringParam(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassAnsiString && !IsArrayValue(type_word);
}

}  // namespace

// The row status converter receives a pointer to context_, so context_ must stay declared before
// row_status_ in the class.
XmlPacketSource::XmlPacketSource(DSEXTRACT& reader)
    : reader_(reader),
      context_(kXmlFormatRead, reader.names_utf8_, reader.code_page_),
      row_status_(MakeRowStatusConverter(&context_)) {
  row_status_->set_column_name("ROWATTR");
}

// Finds the document's encoding and starts the parser at the first
// element.
uint32_t XmlPacketSource::StartDocument() {
  const PacketBytes& bytes = reader_.bytes_;
  const std::string_view document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  bool utf8 = false;
  // A byte order mark settles the encoding by itself: the declaration is then not looked at.
  if (document.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    at = 3;
  }
  while (at < document.size() && IsBlank(document[at])) ++at;
  // IsBlank does not count a NUL as blank, so a leading NUL ends the skipping and is refused here,
  // as is an empty document.
  if (at >= document.size() || document[at] != '<') return kPacketMismatch;
  if (!utf8 && document.substr(at, 5) == "<?xml") {
    // encoding="UTF-8" in the declaration, and a document that is UTF-8.
    const size_t close = document.find("?>", at);
    // Without a closing "?>" the declaration is taken as empty, and the document is not treated as
    // UTF-8.
    const std::string_view declaration = document.substr(at, close == std::string_view::npos ? 0 : close - at);
    const size_t key = declaration.find("encoding");
    if (key != std::string_view::npos) {
      size_t i = key + 8;
      while (i < declaration.size() && IsBlank(declaration[i])) ++i;
      if (i < declaration.size() && declaration[i] == '=') {
        ++i;
        while (i < declaration.size() && IsBlank(declaration[i])) ++i;
        if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
          // The value must end with the same quote character that opened it.
          const size_t end = declaration.find(declaration[i], i + 1);
          // The declaration alone is not enough: the whole document must also be well-formed
          // UTF-8, or it is read as not being UTF-8.
          if (end != std::string_view::npos && EqualsNoCase(declaration.substr(i + 1, end - i - 1), "UTF-8"))
            utf8 = IsWellFormedUtf8(bytes.data(), bytes.size());
        }
      }
    }
  }
  context_.set_document_utf8(utf8);
  parser_.Start(document, at);
  // Forgets the node cached by PeekElement; a position in the new document could equal the one
  // remembered from the old.
  element_at_ = SIZE_MAX;
  return kOk;
}

uint32_t XmlPacketSource::OpenPacket() {
  uint32_t rc = StartDocument();
  XmlNode node;
  if (rc == kOk) rc = parser_.Peek(&node, nullptr);
  // The DATAPACKET wrapper is optional, but when present it must have content.
  if (rc == kOk && node.name == "DATAPACKET") {
    if (node.kind != XmlNodeKind::kStart) rc = kPacketMismatch;
    parser_.Consume(node);
    if (rc == kOk) rc = parser_.Peek(&node, nullptr);
  }
  if (rc == kOk) {
    if (node.name == "METADATA" && node.kind == XmlNodeKind::kStart) {
      parser_.Consume(node);
      rc = ReadXmlMetadata(parser_, context_, &meta_);
    } else if (node.name == "ROWDATA" && node.kind != XmlNodeKind::kEnd) {
      // ROWDATA has only been peeked at, so EnterRowData will still find it.
      has_metadata_ = false;  // rows only; the parser stands before ROWDATA
    } else {
      rc = kPacketMismatch;
    }
  }
  if (rc != kOk) return rc;
  reader_.StartLevels(meta_.column_count, -1);
  return kOk;
}

uint32_t XmlPacketSource::OpenAtRows() {
  std::vector<PacketLevel>& levels = reader_.levels_;
  try {
    uint32_t rc = StartDocument();
    XmlNode node;
    // The rows are looked for after any metadata.
    while (rc == kOk) {
      rc = parser_.Peek(&node, nullptr);
      // An empty ROWDATA element also ends the search and is accepted below as a packet without
      // rows.
      if (rc != kOk || node.name == "ROWDATA" || node.kind != XmlNodeKind::kStart) break;
      parser_.Consume(node);
      // The start tag is already consumed, so this passes over the rest of the section without
      // filling meta_.
      if (node.name == "METADATA") rc = parser_.SkipElement();
      else if (node.name != "DATAPACKET") rc = kPacketMismatch;
    }
    if (rc == kOk && (node.name != "ROWDATA" || node.kind == XmlNodeKind::kEnd)) rc = kPacketMismatch;
    if (rc != kOk) {
      reader_.ReleasePacket();
      // Parser faults and a missing ROWDATA get the same answer here; the original code is not
      // passed on.
      return kNotApplicable;
    }
    // Level 0 must exist even without columns, because levels[0] is used below.
    if (levels.empty()) levels.emplace_back();
  } catch (const std::bad_alloc&) {
    reader_.ReleasePacket();
    return kOutOfMemory;
  }
  reader_.RewindRows(-1);
  // Metadata of an earlier packet that was not read to its end is gone
  // with that packet.
  meta_ = XmlMetadata{};
  // params_ may point into the entries of the meta_ just replaced, so it must not outlive them.
  params_ = nullptr;
  reader_.param_count_ = 0;
  reader_.next_param_ = 1;
  // Tables built for an earlier packet are used again as they are.
  if (!levels[0].tables_built) {
    if (const uint32_t rc = BuildFieldTables(levels, &context_); rc != kOk) {
      reader_.ReleasePacket();
      return rc;
    }
    reader_.metadata_done_ = true;
  }
  try {
    rows_.assign(levels.size(), RowState{});
  } catch (const std::bad_alloc&) {
    reader_.ReleasePacket();
    return kOutOfMemory;
  }
  // A fault in the first row does not show in the result: EnterRowData leaves it with the reader
  // for the next read.
  EnterRowData();
  return kOk;
}

DSResult XmlPacketSource::NextColumnDesc(PacketColumnDesc* column) {
  if (meta_pos_ >= meta_.entries.size() || !meta_.entries[meta_pos_].is_column) return kPacketMismatch;
  const XmlMetaEntry& entry = meta_.entries[meta_pos_];
  const uint32_t rc = reader_.AddColumn(LevelColumn{entry.desc, entry.subtype, entry.xml_name},
                                        static_cast<uint32_t>(entry.params.size()));
  // meta_pos_ moves only after the reader has accepted the column, so a failure leaves it on the
  // same entry.
  if (rc != kOk) return rc;
  ++meta_pos_;
  params_ = &entry.params;
  *column = entry.desc;
  return kOk;
}

uint32_t XmlPacketSource::DatasetParamCount(uint32_t* count) {
  // Columns and parameter groups must be asked for in document order; the wrong kind of request is
  // a mismatch and moves nothing.
  if (meta_pos_ >= meta_.entries.size() || meta_.entries[meta_pos_].is_column) return kPacketMismatch;
  const XmlMetaEntry& entry = meta_.entries[meta_pos_++];
  params_ = &entry.params;
  *count = static_cast<uint32_t>(entry.params.size());
  return kOk;
}

// With a null out this only measures. *length is also set when the buffer is too small, so the
// caller learns the size needed: a text of 3 bytes gives 4, counting the NUL.
uint32_t XmlPacketSource::ReadParam(const XmlParam& param, uint8_t* out, uint32_t capacity, int32_t* length) {
  if (IsStringParam(param.type_word)) {
    // Strings are the names' kind of text; a NUL follows.
    const std::string text = DecodeMetadataText(param.value, context_);
    *length = static_cast<int32_t>(text.size() + 1);
    if (out == nullptr) return kOk;
    if (capacity < text.size() + 1) return kInvalidParameter;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return kOk;
  }
  std::unique_ptr<FLDConv> converter;
  // The round-trip flag is removed only for choosing the converter; NextParam still reports the
  // type word with it.
  if (const uint32_t rc = MakePacketConverter(param.type_word & ~kTypeRoundTrip, &context_, &converter); rc != kOk)
    return rc;
  XmlValue value;
  const uint32_t rc = converter->ReadXml(param.value, out, capacity, &value);
  *length = value.length;
  return rc;
}

DSResult XmlPacketSource::NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) {
  // next_param_ counts from 1. It is not advanced or checked against the number of parameters
  // here.
  const XmlParam& param = (*params_)[reader_.next_param_ - 1];
  int32_t needed = 0;
  if (const uint32_t rc = ReadParam(param, nullptr, 0, &needed); rc != kOk) return rc;
  // Checked before anything is written, so on a short buffer only *length changes. It applies even
  // when value is null.
  if (length != nullptr && *length < static_cast<uint32_t>(needed)) {
    *length = static_cast<uint32_t>(needed);
    return kInvalidParameter;
  }
  if (name != nullptr) {
    std::memcpy(name, param.name.data(), param.name.size());
    // No size is passed for name, so the caller's buffer must hold the whole name and its NUL.
    name[param.name.size()] = '\0';
  }
  if (type_word != nullptr) *type_word = param.type_word;
  if (value != nullptr) {
    // Without a length the buffer is taken to be as large as the value needs.
    const uint32_t capacity = length != nullptr ? *length : static_cast<uint32_t>(needed);
    if (const uint32_t rc = ReadParam(param, static_cast<uint8_t*>(value), capacity, &needed); rc != kOk) return rc;
  }
  if (length != nullptr) *length = static_cast<uint32_t>(needed);
  return kOk;
}

DSResult XmlPacketSource::PeekParamSize(uint32_t* length) {
  int32_t needed = 0;
  if (const uint32_t rc = ReadParam((*params_)[reader_.next_param_ - 1], nullptr, 0, &needed); rc != kOk) return rc;
  *length = static_cast<uint32_t>(needed);
  return kOk;
}

}  // namespace tabulon::engine
