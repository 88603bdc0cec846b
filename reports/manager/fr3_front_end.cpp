// The second engine's front-end factory slot.
#include "reports/manager/fr3_front_end.h"

#include <utility>

#include "platform/rtl/exceptions.h"

namespace tabulon::reports {

namespace {

TFR3FrontEndFactory& Factory() {
  static TFR3FrontEndFactory factory;
  return factory;
}

}  // namespace

TFR3FrontEndFactory SetFR3FrontEndFactory(TFR3FrontEndFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

TFR3FrontEnd* CreateFR3FrontEnd(vcl::TComponent* owner) {
  // A factory that makes nothing is as good as none.
  TFR3FrontEnd* front_end = Factory() ? Factory()(owner) : nullptr;
  if (front_end == nullptr) throw vcl::Exception(QStringLiteral("Модуль отчетов FastReport не подключен"));
  return front_end;
}

}  // namespace tabulon::reports
