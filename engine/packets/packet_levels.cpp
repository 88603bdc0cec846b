// Flattening a level's column list: spans are computed from the last column
// to the first, so no step recurses deeper than the checked nesting depth.
#include "engine/packets/packet_levels.h"

#include <algorithm>
#include <new>

#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

struct ColumnShape {
  size_t span = 1;      // column-list entries the column takes, children included
  uint64_t fields = 1;  // flattened fields it stands for
  int depth = 1;        // ADT/array nesting depth
};

uint32_t ComputeShapes(const std::vector<LevelColumn>& columns, std::vector<ColumnShape>* shapes) {
  const size_t count = columns.size();
  shapes->assign(count, ColumnShape{});
  for (size_t i = count; i-- > 0;) {
    const uint32_t type_word = columns[i].desc.iType;
    const uint32_t width = TypeWidth(type_word);
    ColumnShape& shape = (*shapes)[i];
    switch (TypeClassOf(type_word)) {
      case kClassAdt: {
        size_t next = i + 1;
        for (uint32_t child = 0; child < width; ++child) {
          if (next >= count) return kPacketMismatch;
          const ColumnShape& c = (*shapes)[next];
          shape.fields += c.fields;
          shape.depth = std::max(shape.depth, c.depth + 1);
          next += c.span;
          if (shape.fields > kMaxFlatFields) return kPacketMismatch;
        }
        shape.span = next - i;
        break;
      }
      case kClassArray: {
        if (i + 1 >= count) return kPacketMismatch;
        const ColumnShape& element = (*shapes)[i + 1];
        shape.span = 1 + element.span;
        shape.fields = 1 + static_cast<uint64_t>(width) * element.fields;
        shape.depth = element.depth + 1;
        if (shape.fields > kMaxFlatFields) return kPacketMismatch;
        break;
      }
      default: break;
    }
    if (shape.depth > kMaxCompositeDepth) return kPacketMismatch;
  }
  return kOk;
}

// Appends the flattened fields of column `index` (and its children).
// Recursion is bounded by the checked nesting depth.
void Emit(const std::vector<LevelColumn>& columns, const std::vector<ColumnShape>& shapes, size_t index,
          std::vector<FlatField>* out) {
  FlatField field;
  field.source_column = static_cast<uint32_t>(index + 1);
  field.type_word = columns[index].desc.iType;
  field.is_nested = TypeClassOf(field.type_word) == kClassNestedDataset;
  out->push_back(std::move(field));
  const uint32_t type_word = columns[index].desc.iType;
  const uint32_t width = TypeWidth(type_word);
  switch (TypeClassOf(type_word)) {
    case kClassAdt: {
      size_t next = index + 1;
      for (uint32_t child = 0; child < width; ++child) {
        Emit(columns, shapes, next, out);
        next += shapes[next].span;
      }
      break;
    }
    case kClassArray:
      for (uint32_t element = 0; element < width; ++element) Emit(columns, shapes, index + 1, out);
      break;
    default: break;
  }
}

// ADT, array, nested-dataset and reference columns: the fields from the
// first of them on may stand in child elements of XML rows. (The writer
// puts the fields after a nested-dataset column into the row's start tag,
// where the reader looks first.)
bool EndsXmlAttributes(uint32_t type_word) {
  const uint32_t cls = TypeClassOf(type_word);
  return cls == kClassAdt || cls == kClassArray || cls == kClassNestedDataset || cls == kClassReference;
}

// The type word a row value's converter is made for: in XML, bytes whose
// SUBTYPE says they are text are converted as strings.
[[nodiscard]] uint32_t ConverterTypeWord(uint32_t type_word, const LevelColumn& column, XmlContext* xml) {
  if (xml == nullptr || TypeClassOf(type_word) != kClassBytes) return type_word;
  uint32_t cls = 0;
  if (column.subtype == "Text") cls = kClassAnsiString;
  else if (column.subtype == "WideText") cls = kClassUtf16String;
  else return type_word;
  return (type_word & ~kTypeClassMask) | (cls << kTypeClassShift);
}

uint32_t BuildLevel(std::vector<PacketLevel>& levels, size_t level_index, XmlContext* xml, uint64_t* packet_total) {
  PacketLevel& level = levels[level_index];
  std::vector<ColumnShape> shapes;
  if (const uint32_t rc = ComputeShapes(level.columns, &shapes); rc != kOk) return rc;
  uint64_t total = 0;
  for (size_t i = 0; i < level.columns.size(); i += shapes[i].span) total += shapes[i].fields;
  *packet_total += total;
  if (total > kMaxFlatFields || *packet_total > kMaxPacketFlatFields) return kPacketMismatch;
  std::vector<FlatField> fields;
  fields.reserve(static_cast<size_t>(total));
  for (size_t i = 0; i < level.columns.size(); i += shapes[i].span) Emit(level.columns, shapes, i, &fields);

  // Attribute form holds for the fields before the first composite column.
  bool before_composite = true;
  for (size_t j = 0; j < fields.size(); ++j) {
    FlatField& field = fields[j];
    const LevelColumn& column = level.columns[field.source_column - 1];
    if (EndsXmlAttributes(field.type_word)) before_composite = false;
    field.xml_attribute = before_composite && (column.desc.iAttr & kAttrXmlAttribute) != 0;
    field.status_offset = xml != nullptr ? 1 : static_cast<uint32_t>(1 + j / 4);
    field.blank_mask = static_cast<uint8_t>(1u << (2 * (j % 4)));
    field.unchanged_mask = static_cast<uint8_t>(1u << (2 * (j % 4) + 1));
    const uint32_t converter_type = ConverterTypeWord(field.type_word, column, xml);
    if (const uint32_t rc = MakePacketConverter(converter_type, xml, &field.converter); rc != kOk) return rc;
    field.converter->set_column_name(xml != nullptr && !column.xml_name.empty() ? column.xml_name
                                                                                : std::string(column.desc.szName));
    field.layout = field.is_nested ? FLDConv::Layout::kCustom : field.converter->layout();
    field.width = field.converter->byte_width();
    if (field.is_nested) {
      for (size_t l = 0; l < levels.size(); ++l) {
        if (levels[l].parent == static_cast<int32_t>(level_index) &&
            levels[l].position_in_parent == field.source_column) {
          field.nested_level = static_cast<int32_t>(l);
          break;
        }
      }
    }
  }
  level.status_bytes = static_cast<uint32_t>((fields.size() + 3) / 4);
  level.fields = std::move(fields);
  level.tables_built = true;
  return kOk;
}

}  // namespace

uint32_t BuildFieldTables(std::vector<PacketLevel>& levels, XmlContext* xml) {
  uint64_t packet_total = 0;
  try {
    for (size_t l = 0; l < levels.size(); ++l)
      if (const uint32_t rc = BuildLevel(levels, l, xml, &packet_total); rc != kOk) return rc;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

}  // namespace tabulon::engine
