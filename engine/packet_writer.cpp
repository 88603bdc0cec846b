// DSDATAPACKET operations. Error texts are complete; building packets is
// added with the packet format.
#include "engine/packet_writer.h"

#include "engine/error_text.h"
#include "engine/result_codes.h"

namespace tabulon::engine {

DSResult DSDATAPACKET::LookupErrorText(uint32_t code, char* text) { return LookupErrorTextAnsi(code, text); }

// No packet format has been set on a writer that cannot build packets yet.
uint32_t DSDATAPACKET::ReadPacketFormat() { return 0; }

// Not yet supported.
DSResult DSDATAPACKET::BeginPacket(uint32_t, uint32_t) { return kNotSupported; }
DSResult DSDATAPACKET::BeginRowsOnly(uint32_t, uint32_t, const PacketColumnDesc*) { return kNotSupported; }
DSResult DSDATAPACKET::PutOptParam(uint32_t, const char*, uint32_t, uint32_t, const void*) { return kNotSupported; }
DSResult DSDATAPACKET::FinishPacket(SAFEARRAY**) { return kNotSupported; }
DSResult DSDATAPACKET::ReadPacketSize(uint32_t*) { return kNotSupported; }
DSResult DSDATAPACKET::PutValue(uint32_t, uint32_t, const void*) { return kNotSupported; }
DSResult DSDATAPACKET::PutColumnDesc(const PacketColumnDesc*) { return kNotSupported; }
DSResult DSDATAPACKET::RestartRows() { return kNotSupported; }
DSResult DSDATAPACKET::CountColumns(uint32_t*) { return kNotSupported; }
DSResult DSDATAPACKET::ReadColumnDescs(PacketColumnDesc*) { return kNotSupported; }
DSResult DSDATAPACKET::CloseNestedRows() { return kNotSupported; }
DSResult DSDATAPACKET::SetPacketFormat(uint32_t) { return kNotSupported; }

}  // namespace tabulon::engine
