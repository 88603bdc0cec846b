// TDataSetProvider: the data packet of any open dataset (every record, in
// the dataset's order), binary or XML, as the table export and the dataset
// copy hand it on. The engine writes it: the records go into an engine
// dataset of the same fields, which saves itself, so a packet from a
// provider has exactly the form of a saved file.
//
// The provider does not own the dataset. It moves the dataset through its
// records with controls disabled and returns to the record it stood on.
// Needs the engine's class-object entry. GUI thread only.
#pragma once

#include <QByteArray>

#include "platform/db/client_data_set.h"

namespace tabulon::db {

class TDataSetProvider {
 public:
  explicit TDataSetProvider(TDataSet& dataset) : dataset_(dataset) {}

  // The packet; raises EDatabaseError for a closed dataset or a field that
  // holds a nested dataset (which a flat copy cannot carry), EDBClient for
  // what the engine refuses.
  QByteArray GetPacket(TDataPacketFormat format = TDataPacketFormat::dfBinary);
  // The same packet as the engine's byte array, without a copy; the caller
  // owns it (SafeArrayDestroy, or hand it to TClientDataSet::SetData).
  [[nodiscard]] SAFEARRAY* GetPacketArray(TDataPacketFormat format = TDataPacketFormat::dfBinary);

 private:
  TDataSet& dataset_;
};

}  // namespace tabulon::db
