// Packets in the form a dataset writes them, for tests of loading and
// saving datasets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {

// Builds columns with the field parameters a dataset writes for them.
struct DatasetColumns {
  PacketScript script;
  PacketScript& String(const std::string& name, uint16_t chars);
  PacketScript& Bcd(const std::string& name, uint16_t precision, uint16_t scale);
};

// Every type with a binary encoding, nested rows, ADT and array columns,
// parameters of every kind with a change log.
std::vector<std::pair<std::string, PacketScript>> DatasetCorpus();

}  // namespace tabulon::testing
