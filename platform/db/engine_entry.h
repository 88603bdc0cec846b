// The engine as the platform reaches it: the class-object entry the engine
// registers at start-up, engine objects made through it, and engine result
// codes turned into exceptions that carry the code and the engine's text.
//
// The platform never links the engine: it keeps the entry it was given.
// Registration happens once, before any dataset is opened; reading it is
// then thread-safe. Objects come held by a ComPtr of the caller's.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/db/db_types.h"

namespace tabulon::db {

using TClassObjectEntry = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);

// The form of a data packet: binary, XML in the system code page, XML in
// UTF-8.
enum class TDataPacketFormat : uint8_t { dfBinary, dfXML, dfXMLUTF8 };
// The engine's packet format number of a form (0, 5, 13).
uint32_t PacketFormatNumber(TDataPacketFormat format);
// The bytes of a packet the engine handed out; the array is destroyed.
QByteArray TakePacketBytes(SAFEARRAY* packet);

// Keeps the engine's class-object entry (null forgets it).
void RegisterEngineEntry(TClassObjectEntry entry);
bool EngineRegistered();

// An engine error: the engine's result code and its text.
class EDBClient : public EDatabaseError {
 public:
  EDBClient(uint32_t code, const QString& message) : EDatabaseError(message), error_code_(code) {}
  uint32_t ErrorCode() const { return error_code_; }

 private:
  uint32_t error_code_;
};

// Makes an engine object of a class with one of its interfaces; raises
// EDBClient when no entry is registered or the engine refuses.
ComPtr<IDSBase> NewEngineDataset();
ComPtr<IDSCursor> NewEngineCursor();
ComPtr<IDSWriter> NewEngineWriter();

// The engine's text of a code (through `dataset` when given, else through
// a dataset made for the lookup).
QString EngineErrorText(uint32_t code, IDSBase* dataset = nullptr);
// Raises EDBClient for a nonzero result (low 16 bits).
void CheckEngine(uint32_t result, IDSBase* dataset = nullptr);

}  // namespace tabulon::db
