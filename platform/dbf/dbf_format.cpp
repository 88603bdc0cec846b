// Version bytes and language drivers of the dBase table layout.
#include "platform/dbf/dbf_format.h"

#include <array>

namespace tabulon::dbf {
namespace {

// Turns table levels into version bytes and back, and language driver bytes into code pages and
// back, with a switch and with front-to-back scans of one constant table. A scan stops at its
// first match, so the order of the entries decides which driver a code page gets.
struct Driver {
  uint8_t id;
  uint32_t code_page;
  std::string_view name;
};

// The first entry of a code page is the driver written for it.
constexpr std::array<Driver, 12> kDrivers = {{
    {0x01, 437, "DB437US0"},
    {0x02, 850, "DB850US0"},
    {0x03, 1252, "DBWINUS0"},
    {0x26, 866, "DB866RU0"},
    {0x65, 866, "DB866RU1"},
    {0x64, 852, "DB852CZ0"},
    {0x57, 1252, "DBWINWE0"},
    {0xC8, 1250, "DBWINCE0"},
    {0xC9, 1251, "DBWINRU0"},
    {0xCA, 1254, "DBWINTR0"},
    {0xCB, 1253, "DBWINGR0"},
    {0x7D, 1255, "DBWINHE0"},
}};

}  // namespace

uint8_t VersionByte(int level, bool has_memo) {
  if (level == 7) return has_memo ? kVersionLevel7Memo : kVersionLevel7;
  // Tested before the FoxPro and level 3 cases: without memos, levels 3, 4, 5 and 25 share 0x03,
  // which LevelOfVersion reads as 3.
  if (!has_memo) return kVersionLevel3;
  if (level == kLevelFoxPro) return kVersionFoxProMemo;
  return level == 3 ? kVersionLevel3Memo : kVersionLevel4Memo;
}

int LevelOfVersion(uint8_t version) {
  switch (version) {
    case kVersionLevel3:
    case kVersionLevel3Memo: return 3;
    case kVersionLevel4Memo: return 4;
    case kVersionLevel7:
    case kVersionLevel7Memo: return 7;
    case kVersionFoxProMemo: return kLevelFoxPro;
    default: return 0;
  }
}

std::optional<uint32_t> CodePageOfDriver(uint8_t driver) {
  for (const Driver& d : kDrivers) {
    if (d.id == driver) return d.code_page;
  }
  return std::nullopt;
}

// With two drivers for one page the earlier entry wins: 866 gives 0x26, not 0x65, and 1252 gives
// 0x03, not 0x57.
uint8_t DriverOfCodePage(uint32_t code_page) {
  for (const Driver& d : kDrivers) {
    if (d.code_page == code_page) return d.id;
  }
  return 0;
}

std::string_view DriverName(uint8_t driver) {
  for (const Driver& d : kDrivers) {
    if (d.id == driver) return d.name;
  }
  return {};
}

}  // namespace tabulon::dbf
