// Fuzzes the variant reader: the input is unpacked (zlib) and applied onto
// a fresh report with a group, bands and one element of each class, and
// the raw bytes are applied as INI text too. Hostile sizes, zoom, enum
// ordinals, types and parents must never crash; alerts are swallowed.
#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/rtl/string_list.h"
#include "reports/editor/variant_file.h"
#include "services/core/zlib_packing.h"
#include "services/gui/show_hint.h"
#include "tests/reports/editor/variant_fixture.h"

namespace {

using namespace tabulon;

void ApplyText(const QByteArray& bytes) {
  vcl::TStringList lines;
  lines.SetText(vcl::FromAnsi(bytes));
  vcl::TMemIniFile ini;
  ini.SetStrings(lines);
  testing::VariantHost host;
  reports::ApplyVariantIni(*host.editor, ini);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "variant_file_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  services::SetHintSink([](const services::HintRequest&) { return true; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    ApplyText(services::UnpackBytes(bytes));
  } catch (const vcl::Exception&) {
    // not a zlib stream: refused
  }
  ApplyText(bytes);
  return 0;
}
