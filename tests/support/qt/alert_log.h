// AlertLog: captures the desktop alerts a test causes instead of showing
// them, for the life of the object (the previous sink comes back after).
#pragma once

#include <QStringList>

#include <utility>
#include <vector>

#include "services/gui/show_hint.h"

namespace tabulon::testing {

struct AlertLog {
  std::vector<services::HintRequest> requests;
  services::HintSink previous = services::SetHintSink([this](const services::HintRequest& request) {
    requests.push_back(request);
    return true;
  });
  ~AlertLog() { services::SetHintSink(std::move(previous)); }
  [[nodiscard]] QStringList Messages() const {
    QStringList messages;
    for (const services::HintRequest& request : requests) messages.append(request.message);
    return messages;
  }
};

}  // namespace tabulon::testing
