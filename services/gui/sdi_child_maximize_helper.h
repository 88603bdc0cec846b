// TSDIChildMaximizeHelper: keeps a maximised secondary form from covering a
// main window that is a strip at the top of its monitor. Owned by the form
// it watches; chains itself into the form's resize handler.
//
// Ownership: the form owns the helper and frees it; freeing it earlier
// puts the form's previous resize handler back when the form's handler is
// still the helper's own. GUI thread only.
#pragma once

#include "platform/rtl/component.h"
#include "platform/vcl/form.h"

namespace tabulon::services {

class TSDIChildMaximizeHelper : public vcl::TComponent {
 public:
  // `owner` must be a form: anything else raises vcl::Exception with
  // "Родителем для TSDIChildMaximizeHelper должен быть объект класса TForm".
  explicit TSDIChildMaximizeHelper(vcl::TComponent* owner);
  ~TSDIChildMaximizeHelper() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TSDIChildMaximizeHelper"); }

  // The form's resize handler from before this helper chained in.
  [[nodiscard]] const vcl::TNotifyEvent& OldOnFormResize() const { return FOldOnFormResize; }

 private:
  void FormResize(vcl::TComponent* sender);
  void KeepBelowMainStrip();

  vcl::TForm* form_ = nullptr;
  vcl::TNotifyEvent FOldOnFormResize;
  bool adjusting_ = false;  // our own move of the form is running
};

// The message both position components raise for an owner that is no form.
[[nodiscard]] QString NoFormOwnerMessage(const QString& class_name);

}  // namespace tabulon::services
