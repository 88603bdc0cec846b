// TFormCloseQueryFuncHelper: keeps a form that hosts waits from closing
// while one of them runs. Created owned by the form; it chains itself in
// front of the form's close-query handler and, while any wait belongs to
// the form, refuses the close and asks every wait that can stop to stop.
// Ownership: owned by its form. GUI thread only.
#pragma once

#include "platform/rtl/component.h"

namespace tabulon::vcl {
class TForm;
}

namespace tabulon::services {

class TFormCloseQueryFuncHelper : public vcl::TComponent {
 public:
  using TOldFormcloseProc = vcl::TCloseQueryEvent;

  // An owner that is no form is left alone.
  explicit TFormCloseQueryFuncHelper(vcl::TComponent* owner);
  // Puts the previous handler back while its own is still installed.
  ~TFormCloseQueryFuncHelper() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TFormCloseQueryFuncHelper"); }

  // The form's close-query handler before this helper chained in.
  TOldFormcloseProc FOldFormcloseProc;

  // The handler installed on the form: closing is allowed only when no
  // wait is owned by the form and no wait box stands on it; then the
  // previous handler decides.
  void FormCloseQuery(vcl::TComponent* sender, bool& can_close);

 private:
  vcl::TForm* form_ = nullptr;
};

}  // namespace tabulon::services
