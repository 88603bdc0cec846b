// DSDATAPACKET: the packet writer behind IDSWriter. It builds one packet
// at a time, binary or (after SetPacketFormat with bit 0 or 1) an XML
// document, from a stream of calls: column descriptors with their
// parameters level by level, dataset parameters, then row values in field
// order with nested rows inline. Both forms are written straight into the
// byte array that becomes the packet.
//
// Ownership: reference counted through IDSWriter; created by the writer
// class factory or by a dataset that saves itself. The byte array belongs
// to the writer until FinishPacket hands it out; an unfinished one is freed
// at the next begin or with the writer. Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/objects/engine_object.h"
#include "engine/packets/packet_format.h"
#include "engine/packets/packet_levels.h"
#include "engine/packets/xml_context.h"
#include "tabulon/engine/ds_interfaces.h"

namespace tabulon::engine {

class DSDATAPACKET final : public EngineObject<DSDATAPACKET, TDATAPACKET_WRITE, IID_IDSWriter> {
 public:
  DSDATAPACKET() = default;
  ~DSDATAPACKET();

  [[nodiscard]] DSResult BeginPacket(uint32_t version, uint32_t column_count) override;
  [[nodiscard]] DSResult BeginRowsOnly(uint32_t version, uint32_t column_count,
                                       const PacketColumnDesc* columns) override;
  [[nodiscard]] DSResult PutOptParam(uint32_t dataset_flag, const char* name, uint32_t type_word, uint32_t length,
                                     const void* value) override;
  [[nodiscard]] DSResult FinishPacket(SAFEARRAY** packet) override;
  [[nodiscard]] DSResult ReadPacketSize(uint32_t* length) override;
  [[nodiscard]] DSResult PutValue(uint32_t kind, uint32_t length, const void* value) override;
  [[nodiscard]] DSResult PutColumnDesc(const PacketColumnDesc* column) override;
  [[nodiscard]] DSResult RestartRows() override;
  [[nodiscard]] DSResult CountColumns(uint32_t* count) override;
  [[nodiscard]] DSResult ReadColumnDescs(PacketColumnDesc* columns) override;
  [[nodiscard]] DSResult LookupErrorText(uint32_t code, char* text) override;
  [[nodiscard]] DSResult CloseNestedRows() override;
  [[nodiscard]] DSResult SetPacketFormat(uint32_t flags) override;
  [[nodiscard]] uint32_t ReadPacketFormat() override;

  // Set by the dataset from its properties 25 and 27 (not part of
  // IDSWriter): names and texts in UTF-8, and the code page of texts (0:
  // the system's). They reach the XML context at once.
  void SetNamesUtf8(bool utf8);
  void SetCodePage(uint32_t code_page);

  // The byte array's current size (for tests of buffer growth).
  size_t capacity() const { return capacity_; }

 private:
  void ResetState();
  void FreeArray();
  [[nodiscard]] uint32_t StartArray(uint32_t column_count, uint32_t header_flags);
  // Makes room for `n` bytes at `pos`; 9473 when the array cannot grow.
  [[nodiscard]] uint32_t Reserve(size_t pos, size_t n) { return pos + n <= capacity_ ? 0 : Grow(pos + n - capacity_); }
  [[nodiscard]] uint32_t Grow(size_t deficit);
  [[nodiscard]] uint32_t PutFieldValue(PacketLevel& level, FlatField& field, uint32_t kind, uint32_t length,
                                       const void* value, int32_t* nested_count);
  void WritePlaceholderAfterColumn(size_t pos);
  void SetRowOffset();
  size_t PacketSize() const;

  // Finishes rows that are complete, climbing out of nested levels.
  void CompleteRows();

  // XML packets (packet_writer_xml.cpp). The text grows at row_pos_.
  struct XmlLevelState {
    bool fields_open = false;               // its <FIELDS> is open
    bool field_open = false;                // its last FIELD element is open
    bool field_tag_open = false;            // ... and so is that FIELD's start tag
    size_t field_insert = 0;                // where the FIELD's start tag takes attributes
    int params = 0;                         // PARAMS: 0 not begun, 1 start tag open, 2 with PARAM elements, 3 closed
    size_t params_insert = 0;               // where the PARAMS start tag takes attributes
    std::unordered_set<std::string> names;  // XML names of the level's columns
  };
  bool xml_metadata() const { return xml_on_ && !rows_only_ && (xml_->flags() & kXmlFormatMetadata) != 0; }
  void XmlBegin();
  [[nodiscard]] uint32_t Emit(std::string_view text);
  // Makes room for `bound` bytes and lets `write` (uint8_t* -> uint8_t*)
  // write them at the end of the text.
  template <class Write>
  [[nodiscard]] uint32_t EmitText(size_t bound, Write write);
  [[nodiscard]] uint32_t XmlColumnName(const PacketColumnDesc& column, std::string* name, bool* changed);
  [[nodiscard]] uint32_t XmlPutColumn(const PacketColumnDesc& column, const std::string& xml_name, bool changed);
  [[nodiscard]] uint32_t XmlPutParam(uint32_t dataset_flag, const char* name, uint32_t type_word,
                                     const FLDConv& converter, const uint8_t* value, int32_t length);
  [[nodiscard]] uint32_t XmlParamValue(uint32_t type_word, const FLDConv& converter, const uint8_t* value,
                                       int32_t length);
  [[nodiscard]] uint32_t XmlInsert(size_t start, size_t* at);
  [[nodiscard]] uint32_t XmlStartDocument();
  [[nodiscard]] uint32_t XmlOpenFields(size_t level);
  [[nodiscard]] uint32_t XmlCloseField(size_t level);
  [[nodiscard]] uint32_t XmlCloseFieldTag(size_t level);
  [[nodiscard]] uint32_t XmlFinishLevel(size_t level);
  [[nodiscard]] uint32_t XmlOpenRows();
  [[nodiscard]] DSResult XmlPutValue(uint32_t kind, uint32_t length, const void* value);
  [[nodiscard]] uint32_t XmlPutField(PacketLevel& level, FlatField& field, uint32_t kind, uint32_t length,
                                     const void* value, int32_t* nested_count);
  [[nodiscard]] uint32_t XmlCompleteRows();
  [[nodiscard]] DSResult XmlCloseNestedRows();
  [[nodiscard]] DSResult XmlFinishPacket();

  SAFEARRAY* array_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  bool grow_by_size_ = true;  // the growth toggle: by the array's size, or by 32,768
  bool xml_on_ = false;       // the packet being written is XML
  PacketHeader header_;

  uint32_t columns_given_ = 0;
  uint32_t top_params_ = 0;
  uint32_t top_rows_ = 0;
  std::vector<PacketColumnDesc> all_columns_;
  bool rows_only_ = false;
  bool rows_started_ = false;

  std::vector<PacketLevel> levels_;
  size_t current_ = 0;

  size_t column_pos_ = 0;              // next column, or parameter of the last column
  size_t column_param_count_pos_ = 0;  // the last column's parameter count
  size_t ds_param_count_pos_ = 0;      // the current level's dataset-parameter count
  size_t ds_param_pos_ = 0;            // next dataset parameter
  size_t row_pos_ = 0;                 // end of the packet so far

  bool names_utf8_ = false;
  uint32_t code_page_ = 0;
  // Present once a nonzero format was set; converters of XML packets keep
  // a pointer to it (the destructor lets the levels go first).
  std::unique_ptr<XmlContext> xml_;
  std::vector<XmlLevelState> xml_levels_;
  bool xml_started_ = false;      // <DATAPACKET ...> is written
  size_t last_column_level_ = 0;  // the level holding the last column given
  size_t text_start_ = kPacketHeaderSize;
};

}  // namespace tabulon::engine
