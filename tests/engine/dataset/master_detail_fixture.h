// Master and detail datasets for link tests: a master (KEY, NAME, DETAILS)
// whose detail (VAL, TEXT) is nested from descriptors or linked by
// LinkAsDetail on a key copy (MKEY), a reference model of what both should
// hold, and checks of the datasets and of linked cursor pairs against it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::testing {

// Field numbers: the master's key, name and nested-dataset field; the
// detail's value, text, link-id field and (linked by key only) its copy of
// the master key.
struct Layout {
  uint32_t key = 1;
  uint32_t name = 2;
  uint32_t nested = 3;
  uint32_t val = 0;
  uint32_t text = 0;
  uint32_t link = 0;
  uint32_t mkey = 0;
};

struct Tables {
  ComPtr<IDSBase> master;
  ComPtr<IDSBase> detail;
  Layout at;
};

// What the datasets should hold: master key -> name and details (value ->
// text). Detail values are unique over all masters.
struct MasterRow {
  std::string name;
  std::map<int32_t, std::string> details;
};
using Model = std::map<int32_t, MasterRow>;

// A master cursor with a detail cursor linked to it (LinkToMaster with
// count 0); the detail cursor holds the link for its life.
struct Pair {
  Pair(IDSBase* master_ds, IDSBase* detail_ds);
  CursorView master;
  CursorView detail;
};

// A numeric dataset property.
uint32_t QueryU32(IDSBase* ds, uint32_t property);
// A 32-bit field (0 when blank) and a string field of a record buffer.
int32_t IntOf(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field);
std::string TextOf(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field);

// The key of the master record the cursor stands on, if any.
std::optional<int32_t> KeyAt(const CursorView& master, const Layout& at);
void GoToKey(const CursorView& master, const Layout& at, int32_t key);
// Appends a master record.
uint32_t InsertMaster(const CursorView& master, const Layout& at, int32_t key, const std::string& name);
// A detail cursor's cleared buffer holds its master's link values; a
// nonzero `master_key` is written into the key copy (unlinked datasets).
uint32_t InsertDetail(const CursorView& detail, const Layout& at, int32_t value, const std::string& text,
                      int32_t master_key = 0);

// Masters 1..4 ("m1".."m4"), master k with k - 1 details k * 100 + j
// ("d" and the value).
Model StartingModel();
// Appends the model's masters (no details).
void FillMasters(const Tables& t, const Model& model);
// The two datasets holding `model`, committed: nested from descriptors, or
// filled apart and then linked on KEY = MKEY by LinkAsDetail.
void MakeTables(bool linked, const Model& model, Tables* t);

// Both datasets walked whole against the model (each master with a link id
// of its own, each detail carrying its master's link id and key), their
// live record counts, then each pair's range: the detail cursor counts and
// walks its master record's details, or none (8709) without a master
// record.
void ExpectModel(const Tables& t, const Model& model, const std::vector<const Pair*>& pairs);

}  // namespace tabulon::testing
