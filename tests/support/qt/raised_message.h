// The message of the exception an action raises, for tests that compare
// error texts: one place instead of a try/catch in every test file.
#pragma once

#include <QString>

#include <utility>

#include "platform/rtl/exceptions.h"

namespace tabulon::testing {

// Runs `action`; the Message() of the E (a vcl::Exception or one derived
// from it) it raises, or `none` when it raises nothing.
template <class E = vcl::Exception, class F>
[[nodiscard]] QString RaisedMessage(F&& action, const QString& none = QString()) {
  try {
    std::forward<F>(action)();
  } catch (const E& e) {
    return e.Message();
  }
  return none;
}

}  // namespace tabulon::testing
