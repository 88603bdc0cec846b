// MyNumberConvError: raised when a text that must be an integer is not one
// (the integer test of the string helpers, on request).
#pragma once

#include "platform/rtl/exceptions.h"

namespace tabulon::services {

class MyNumberConvError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

}  // namespace tabulon::services
