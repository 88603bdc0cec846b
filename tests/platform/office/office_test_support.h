// Test helpers for the office stand-ins and the exports over them: a fault
// script on the operation seam (records every operation, fails the chosen
// one) and a recorder installed as the document opener. Both restore what
// was installed before when they go.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <utility>

#include "platform/office/document_opener.h"
#include "platform/rtl/exceptions.h"
#include "platform/xls/xls_file.h"

namespace tabulon::office::testing {

class TFaultScript {
 public:
  // `fail`: the operation that raises "injected failure" (empty: none).
  explicit TFaultScript(std::string fail = {}) : fail_(std::move(fail)) {
    previous_ = xls::SetOperationFaultHook([this](std::string_view operation) {
      calls.append(QString::fromUtf8(operation.data(), static_cast<qsizetype>(operation.size())));
      if (!fail_.empty() && operation == fail_) throw vcl::Exception(QStringLiteral("injected failure"));
    });
  }
  ~TFaultScript() { xls::SetOperationFaultHook(std::move(previous_)); }
  TFaultScript(const TFaultScript&) = delete;
  TFaultScript& operator=(const TFaultScript&) = delete;

  QStringList calls;  // every operation seen, in order

 private:
  std::string fail_;
  xls::TOperationFaultHook previous_;
};

class TOpenerRecorder {
 public:
  TOpenerRecorder() {
    previous_ = SetDocumentOpener([this](const QString& file) { opened.append(file); });
  }
  ~TOpenerRecorder() { SetDocumentOpener(std::move(previous_)); }
  TOpenerRecorder(const TOpenerRecorder&) = delete;
  TOpenerRecorder& operator=(const TOpenerRecorder&) = delete;

  QStringList opened;

 private:
  TDocumentOpener previous_;
};

}  // namespace tabulon::office::testing
