// Fuzzes the form-text reader and the component loader: the bytes are
// parsed alone, then read as a report template into components of the
// registered report, band, element, dataset and editor classes, then
// freed. Refusals (exceptions) are expected; crashes and leaks are not.
#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/formtext/form_text_parser.h"
#include "platform/report/qr_registry.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/templates/report_template.h"
#include "services/gui/show_hint.h"

using namespace tabulon;

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "form_text_fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  services::SetHintSink([](const services::HintRequest&) { return true; });
  db::RegisterEngineEntry(&DllGetClassObject);
  report::RegisterReportClasses();
  reports::RegisterRepoEditClasses();
  reports::RegisterReportTemplateBinders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    (void)formtext::ParseFormText(bytes);
  } catch (const vcl::Exception&) {
    // refused: not form text
  }
  try {
    const std::unique_ptr<vcl::TComponent> root = reports::ReadReportTemplate(bytes);
    if (root != nullptr) (void)reports::TemplateReport(*root);
  } catch (const vcl::Exception&) {
    // refused: malformed, an unknown class or a value out of kind
  }
  return 0;
}
