// XmlPacketSource: the packet reader's source for XML packets, with the
// parser, the METADATA section and the state of each level's rows.
//
// The METADATA section is read whole when the packet is opened and then
// handed out entry by entry with the binary form's rules; rows are read
// element by element as values are asked for (xml_packet_rows.cpp). After
// a row's last value the next row element (or the end of the rows) is read
// at once, so the reader always knows whether another row follows; a fault
// found there is returned by the next read.
//
// Ownership: made and owned by its DSEXTRACT, which it refers to for the
// bytes, the levels and the counters; it lives from the open that finds an
// XML packet to the next OpenPacket, and the converters of the reader's
// tables keep a pointer to its context for that long. Its parser's views
// point into the reader's held bytes. Thread rules: the reader's (one
// thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_levels.h"
#include "engine/packets/packet_source.h"
#include "engine/packets/xml_context.h"
#include "engine/packets/xml_metadata.h"
#include "engine/packets/xml_parser.h"

namespace tabulon::engine {

class DSEXTRACT;

class XmlPacketSource final : public PacketSource {
 public:
  // Takes the reader's names-in-UTF-8 flag and code page as they are now.
  explicit XmlPacketSource(DSEXTRACT& reader);
  XmlPacketSource(const XmlPacketSource&) = delete;
  XmlPacketSource& operator=(const XmlPacketSource&) = delete;

  // Reads the reader's held document up to its rows: the whole METADATA
  // section, or nothing before a ROWDATA of a packet of rows only; then
  // starts the reader's levels. 0, 16389 or the metadata's fault; throws
  // std::bad_alloc.
  [[nodiscard]] uint32_t OpenPacket();
  // Stands at the first row of the reader's held document, after any
  // metadata, read with the tables there are (or with tables of no columns
  // when there are none yet). 10756 when no rows element is found (also in
  // a document malformed before it); on any failure the packet is let go.
  [[nodiscard]] uint32_t OpenAtRows();

  [[nodiscard]] DSResult NextColumnDesc(PacketColumnDesc* column) override;
  [[nodiscard]] uint32_t DatasetParamCount(uint32_t* count) override;
  [[nodiscard]] DSResult PeekParamSize(uint32_t* length) override;
  [[nodiscard]] DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  [[nodiscard]] uint32_t BeginRows() override;
  [[nodiscard]] DSResult PeekValueSize(uint32_t* length) override;
  [[nodiscard]] DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  [[nodiscard]] uint32_t EndRow(size_t level, bool* another) override;
  uint32_t format() const override { return context_.flags(); }
  bool has_metadata() const override { return has_metadata_; }

 private:
  struct RowState {
    std::vector<XmlAttribute> attributes;  // of the level's current or next row element
    bool pending = false;                  // a row element was read whose status is not handed out yet
    bool has_children = false;             // that element has child elements (an end tag follows them)
    size_t cursor = 0;                     // where the next attribute lookup starts
    // Attributes by name, made for elements with many attributes, so that
    // no row costs more than a lookup per field.
    std::unordered_map<std::string_view, size_t> by_name;
    bool indexed = false;
  };
  // Where a field's value stands in a row (a child element's node is kept
  // in element_).
  struct Found {
    bool present;
    bool element;      // a child element, to be consumed
    size_t attribute;  // its attribute's index, when it is one
    std::string_view text;
  };

  // Metadata (xml_packet_source.cpp).
  [[nodiscard]] uint32_t StartDocument();
  [[nodiscard]] uint32_t ReadParam(const XmlParam& param, uint8_t* out, uint32_t capacity, int32_t* length);

  // Rows (xml_packet_rows.cpp).
  void EnterRowData();
  [[nodiscard]] uint32_t ReadNextRow(size_t level, bool* row);
  [[nodiscard]] uint32_t FinishDocument();
  // PeekValueSize and NextValue before a fault found in the document is
  // made the reader's.
  [[nodiscard]] uint32_t MeasureValue(uint32_t* length);
  [[nodiscard]] DSResult ReadValue(uint32_t* length, void* value, uint32_t* kind);
  [[nodiscard]] uint32_t Locate(const FlatField& field, Found* found);
  // The node at the parser's position, read once however often it is
  // looked at (in element_).
  [[nodiscard]] uint32_t PeekElement();
  [[nodiscard]] DSResult NestedValue(const FlatField& field, uint32_t* length, void* value, uint32_t* kind);

  DSEXTRACT& reader_;
  XmlContext context_;
  std::unique_ptr<FLDConv> row_status_;  // "ROWATTR"
  XmlParser parser_;
  XmlMetadata meta_;
  size_t meta_pos_ = 0;                            // the next metadata entry
  const std::vector<XmlParam>* params_ = nullptr;  // of the current column or level
  bool has_metadata_ = true;
  std::vector<RowState> rows_;  // by level
  std::vector<XmlAttribute> scratch_;
  XmlNode element_;
  size_t element_at_ = SIZE_MAX;  // where element_ was read
};

}  // namespace tabulon::engine
