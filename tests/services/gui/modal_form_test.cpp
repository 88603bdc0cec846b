// The modal loop of a form: it ends when the form is closed, but not when
// the form is only minimised (the window system hides it then, yet it is
// still open).
#include "services/gui/modal_form.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "platform/vcl/form.h"

namespace tabulon::services {
namespace {

class PlainForm : public vcl::TForm {
 public:
  PlainForm() : vcl::TForm(nullptr, QStringLiteral("TPlainForm")) {}
};

TEST(ModalForm, EndsWhenClosedNotWhenMinimised) {
  struct Case {
    const char* what;
    bool minimise_first;
  };
  for (const Case& c : {Case{"closed", false}, Case{"minimised, then closed", true}}) {
    PlainForm form;
    bool closed_by_timer = false;
    if (c.minimise_first) QTimer::singleShot(0, &form, [&form] { form.showMinimized(); });
    QTimer::singleShot(50, &form, [&] {
      closed_by_timer = true;
      form.close();
    });
    ShowModalForm(form);
    EXPECT_TRUE(closed_by_timer) << c.what << ": the loop ended before the form was closed";
    EXPECT_FALSE(form.isVisible()) << c.what;
  }
}

}  // namespace
}  // namespace tabulon::services
