// DSDATAPACKET: the packet writer behind IDSWriter. Operations of parts not
// built yet answer 12289 ("Capability not supported.").
//
// Ownership: reference counted through IDSWriter; created by the writer
// class factory or by a dataset that saves itself. Thread rules: one
// thread at a time.
#pragma once

#include "engine/ds_interfaces.h"
#include "engine/engine_object.h"

namespace tabulon::engine {

class DSDATAPACKET final : public EngineObject<DSDATAPACKET, TDATAPACKET_WRITE, IID_IDSWriter> {
 public:
  DSDATAPACKET() = default;
  ~DSDATAPACKET() = default;

  DSResult BeginPacket(uint32_t version, uint32_t column_count) override;
  DSResult BeginRowsOnly(uint32_t version, uint32_t column_count, const PacketColumnDesc* columns) override;
  DSResult PutOptParam(uint32_t dataset_flag, const char* name, uint32_t type_word, uint32_t length,
                       const void* value) override;
  DSResult FinishPacket(SAFEARRAY** packet) override;
  DSResult ReadPacketSize(uint32_t* length) override;
  DSResult PutValue(uint32_t kind, uint32_t length, const void* value) override;
  DSResult PutColumnDesc(const PacketColumnDesc* column) override;
  DSResult RestartRows() override;
  DSResult CountColumns(uint32_t* count) override;
  DSResult ReadColumnDescs(PacketColumnDesc* columns) override;
  DSResult LookupErrorText(uint32_t code, char* text) override;
  DSResult CloseNestedRows() override;
  DSResult SetPacketFormat(uint32_t flags) override;
  uint32_t ReadPacketFormat() override;
};

}  // namespace tabulon::engine
