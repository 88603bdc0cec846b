// TGlobalExceptionDetailsForm: the details of a reported error: the class
// that raised it, the error's type, the form it happened in (question
// marks when none) and a memo with the time and the trace data. A tool
// window centred on its owner; Escape closes it.
//
// Ownership: a component of its owner (the exception dialog), which frees
// it after showing it. Returned widgets live as long as the form. GUI
// thread only.
#pragma once

#include "platform/vcl/form.h"

class QAction;
class QLabel;
class QPlainTextEdit;

namespace tabulon::services {

class TGlobalExceptionDetailsForm : public vcl::TForm {
  Q_OBJECT

 public:
  explicit TGlobalExceptionDetailsForm(vcl::TComponent* owner);

  QLabel* LabClass() const { return lab_class_; }
  QLabel* LabTypExcept() const { return lab_typ_except_; }
  QLabel* LabParent() const { return lab_parent_; }
  QLabel* LabNameForm() const { return lab_name_form_; }
  QLabel* Label7() const { return label7_; }
  QPlainTextEdit* MemoComment() const { return memo_comment_; }
  QAction* ActionClose() const { return action_close_; }

 private:
  QLabel* lab_class_;
  QLabel* lab_typ_except_;
  QLabel* lab_parent_;
  QLabel* lab_name_form_;
  QLabel* label7_;
  QPlainTextEdit* memo_comment_;
  QAction* action_close_;
};

}  // namespace tabulon::services
