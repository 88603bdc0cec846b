// The paper size table: portrait width and length in millimetres and the
// engine's name of each size, in the engine's order. B4 and B5 are the JIS
// sizes (257 x 364 and 182 x 257), as the system's print engine names them.
#include "platform/report/qr_types.h"

#include <array>

namespace tabulon::report {
namespace {

struct PaperEntry {
  const char* name;
  double width_mm;
  double length_mm;
};

constexpr std::array<PaperEntry, kPaperSizeCount> kPapers = {{
    {"Default", 210, 297},     {"Letter", 215.9, 279.4},  {"LetterSmall", 215.9, 279.4}, {"Tabloid", 279.4, 431.8},
    {"Ledger", 431.8, 279.4},  {"Legal", 215.9, 355.6},   {"Statement", 139.7, 215.9},   {"Executive", 184.15, 266.7},
    {"A3", 297, 420},          {"A4", 210, 297},          {"A4Small", 210, 297},         {"A5", 148, 210},
    {"B4", 257, 364},          {"B5", 182, 257},          {"Folio", 215.9, 330.2},       {"Quarto", 215, 275},
    {"qr10X14", 254, 355.6},   {"qr11X17", 279.4, 431.8}, {"Note", 215.9, 279.4},        {"Env9", 98.425, 225.425},
    {"Env10", 104.775, 241.3}, {"Env11", 114.3, 263.525}, {"Env12", 120.65, 279.4},      {"Env14", 127, 292.1},
    {"CSheet", 431.8, 558.8},  {"DSheet", 558.8, 863.6},  {"ESheet", 863.6, 1117.6},     {"Custom", 0, 0},
}};

const PaperEntry* Entry(TQRPaperSize size) {
  const auto index = static_cast<size_t>(size);
  return index < kPapers.size() ? &kPapers[index] : nullptr;
}

}  // namespace

QSizeF PaperSizeMM(TQRPaperSize size) {
  const PaperEntry* e = Entry(size);
  return e != nullptr ? QSizeF(e->width_mm, e->length_mm) : QSizeF(0, 0);
}

QString PaperSizeName(TQRPaperSize size) {
  const PaperEntry* e = Entry(size);
  return e != nullptr ? QString::fromLatin1(e->name) : QString();
}

}  // namespace tabulon::report
