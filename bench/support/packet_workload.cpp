// The benchmark packets: fixed values per row, so the rates measure the
// packet code rather than value generation.
#include "bench/support/packet_workload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tabulon::engine {

void EngineFailed(DSResult result) {
  // Written to stderr, which is not fully buffered, because abort need not flush open streams.
  std::fprintf(stderr, "benchmark: engine operation failed with %u\n", ResultCodeOf(result));
  std::abort();
}

PacketColumnDesc Column(const char* name, uint32_t type_word) {
  PacketColumnDesc c{};
  // Copies at most one byte less than the array holds; the zeroed descriptor supplies the
  // terminator, so an overlong name is cut.
  std::strncpy(c.szName, name, sizeof c.szName - 1);
  c.iType = type_word;
  return c;
}

// Unlike WriteBenchColumns, this sets no width or decimals parameters. The column count comes from
// the array, but the PutValue calls below must be kept in step with it by hand.
SAFEARRAY* WriteEightColumns(IDSWriter* w, int rows) {
  const PacketColumnDesc columns[] = {Column("I4", 0x10004),   Column("I8", 0x10008),   Column("R8", 0x40008),
                                      Column("S30", 0x490001), Column("DATE", 0x60004), Column("DATETIME", 0x80008),
                                      Column("BCD", 0x50007),  Column("BOOL", 0x30002)};
  Must(w->BeginPacket(0, static_cast<uint32_t>(std::size(columns))));
  for (const auto& c : columns) Must(w->PutColumnDesc(&c));
  Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t status = 0;
  const char text[] = "a string value of thirty chars";
  const uint8_t bcd[] = {10, 2, 0x00, 0x00, 0x12, 0x34, 0x56};
  const uint16_t flag = 1;
  for (int i = 0; i < rows; ++i) {
    const int32_t i4 = i;
    // Widened before multiplying, since the product leaves the 32-bit range from row 2148 on.
    const int64_t i8 = static_cast<int64_t>(i) * 1000003;
    const double r8 = i * 0.25;
    const int32_t date = 730000 + i % 1000;
    const double stamp = 6.3e13 + i;
    Must(w->PutValue(0, 1, &status));
    Must(w->PutValue(0, 4, &i4));
    Must(w->PutValue(0, 8, &i8));
    Must(w->PutValue(0, 8, &r8));
    // The text is exactly 30 characters; its terminating zero is not written.
    Must(w->PutValue(0, 30, text));
    Must(w->PutValue(0, 4, &date));
    Must(w->PutValue(0, 8, &stamp));
    Must(w->PutValue(0, sizeof bcd, bcd));
    Must(w->PutValue(0, 2, &flag));
  }
  SAFEARRAY* packet = nullptr;
  Must(w->FinishPacket(&packet));
  return packet;
}

SAFEARRAY* WriteBlobRows(IDSWriter* w, int rows, const std::vector<uint8_t>& blob) {
  const PacketColumnDesc column = Column("BLOB", 0x4B0004);
  Must(w->BeginPacket(0, 1));
  Must(w->PutColumnDesc(&column));
  Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t status = 0;
  for (int i = 0; i < rows; ++i) {
    Must(w->PutValue(0, 1, &status));
    // Each row writes the same bytes again, so the packet grows with rows times the blob's size.
    Must(w->PutValue(0, static_cast<uint32_t>(blob.size()), blob.data()));
  }
  SAFEARRAY* packet = nullptr;
  Must(w->FinishPacket(&packet));
  return packet;
}

uint64_t ReadAllValues(TDATAPACKET_READ* r, SAFEARRAY* packet, std::vector<uint8_t>& buffer) {
  // BM_ReadPacket takes a total of 0 as a failed read, so a packet measured with it must hold some
  // value bytes.
  if (r->OpenPacket(packet) != 0) return 0;
  PacketColumnDesc column;
  char name[256];
  uint32_t type = 0;
  uint32_t length = static_cast<uint32_t>(buffer.size());
  // Metadata is read in packet order: each column's parameters up to the first nonzero result,
  // then, after the last column, the table's parameters in the second loop.
  while (r->NextColumnDesc(&column) == 0)
    while (r->NextParam(name, &type, &length, buffer.data()) == 0) length = static_cast<uint32_t>(buffer.size());
  length = static_cast<uint32_t>(buffer.size());
  while (r->NextParam(name, &type, &length, buffer.data()) == 0) length = static_cast<uint32_t>(buffer.size());
  uint64_t total = 0;
  uint32_t kind = 0;
  while (true) {
    // The length goes in as the buffer's capacity and comes back as the value's size, so it is
    // reset before each call. Otherwise, after a one-byte status, the next eight-byte value would
    // be offered room for one byte.
    length = static_cast<uint32_t>(buffer.size());
    const uint32_t rc = r->NextValue(&length, buffer.data(), &kind);
    // Result 9740 still counts as a value and reading goes on; any other nonzero result ends the
    // loop, and the bytes summed so far are returned.
    if (rc != 0 && rc != 9740) break;
    total += length;
  }
  return total;
}

}  // namespace tabulon::engine
