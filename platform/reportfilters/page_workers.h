// Pages made on worker threads and taken in page order: each page is
// unpacked and turned into a result (a drawn, encoded picture) on a worker,
// and the caller's thread takes the results one after another, page 1
// first. Internal to the report filters library.
// Threads: Make runs on workers (it gets its own copy of the page), Take on
// the calling thread. A bounded number of pages is in flight, so memory
// stays bounded. The first failing page (in page order) fails the run with
// its own exception, as a run page by page would.
#pragma once

#include <QByteArray>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"

namespace tabulon::reportfilters::internal {

// Threads a run uses: the processors this process may run on, at most 4.
[[nodiscard]] int PageWorkerCount();

template <typename Result>
struct PageWork {
  // The result of page `number`; may throw. Runs on a worker thread.
  std::function<Result(const report::TQRPage& page, int number)> make;
  // Takes the result of page `number`, in page order, on the caller's thread.
  std::function<void(int number, Result result)> take;
};

// Runs `work` over pages 1 to PageCount of `pages`.
template <typename Result>
void RunPagesInOrder(const report::TQRPrinter& pages, const PageWork<Result>& work) {
  const int count = pages.PageCount();
  if (count < 1) return;
  const int workers = std::min(PageWorkerCount(), count);
  const int window = workers * 2;  // pages made but not yet taken, at most

  // The packed pages are copied on this thread (implicitly shared bytes);
  // workers unpack their own copies.
  std::vector<QByteArray> packed;
  packed.reserve(static_cast<size_t>(count));
  for (int n = 1; n <= count; ++n) packed.push_back(pages.PackedPage(n));

  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, Slot> done;
  int next = 1;   // the next page a worker starts
  int taken = 0;  // pages the caller has taken
  bool stop = false;

  auto worker = [&] {
    for (;;) {
      int number = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next > count || next <= taken + window; });
        if (stop || next > count) return;
        number = next++;
      }
      Slot slot;
      try {
        report::TQRPage page;
        if (!report::UnpackPage(packed[static_cast<size_t>(number - 1)], &page)) page = report::TQRPage();
        slot.result.emplace(work.make(page, number));
      } catch (...) {
        slot.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        done.emplace(number, std::move(slot));
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  };
  try {
    for (int i = 0; i < workers; ++i) threads.emplace_back(worker);
    for (int number = 1; number <= count; ++number) {
      Slot slot;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done.count(number) != 0; });
        auto it = done.find(number);
        slot = std::move(it->second);
        done.erase(it);
      }
      if (slot.error) std::rethrow_exception(slot.error);
      work.take(number, std::move(*slot.result));
      {
        std::lock_guard lock(mutex);
        taken = number;
      }
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace tabulon::reportfilters::internal
