// The test program's operator new and delete, on malloc and free, with the
// countdown that makes one chosen allocation fail.
#include "tests/engine/dataset/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace {

int64_t g_countdown = 0;  // 0: no failure armed
bool g_happened = false;

// True when this allocation is the one chosen to fail.
bool FailsNow() {
  if (g_countdown == 0 || --g_countdown != 0) return false;
  g_happened = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (FailsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace tabulon::testing {

FailingAllocation::FailingAllocation(int64_t nth) {
  g_happened = false;
  g_countdown = nth;
}

FailingAllocation::~FailingAllocation() { g_countdown = 0; }

bool FailingAllocation::happened() const { return g_happened; }

}  // namespace tabulon::testing

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// What a no-throw new calls when the constructor it ran for throws.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
