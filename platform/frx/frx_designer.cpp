// The second engine's designer window (see frx_designer.h).
#include "platform/frx/frx_designer.h"

#include "platform/frx/frx_report.h"

namespace tabulon::frx {

struct TfrxDesignerForm::Impl {};

TfrxDesignerForm::TfrxDesignerForm(TfrxReport& report, QWidget* parent)
    : vcl::TForm(nullptr, QStringLiteral("TfrxDesignerForm"), parent),
      report_(report),
      impl_(std::make_unique<Impl>()) {}

TfrxDesignerForm::~TfrxDesignerForm() = default;

bool TfrxDesignerForm::Save(bool /*save_as*/) { return false; }

}  // namespace tabulon::frx
