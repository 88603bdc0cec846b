// DSEXTRACT: the packet reader behind TDATAPACKET_READ. It walks a binary
// packet, or an XML one (any packet without the binary header), and hands
// out, in the writer's order, the column descriptors, the parameters and
// the row values, checking every read against the array: a short, corrupt
// or hostile packet gives 16389, never a read outside it.
//
// Ownership: reference counted through TDATAPACKET_READ; created by the
// reader class factory or by a dataset that loads a packet. The packet
// array stays the caller's: the reader keeps it locked (so it cannot be
// destroyed) while rows remain, and releases it after the last row, at the
// next open and when the reader is destroyed. Thread rules: one thread at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "engine/objects/engine_object.h"
#include "engine/packets/packet_format.h"
#include "engine/packets/packet_levels.h"
#include "engine/packets/xml_context.h"
#include "engine/packets/xml_metadata.h"
#include "engine/packets/xml_parser.h"

namespace tabulon::engine {

class DSEXTRACT final : public EngineObject<DSEXTRACT, TDATAPACKET_READ, IID_IDSReader> {
 public:
  DSEXTRACT() = default;
  ~DSEXTRACT();

  DSResult OpenPacket(SAFEARRAY* packet) override;
  DSResult OpenAtRows(SAFEARRAY* packet) override;
  DSResult NextColumnDesc(PacketColumnDesc* column) override;
  DSResult PeekParamSize(uint32_t* length) override;
  // `name` receives up to 255 bytes and a NUL.
  DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  DSResult PeekValueSize(uint32_t* length) override;
  DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  DSResult LookupErrorText(uint32_t code, char* text) override;
  uint32_t ReadPacketFormat() override;

  // Set by the dataset from its properties 25 and 27 (not part of the
  // interface): names and texts in UTF-8, and the code page of texts (0:
  // the system's). They apply to packets opened afterwards.
  void SetNamesUtf8(bool utf8) { names_utf8_ = utf8; }
  void SetCodePage(uint32_t code_page) { code_page_ = code_page; }

  // Lets go of the packet array (after a failed read, so the caller may
  // free it); the columns and tables are kept for later packets.
  void ReleaseArray() { ReleasePacket(); }

  // True once the top level's dataset parameters have been read: only
  // then are rows readable.
  bool metadata_done() const { return metadata_done_; }
  // False for a packet that holds rows only.
  bool has_metadata() const;
  // The column descriptors read so far, level 0 first.
  const std::vector<PacketLevel>& levels() const { return levels_; }
  // The level the next value belongs to, and its field (null when a row
  // status is next or no rows are left). The pointer stays valid until the
  // next open.
  size_t current_level() const { return current_; }
  const FlatField* next_field() const;

 private:
  // Takes the array (locked) for reading; false when it holds no bytes.
  bool Hold(SAFEARRAY* packet);
  void ReleasePacket();
  void ResetLevels();
  // Reads the current level's dataset-parameter count when the level has
  // read all its columns.
  uint32_t BeginDatasetParams();
  // Called when the parameters of the current column or level are all
  // read: the dataset parameters of a level whose columns are complete
  // follow (the parent's after a nested level's), or the metadata ends.
  uint32_t AfterLastParam();
  void CompleteRows();
  // Takes a column just read (binary or XML) into the current level, with
  // `param_count` column parameters to follow; a nested-dataset column
  // opens its child level, whose columns come next. 10756 when the nesting
  // is too deep, 16389 when the children do not fit the level's count.
  uint32_t AddColumn(LevelColumn column, uint32_t param_count);

  struct ParamAt {
    size_t name_pos = 0;
    uint8_t name_length = 0;
    uint32_t type_word = 0;
    PacketValue value;
    size_t end = 0;
  };
  uint32_t LocateParam(ParamAt* param) const;
  // The next field value's length and place; plain and varying values are
  // measured inline.
  uint32_t MeasureField(const FlatField& field, PacketValue* value) const;

  // XML packets (packet_reader_xml.cpp).
  struct XmlRowState {
    std::vector<XmlAttribute> attributes;  // of the level's current or next row element
    bool pending = false;       // a row element was read whose status is not handed out yet
    bool has_children = false;  // that element has child elements (an end tag follows them)
    size_t cursor = 0;          // where the next attribute lookup starts
    // Attributes by name, made for elements with many attributes, so that
    // no row costs more than a lookup per field.
    std::unordered_map<std::string_view, size_t> by_name;
    bool indexed = false;
  };
  // Where a field's value stands in an XML row (a child element's node is
  // kept in xml_element_).
  struct XmlFound {
    bool present;
    bool element;      // a child element, to be consumed
    size_t attribute;  // its attribute's index, when it is one
    std::string_view text;
  };
  DSResult XmlOpenPacket();
  DSResult XmlOpenAtRows();
  uint32_t XmlStartDocument();
  DSResult XmlNextColumnDesc(PacketColumnDesc* column);
  DSResult XmlNextParam(char* name, uint32_t* type_word, uint32_t* length, void* value);
  DSResult XmlPeekParamSize(uint32_t* length);
  uint32_t XmlBeginDatasetParams();
  uint32_t XmlReadParam(const XmlParam& param, uint8_t* out, uint32_t capacity, int32_t* length) const;
  uint32_t XmlMetadataDone();
  void XmlEnterRows();
  uint32_t XmlReadNextRow(size_t level, bool* row);
  uint32_t XmlFinishDocument();
  DSResult XmlPeekValueSize(uint32_t* length);
  DSResult XmlNextValue(uint32_t* length, void* value, uint32_t* kind);
  uint32_t XmlLocate(const FlatField& field, XmlFound* found);
  // The node at the parser's position, read once however often it is
  // looked at (in xml_element_).
  uint32_t XmlPeekElement();
  DSResult XmlNestedValue(const FlatField& field, uint32_t* length, void* value, uint32_t* kind);
  void XmlCompleteRows();

  bool names_utf8_ = false;
  uint32_t code_page_ = 0;

  // Present while an XML packet is read; converters of its tables keep a
  // pointer to it, so it outlives the levels.
  std::unique_ptr<XmlContext> xml_;
  XmlParser parser_;
  XmlMetadata xml_meta_;
  size_t meta_pos_ = 0;  // the next metadata entry
  const std::vector<XmlParam>* xml_params_ = nullptr;
  bool xml_has_metadata_ = true;
  std::vector<XmlRowState> xml_rows_;
  std::vector<XmlAttribute> xml_scratch_;
  XmlNode xml_element_;
  size_t xml_element_at_ = SIZE_MAX;  // where xml_element_ was read
  std::unique_ptr<FLDConv> row_status_;  // "ROWATTR"
  // A fault found in the rows (XML: also while looking ahead): the packet is
  // let go at once and every later value read returns it.
  uint32_t read_error_ = 0;
  uint32_t FailRows(uint32_t rc);

  SAFEARRAY* array_ = nullptr;
  PacketBytes bytes_;
  size_t pos_ = 0;
  PacketHeader header_;
  int64_t row_count_ = 0;
  uint32_t columns_read_ = 0;

  uint32_t param_count_ = 0;
  uint32_t next_param_ = 1;
  bool column_pending_ = false;
  bool metadata_done_ = false;
  int64_t row_counter_ = 1;

  std::vector<PacketLevel> levels_;
  size_t current_ = 0;
};

}  // namespace tabulon::engine
