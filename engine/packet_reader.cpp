// DSEXTRACT operations. Error texts are complete; reading packets is added
// with the packet format.
#include "engine/packet_reader.h"

#include "engine/error_text.h"
#include "engine/result_codes.h"

namespace tabulon::engine {

DSResult DSEXTRACT::LookupErrorText(uint32_t code, char* text) { return LookupErrorTextAnsi(code, text); }

// A reader that has opened no XML packet reports format 0.
uint32_t DSEXTRACT::ReadPacketFormat() { return 0; }

// Not yet supported.
DSResult DSEXTRACT::OpenPacket(SAFEARRAY*) { return kNotSupported; }
DSResult DSEXTRACT::OpenAtRows(SAFEARRAY*) { return kNotSupported; }
DSResult DSEXTRACT::NextColumnDesc(PacketColumnDesc*) { return kNotSupported; }
DSResult DSEXTRACT::PeekParamSize(uint32_t*) { return kNotSupported; }
DSResult DSEXTRACT::NextParam(char*, uint32_t*, uint32_t*, void*) { return kNotSupported; }
DSResult DSEXTRACT::PeekValueSize(uint32_t*) { return kNotSupported; }
DSResult DSEXTRACT::NextValue(uint32_t*, void*, uint32_t*) { return kNotSupported; }

}  // namespace tabulon::engine
