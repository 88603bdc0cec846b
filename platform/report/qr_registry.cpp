// Registers the report engine's classes, and the client dataset, for
// creating components by class name.
#include "platform/report/qr_registry.h"

#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"

namespace tabulon::report {

// Ties each class name, as text, to its C++ type through vcl::RegisterClass, so that a component
// can be created from the name alone. The report itself, its bands and its printables are entered,
// and with them the dataset class from the db namespace. Each string is the bare class name
// without a namespace: db::TClientDataSet goes in as "TClientDataSet", and a lookup has to use
// that spelling.
void RegisterReportClasses() {
  vcl::RegisterClass<TQuickRep>(QStringLiteral("TQuickRep"));
  vcl::RegisterClass<TQRLabel>(QStringLiteral("TQRLabel"));
  vcl::RegisterClass<TQRBand>(QStringLiteral("TQRBand"));
  vcl::RegisterClass<TQRSysData>(QStringLiteral("TQRSysData"));
  vcl::RegisterClass<TQRGroup>(QStringLiteral("TQRGroup"));
  vcl::RegisterClass<TQRDBText>(QStringLiteral("TQRDBText"));
  vcl::RegisterClass<TQRExpr>(QStringLiteral("TQRExpr"));
  vcl::RegisterClass<TQRMemo>(QStringLiteral("TQRMemo"));
  vcl::RegisterClass<TQRImage>(QStringLiteral("TQRImage"));
  vcl::RegisterClass<TQRDBImage>(QStringLiteral("TQRDBImage"));
  vcl::RegisterClass<TQRShape>(QStringLiteral("TQRShape"));
  vcl::RegisterClass<TQRShapeAH>(QStringLiteral("TQRShapeAH"));
  vcl::RegisterClass<TQRRichText>(QStringLiteral("TQRRichText"));
  vcl::RegisterClass<TQRSubDetail>(QStringLiteral("TQRSubDetail"));
  vcl::RegisterClass<TQRChildBand>(QStringLiteral("TQRChildBand"));
  vcl::RegisterClass<db::TClientDataSet>(QStringLiteral("TClientDataSet"));
}

}  // namespace tabulon::report
