// DSEXTRACT: the packet reader behind TDATAPACKET_READ. Operations of
// parts not built yet answer 12289 ("Capability not supported.").
//
// Ownership: reference counted through TDATAPACKET_READ; created by the
// reader class factory or by a dataset that loads a packet. Thread rules:
// one thread at a time.
#pragma once

#include "engine/ds_interfaces.h"
#include "engine/engine_object.h"

namespace tabulon::engine {

class DSEXTRACT final : public EngineObject<DSEXTRACT, TDATAPACKET_READ, IID_IDSReader> {
 public:
  DSEXTRACT() = default;
  ~DSEXTRACT() = default;

  DSResult OpenPacket(SAFEARRAY* packet) override;
  DSResult OpenAtRows(SAFEARRAY* packet) override;
  DSResult NextColumnDesc(PacketColumnDesc* column) override;
  DSResult PeekParamSize(uint32_t* length) override;
  DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) override;
  DSResult PeekValueSize(uint32_t* length) override;
  DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) override;
  DSResult LookupErrorText(uint32_t code, char* text) override;
  uint32_t ReadPacketFormat() override;
};

}  // namespace tabulon::engine
