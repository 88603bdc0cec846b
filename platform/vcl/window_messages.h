// Window handles and messages for code that drives GUI objects from other
// threads: a handle names a receiver by a 64-bit id that is never reused,
// SendMessage runs the receiver on the GUI thread and returns its answer,
// PostMessage queues it, and each thread has a queue of thread messages
// it can wait on.
//
// Ownership and threads: the registry does not own receivers. A receiver
// lives on the GUI thread and releases its handle before it is destroyed;
// AllocateHandle and ReleaseHandle may be called from any thread. A message
// for a handle that is gone by the time it is delivered is dropped (Send
// then answers 0). Thread queues exist from a thread's first call of any
// queue function (GetCurrentThreadId included) until the thread ends.
// No lock is held while a receiver runs or while a thread waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tabulon::vcl {

using HWND = uint64_t;  // 0 = no window
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;

// Something that answers window messages. Called on the GUI thread only.
class TMessageReceiver {
 public:
  virtual LRESULT WindowMessage(uint32_t message, WPARAM wparam, LPARAM lparam) = 0;

 protected:
  ~TMessageReceiver() = default;
};

// A fresh handle for `receiver` (never 0, never one given before).
[[nodiscard]] HWND AllocateHandle(TMessageReceiver* receiver);
// Forgets the handle; messages still queued for it are dropped.
void ReleaseHandle(HWND handle);
// True while the handle names a receiver.
[[nodiscard]] bool IsWindow(HWND handle);

// Runs the receiver on the GUI thread and returns its answer: in place on
// the GUI thread, else by a blocking call (the GUI thread must be free to
// run it). 0 when the handle is gone.
LRESULT SendMessage(HWND handle, uint32_t message, WPARAM wparam, LPARAM lparam);
// Queues the message for the GUI thread; false when the handle is gone or
// there is no application to deliver it.
bool PostMessage(HWND handle, uint32_t message, WPARAM wparam, LPARAM lparam);

// ---- Thread messages.
struct TThreadMessage {
  uint32_t message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

// The calling thread's id (never 0); gives the thread its queue.
[[nodiscard]] uint64_t GetCurrentThreadId();
// Appends to that thread's queue and wakes it when it waits; false when no
// thread with that id has a queue.
bool PostThreadMessage(uint64_t thread_id, uint32_t message, WPARAM wparam, LPARAM lparam);
// Takes the oldest message of the calling thread's queue, if any.
[[nodiscard]] std::optional<TThreadMessage> PeekThreadMessage();
// Takes the oldest message, waiting up to `timeout` for one.
[[nodiscard]] std::optional<TThreadMessage> WaitThreadMessage(std::chrono::milliseconds timeout);

}  // namespace tabulon::vcl
