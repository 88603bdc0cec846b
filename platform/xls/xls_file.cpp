// TXlsFile: placeholder bodies until the workbook model is written.
#include "platform/xls/xls_file.h"

#include <QIODevice>

#include <utility>

#include "platform/rtl/exceptions.h"

namespace tabulon::xls {
namespace {
[[noreturn]] void NotBuilt() { throw vcl::Exception(QStringLiteral("Workbooks are not available")); }
TOperationFaultHook& Hook() {
  static TOperationFaultHook hook;
  return hook;
}
}  // namespace

struct TXlsFile::State {
  std::vector<TCellFormat> formats{TCellFormat{}};
};

TXlsFile::TXlsFile() : state_(std::make_unique<State>()) {}
TXlsFile::~TXlsFile() = default;
void TXlsFile::OpenText(std::unique_ptr<QIODevice>, const TTextImportOptions&) { NotBuilt(); }
const std::vector<TCellFormat>& TXlsFile::Formats() const { return state_->formats; }
int TXlsFile::AddFormat(const TCellFormat&) { NotBuilt(); }
int TXlsFile::RowCount() const { return 0; }
int TXlsFile::ColCount() const { return 0; }
TCell TXlsFile::GetCell(int, int) const { return {}; }
void TXlsFile::SetCell(int, int, const TCell&) { NotBuilt(); }
void TXlsFile::SetCellFormat(int, int, int) { NotBuilt(); }
void TXlsFile::SetRowFormat(int, int) { NotBuilt(); }
void TXlsFile::SetColFormat(int, int) { NotBuilt(); }
int TXlsFile::RowFormat(int) const { return -1; }
int TXlsFile::ColFormat(int) const { return -1; }
void TXlsFile::SetShrinkToFitAll(bool) { NotBuilt(); }
bool TXlsFile::ShrinkToFitAll() const { return false; }
void TXlsFile::FreezePanes(int, int) { NotBuilt(); }
int TXlsFile::FrozenRow() const { return 1; }
int TXlsFile::FrozenCol() const { return 1; }
void TXlsFile::SetColWidth(int, double) { NotBuilt(); }
double TXlsFile::ColWidth(int) const { return 0; }
void TXlsFile::AutofitCol(int, bool, double) { NotBuilt(); }
void TXlsFile::ForEachRow(const std::function<void(int, const std::vector<TCell>&)>&) const {}
void TXlsFile::Save(const QString&) const { NotBuilt(); }
void TXlsFile::Save(const QString&, TXlsFileFormat) const { NotBuilt(); }

TOperationFaultHook SetOperationFaultHook(TOperationFaultHook hook) { return std::exchange(Hook(), std::move(hook)); }
void CheckOperationFault(std::string_view operation) {
  if (Hook()) Hook()(operation);
}

}  // namespace tabulon::xls
