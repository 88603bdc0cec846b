// Reading the METADATA section: FIELDS, FIELD, PARAMS and PARAM elements
// into the entries the reader hands out. Recursion follows nested-dataset
// columns only, each of which takes two open elements, so the parser's
// depth limit bounds it.
#include "engine/packets/xml_metadata.h"

#include <algorithm>
#include <cstring>

#include "engine/packets/xml_names.h"
#include "engine/packets/xml_unescape.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Turns the METADATA elements into one flat list of entries by recursive descent. ReadXmlMetadata
// starts ReadLevel on the outermost FIELDS element; ReadLevel calls ReadColumn for each FIELD, and
// ReadColumn calls ReadLevel again for a nested dataset. The calls share one parser position and
// one output list, so the order of appending is the order of the result: a column goes in before
// the levels below it, and a level's parameter entry after its columns. Errors are passed straight
// up, leaving in the output what was read so far.
constexpr size_t kMaxColumnName = sizeof(PacketColumnDesc::szName) - 1;
// Longer names and subtypes are cut to these sizes, counted in bytes, rather than rejected.
constexpr size_t kMaxAttributeParamName = 31;
constexpr size_t kMaxParamName = 255;
constexpr size_t kMaxSubtype = 21;
// Applies to the columns of all levels together, because column_count runs on through the
// recursion.
constexpr uint32_t kMaxColumns = 0xFFFF;

// Folds ASCII letters only, so the result does not depend on the locale. The size test comes first
// because std::equal reads as many characters of b as a has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

std::string Cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

class MetadataReader {
 public:
  MetadataReader(XmlParser& parser, const XmlContext& xml, XmlMetadata* out) : parser_(parser), xml_(xml), out_(out) {}

  // Reads a level from its FIELDS element (`fields`, just read) to its
  // PARAMS element, and appends the level's dataset-parameter entry.
  uint32_t ReadLevel(const XmlNode& fields);

 private:
  // `attributes` is also the buffer for the column's child elements, so its contents on entry are
  // lost once the first child is read.
  uint32_t ReadColumn(const XmlNode& field, std::vector<XmlAttribute>& attributes);
  uint32_t ReadParam(const std::vector<XmlAttribute>& attributes, XmlParam* param);
  // Unused attributes of a FIELD or PARAMS element become parameters.
  void AttributeParams(const std::vector<XmlAttribute>& attributes, const std::vector<bool>& used, XmlMetaEntry* entry);

  XmlParser& parser_;
  const XmlContext& xml_;
  XmlMetadata* out_;
};

uint32_t MetadataReader::ReadLevel(const XmlNode& fields) {
  if (fields.name != "FIELDS" || fields.kind == XmlNodeKind::kEnd) return kPacketMismatch;
  std::vector<XmlAttribute> attributes;
  XmlNode node;
  // Without a start tag there are no children and no end tag to wait for, so an empty FIELDS
  // element goes straight on to PARAMS.
  if (fields.kind == XmlNodeKind::kStart) {
    while (true) {
      if (const uint32_t rc = parser_.Next(&node, &attributes); rc != kOk) return rc;
      if (node.kind == XmlNodeKind::kEnd) break;  // </FIELDS>
      if (node.kind == XmlNodeKind::kNone || node.name != "FIELD") return kPacketMismatch;
      if (const uint32_t rc = ReadColumn(node, attributes); rc != kOk) return rc;
    }
  }
  XmlMetaEntry params;
  // PARAMS is optional, and the next node may be the end tag of the enclosing element, which the
  // caller has to read itself. Hence the peek, with Consume only on a match.
  if (const uint32_t rc = parser_.Peek(&node, &attributes); rc != kOk) return rc;
  if (node.name == "PARAMS" && node.kind != XmlNodeKind::kEnd) {
    parser_.Consume(node);
    // Nothing is marked as used, so each attribute of PARAMS becomes a parameter. This has to
    // happen before the loop reads PARAM elements into the same vector.
    AttributeParams(attributes, std::vector<bool>(attributes.size(), false), &params);
    if (node.kind == XmlNodeKind::kStart) {
      while (true) {
        if (const uint32_t rc = parser_.Next(&node, &attributes); rc != kOk) return rc;
        if (node.kind == XmlNodeKind::kEnd) break;  // </PARAMS>
        if (node.kind == XmlNodeKind::kNone || node.name != "PARAM") return kPacketMismatch;
        XmlParam param;
        if (const uint32_t rc = ReadParam(attributes, &param); rc != kOk) return rc;
        params.params.push_back(std::move(param));
      }
    }
  }
  // Appended even when PARAMS is absent: this entry marks where the level's columns end.
  out_->entries.push_back(std::move(params));
  return kOk;
}

uint32_t MetadataReader::ReadColumn(const XmlNode& field, std::vector<XmlAttribute>& attributes) {
  if (out_->column_count >= kMaxColumns) return kPacketMismatch;
  XmlMetaEntry column;
  column.is_column = true;
  // Set by `find` for each attribute the column takes; what is still false when AttributeParams
  // runs becomes a parameter. Any new lookup must therefore come before that call.
  std::vector<bool> used(attributes.size(), false);
  auto find = [&](std::string_view name) -> const XmlAttribute* {
    for (size_t i = 0; i < attributes.size(); ++i) {
      if (attributes[i].name == name) {
        used[i] = true;
        return &attributes[i];
      }
    }
    return nullptr;
  };
  PacketColumnDesc& desc = column.desc;
  const XmlAttribute* name = find("attrname");
  // With attrname present, tagname is never looked up, so a FIELD that has both keeps tagname as a
  // parameter.
  if (name != nullptr) {
    desc.iAttr |= kAttrXmlAttribute;
  } else {
    name = find("tagname");
  }
  if (name == nullptr) return kPacketMismatch;
  // Kept at full length and not replaced by fieldname, because rows are matched by the name in the
  // document. The name in the descriptor may be replaced and is cut.
  column.xml_name = DecodeDocumentText(name->value, xml_);
  std::string column_name = DecodeMetadataText(name->value, xml_);
  const XmlAttribute* type = find("fieldtype");
  desc.iType = type != nullptr ? XmlTypeWord(type->value) : 0;
  if (desc.iType == 0) return kInvalidFieldType;
  static constexpr struct {
    std::string_view name;
    uint16_t bit;
  } kFlags[] = {
      {"readonly", kAttrReadOnly}, {"hidden", kAttrHidden}, {"required", kAttrRequired}, {"linkfield", kAttrLinkField}};
  // The lookup marks the flag as used whatever its value, so hidden="false" sets no bit and does
  // not turn into a parameter either.
  for (const auto& flag : kFlags)
    if (const XmlAttribute* a = find(flag.name); a != nullptr && EqualsNoCase(a->value, "true")) desc.iAttr |= flag.bit;
  if (const XmlAttribute* given = find("fieldname"); given != nullptr)
    column_name = DecodeMetadataText(given->value, xml_);
  column_name = Cut(std::move(column_name), kMaxColumnName);
  // Fits because of the cut above, and the zeroed descriptor supplies the terminating NUL.
  std::memcpy(desc.szName, column_name.data(), column_name.size());
  AttributeParams(attributes, used, &column);
  // The attribute stays in the parameter list too. A SUBTYPE among the PARAM children is read
  // later and replaces this value.
  for (const XmlParam& p : column.params)
    if (p.name == "SUBTYPE") column.subtype = Cut(DecodeMetadataText(p.value, xml_), kMaxSubtype);

  const bool nested = TypeClassOf(desc.iType) == kClassNestedDataset;
  // An index, not a reference: nested levels append to the same vector and may move its elements.
  const size_t index = out_->entries.size();
  out_->entries.push_back(std::move(column));
  ++out_->column_count;
  // Taken after this column was counted, so the difference below leaves the column itself out.
  const uint32_t columns_before = out_->column_count;
  bool child_read = false;
  if (field.kind == XmlNodeKind::kStart) {
    XmlNode node;
    while (true) {
      if (const uint32_t rc = parser_.Next(&node, &attributes); rc != kOk) return rc;
      if (node.kind == XmlNodeKind::kEnd) break;  // </FIELD>
      if (node.kind == XmlNodeKind::kNone) return kPacketMismatch;
      if (node.name == "PARAM") {
        XmlParam param;
        if (const uint32_t rc = ReadParam(attributes, &param); rc != kOk) return rc;
        if (param.name == "SUBTYPE")
          out_->entries[index].subtype = Cut(DecodeMetadataText(param.value, xml_), kMaxSubtype);
        out_->entries[index].params.push_back(std::move(param));
      } else if (node.name == "FIELDS" && nested && !child_read) {
        // A second FIELDS element in the same column is then refused as a mismatch.
        child_read = true;
        if (const uint32_t rc = ReadLevel(node); rc != kOk) return rc;
      } else {
        return kPacketMismatch;
      }
    }
  }
  if (nested) {
    if (!child_read) out_->entries.emplace_back();  // a level without columns or parameters
    // The width of a nested-dataset column counts every column below it.
    const uint32_t below = out_->column_count - columns_before;
    if (below > kMaxColumns) return kPacketMismatch;
    // Replaces the width bits and keeps the rest of the type word. A column over two columns, one
    // of them nested with three of its own, gets width 5.
    out_->entries[index].desc.iType = (out_->entries[index].desc.iType & ~kTypeWidthMask) | below;
  }
  return kOk;
}

// Unlike the lookup in ReadColumn, the last of several attributes with the same name wins, and
// unknown ones are ignored.
uint32_t MetadataReader::ReadParam(const std::vector<XmlAttribute>& attributes, XmlParam* param) {
  const XmlAttribute* name = nullptr;
  const XmlAttribute* value = nullptr;
  const XmlAttribute* type = nullptr;
  bool round_trip = false;
  for (const XmlAttribute& a : attributes) {
    if (a.name == "Name") name = &a;
    else if (a.name == "Value") value = &a;
    else if (a.name == "Type") type = &a;
    else if (a.name == "Roundtrip") round_trip = true;
  }
  if (name == nullptr || value == nullptr) return kPacketMismatch;
  param->name = Cut(DecodeMetadataText(name->value, xml_), kMaxParamName);
  if (type != nullptr) {
    param->type_word = XmlTypeWord(type->value);
  } else {
    // Without a Type attribute, the type word follows the encoding of the names.
    param->type_word = xml_.names_utf8() ? 0x4A0001 : 0x490001;
  }
  // The mere presence of Roundtrip counts; its value is not looked at.
  if (round_trip) param->type_word |= kTypeRoundTrip;
  // Stays undecoded, a view of the raw text, whereas the name is decoded into a string of its own.
  param->value = value->value;
  return kOk;
}

// `used` must have one element per attribute, in the same order.
void MetadataReader::AttributeParams(const std::vector<XmlAttribute>& attributes, const std::vector<bool>& used,
                                     XmlMetaEntry* entry) {
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (used[i]) continue;
    XmlParam param;
    param.name = Cut(DecodeMetadataText(attributes[i].name, xml_), kMaxAttributeParamName);
    // Looked up by the name after it was decoded and cut, not by the raw attribute name.
    param.type_word = AttributeParamType(param.name);
    param.value = attributes[i].value;
    entry->params.push_back(std::move(param));
  }
}

}  // namespace

uint32_t ReadXmlMetadata(XmlParser& parser, const XmlContext& xml, XmlMetadata* out) {
  *out = XmlMetadata{};
  MetadataReader reader(parser, xml, out);
  XmlNode node;
  if (const uint32_t rc = parser.Next(&node, nullptr); rc != kOk) return rc;
  if (const uint32_t rc = reader.ReadLevel(node); rc != kOk) return rc;
  if (const uint32_t rc = parser.Next(&node, nullptr); rc != kOk) return rc;
  // ReadLevel peeks at the node after its level without consuming it, so the end tag is still
  // there to be read here.
  if (node.kind != XmlNodeKind::kEnd) return kPacketMismatch;  // </METADATA>
  return kOk;
}

}  // namespace tabulon::engine
