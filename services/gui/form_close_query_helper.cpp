// The close-query helper: chaining into the form's handler and refusing
// the close while waits run on the form.
#include "services/gui/form_close_query_helper.h"

#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/vcl/form.h"
#include "services/gui/my_wait.h"
#include "services/gui/wait_form.h"

namespace tabulon::services {

TFormCloseQueryFuncHelper::TFormCloseQueryFuncHelper(vcl::TComponent* owner) : vcl::TComponent(owner) {
  form_ = dynamic_cast<vcl::TForm*>(owner);
  if (form_ == nullptr) return;
  FOldFormcloseProc = form_->OnCloseQuery;
  form_->OnCloseQuery.Code = [this](vcl::TComponent* sender, bool& can_close) { FormCloseQuery(sender, can_close); };
  form_->OnCloseQuery.Data = this;
}

TFormCloseQueryFuncHelper::~TFormCloseQueryFuncHelper() {
  // A form being destroyed has no handler left to put back.
  if (form_ == nullptr || IsDestroying() || form_->OnCloseQuery.Data != this) return;
  form_->OnCloseQuery = FOldFormcloseProc;
}

void TFormCloseQueryFuncHelper::FormCloseQuery(vcl::TComponent* sender, bool& can_close) {
  // Each wait is asked once, whether it is found as a component of the
  // form, through its box, or both.
  std::vector<TMyWait*> waits;
  bool found = false;
  const auto visit = [&](TMyWait* wait) {
    if (wait == nullptr || std::find(waits.begin(), waits.end(), wait) != waits.end()) return;
    waits.push_back(wait);
  };
  for (int i = 0; i < form_->ComponentCount(); ++i) {
    if (auto* wait = dynamic_cast<TMyWait*>(form_->Components(i))) {
      found = true;
      visit(wait);
    }
  }
  for (QObject* child : form_->children()) {
    auto* box = dynamic_cast<TWaitForm*>(child);
    if (box == nullptr || box->isWindow()) continue;
    found = true;
    visit(box->Wait());
  }
  for (TMyWait* wait : waits) {
    if (wait->CanStop()) wait->SetStopped(true);
  }
  if (found) {
    can_close = false;
    return;
  }
  FOldFormcloseProc(sender, can_close);
}

}  // namespace tabulon::services
