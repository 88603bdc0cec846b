// Answering the picker and its dialogs under test: a form responder that
// waits until the form is the active window (so its shortcuts reach it)
// before it acts.
#pragma once

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "platform/vcl/form.h"
#include "services/gui/modal_form.h"

namespace tabulon::viewer::testing {

inline services::ScopedModalFormResponder Respond(std::function<void(vcl::TForm&)> answer) {
  return services::ScopedModalFormResponder([answer = std::move(answer)](vcl::TForm& form) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << qPrintable(form.ClassName());
    answer(form);
  });
}

}  // namespace tabulon::viewer::testing
