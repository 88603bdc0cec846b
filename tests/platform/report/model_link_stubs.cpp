// Stand-ins for the run hooks, the printer object and the expression
// evaluator while their code is written elsewhere: weak, so the library's
// own definitions win as soon as they exist. Drop this file then.
#include "platform/report/qr_expr.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"

// Gives the report model symbols to link against: weak bodies for measuring and printing elements,
// for the expression hooks and for the printer's constructor and destructor. They do next to
// nothing: NeededHeight returns the element's own height, Print draws nothing, and PrintText gives
// an empty string except in TQRCustomLabel, which returns its caption. A test that runs on these
// bodies can check the model but not printed output.
#define TABULON_WEAK __attribute__((weak))

namespace tabulon::report {

TABULON_WEAK double TQRPrintable::NeededHeight(TQRPrintContext&) { return Height(); }
TABULON_WEAK void TQRPrintable::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK double TQRCustomLabel::NeededHeight(TQRPrintContext&) { return Height(); }
TABULON_WEAK void TQRCustomLabel::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK QString TQRCustomLabel::PrintText(TQRPrintContext&) { return Caption(); }
TABULON_WEAK QString TQRDBText::PrintText(TQRPrintContext&) { return QString(); }
TABULON_WEAK void TQRExpr::Prepare() {}
TABULON_WEAK void TQRExpr::Unprepare() {}
TABULON_WEAK void TQRExpr::DoAggregate() {}
TABULON_WEAK void TQRExpr::AfterPrint() {}
TABULON_WEAK QString TQRExpr::PrintText(TQRPrintContext&) { return QString(); }
TABULON_WEAK QString TQRSysData::PrintText(TQRPrintContext&) { return QString(); }
TABULON_WEAK QString TQRMemo::PrintText(TQRPrintContext&) { return QString(); }
TABULON_WEAK double TQRRichText::NeededHeight(TQRPrintContext&) { return Height(); }
TABULON_WEAK void TQRRichText::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK void TQRImage::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK void TQRDBImage::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK void TQRShape::Print(TQRPrintContext&, QPointF, double) {}
TABULON_WEAK void TQRShapeAH::Print(TQRPrintContext&, QPointF, double) {}

// Impl has to be complete before the destructor below, since a smart pointer such as
// std::unique_ptr cannot delete an incomplete type.
struct TQREvaluator::Impl {};
TABULON_WEAK TQREvaluator::~TQREvaluator() = default;

// The parent goes to QObject, so a printer made with one is deleted along with it.
TABULON_WEAK TQRPrinter::TQRPrinter(QObject* parent) : QObject(parent) {}
TABULON_WEAK TQRPrinter::~TQRPrinter() = default;

}  // namespace tabulon::report
