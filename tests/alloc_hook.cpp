#include "alloc_hook.h"

extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size);
extern "C" void __real_free(void *block);
extern "C" void __wrap_free(void *block);

namespace {
thread_local std::size_t callCount = 0;
thread_local std::size_t failureCount = 0;
thread_local std::size_t freeCount = 0;
thread_local std::size_t failAt = 0;  // 1-based call number to fail; 0 for none
}  // namespace

extern "C" void *__wrap_malloc(std::size_t size) {
  ++callCount;
  if (failAt != 0 && callCount == failAt) {
    failAt = 0;
    ++failureCount;
    return nullptr;
  }
  void *block = __real_malloc(size);
  if (block == nullptr) {
    ++failureCount;
  }
  return block;
}

extern "C" void __wrap_free(void *block) {
  if (block != nullptr) {
    ++freeCount;
  }
  __real_free(block);
}

namespace alloc_hook {

std::size_t calls() { return callCount; }

std::size_t failures() { return failureCount; }

std::size_t frees() { return freeCount; }

std::ptrdiff_t live() {
  return static_cast<std::ptrdiff_t>(callCount - failureCount) -
         static_cast<std::ptrdiff_t>(freeCount);
}

void reset() {
  callCount = 0;
  failureCount = 0;
  freeCount = 0;
  failAt = 0;
}

void failAfter(std::size_t after) { failAt = callCount + after + 1; }

void cancelFailure() { failAt = 0; }

}  // namespace alloc_hook
