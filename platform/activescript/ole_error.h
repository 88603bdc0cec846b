// EOleSysError: the COM error the platform raises when a COM call fails
// (an engine class not registered, an interface refused, a late-bound call
// that failed), with the call's HRESULT; and OleCheck, which raises it for
// a failed result. Thread rules: none (a plain exception value).
#pragma once

#include <QString>

#include "platform/com/com_types.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::vcl {

class EOleSysError : public Exception {
 public:
  // The message is the error's system text for `code`.
  explicit EOleSysError(HRESULT code);
  EOleSysError(const QString& message, HRESULT code) : Exception(message), code_(code) {}
  [[nodiscard]] HRESULT ErrorCode() const { return code_; }

 private:
  HRESULT code_;
};

// The system's text for a COM result ("Class not registered"; an unknown
// one as "OLE error 80004005").
[[nodiscard]] QString OleErrorText(HRESULT code);

// Raises EOleSysError for a failed `code`; returns it otherwise.
HRESULT OleCheck(HRESULT code);

}  // namespace tabulon::vcl
