// Closing a non-modal window a call under test shows and waits on: the
// first visible top-level window of type T (that `match` accepts, when
// given) is closed once it shows, after `look` saw it. Runs on a 20 ms
// timer in the waiting call's message loop; GUI thread only.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace tabulon::testing {

template <class T>
class CloseWhenShown {
 public:
  explicit CloseWhenShown(std::function<void(T&)> look = nullptr, std::function<bool(T&)> match = nullptr)
      : look_(std::move(look)), match_(std::move(match)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<T*>(widget);
        if (window == nullptr || !window->isVisible() || (match_ && !match_(*window))) continue;
        if (look_) look_(*window);
        window->close();
        closed = true;
        timer_.stop();
        return;
      }
    });
    timer_.start();
  }
  bool closed = false;

 private:
  std::function<void(T&)> look_;
  std::function<bool(T&)> match_;
  QTimer timer_;
};

}  // namespace tabulon::testing
