// The wait cursor's per-target stacks.
#include "services/gui/wait_cursor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tabulon::services {
namespace {

struct TargetStack {
  QPointer<QWidget> control;  // null for the screen
  vcl::TCursor original = vcl::crDefault;
  std::vector<uint64_t> guards;  // live guards, oldest first
};

// Keyed by the control's address (null for the screen); an entry whose
// control is gone is reset before reuse.
std::map<const QWidget*, TargetStack>& Stacks() {
  static std::map<const QWidget*, TargetStack> stacks;
  return stacks;
}

uint64_t g_next_id = 1;

vcl::TCursor CurrentCursor(QWidget* control) {
  return control == nullptr ? vcl::ScreenCursor() : vcl::ControlCursor(*control);
}

void SetCursor(QWidget* control, vcl::TCursor cursor) {
  if (control == nullptr) vcl::SetScreenCursor(cursor);
  else vcl::SetControlCursor(*control, cursor);
}

}  // namespace

TWaitCursor::TWaitCursor(QWidget* owner) : owner_(owner), on_screen_(owner == nullptr), id_(g_next_id++) {
  old_cursor_ = CurrentCursor(owner);
  TargetStack& stack = Stacks()[owner];
  if (!on_screen_ && stack.control.isNull()) stack = TargetStack{};
  if (stack.guards.empty()) {
    stack.control = owner;
    stack.original = old_cursor_;
  }
  stack.guards.push_back(id_);
  SetCursor(owner, vcl::crHourGlass);
}

TWaitCursor::~TWaitCursor() {
  auto& stacks = Stacks();
  const QWidget* key = on_screen_ ? nullptr : owner_.data();
  if (!on_screen_ && key == nullptr) return;  // the control is gone
  auto it = stacks.find(key);
  if (it == stacks.end()) return;
  auto& guards = it->second.guards;
  guards.erase(std::remove(guards.begin(), guards.end(), id_), guards.end());
  if (guards.empty()) {
    SetCursor(owner_.data(), it->second.original);
    stacks.erase(it);
  }
}

}  // namespace tabulon::services
