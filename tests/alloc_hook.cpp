#include "alloc_hook.h"

extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size);

namespace {
thread_local std::size_t callCount = 0;
thread_local std::size_t failAt = 0;  // 1-based call number to fail; 0 for none
}  // namespace

extern "C" void *__wrap_malloc(std::size_t size) {
  ++callCount;
  if (failAt != 0 && callCount == failAt) {
    failAt = 0;
    return nullptr;
  }
  return __real_malloc(size);
}

namespace alloc_hook {

std::size_t calls() { return callCount; }

void reset() {
  callCount = 0;
  failAt = 0;
}

void failAfter(std::size_t after) { failAt = callCount + after + 1; }

}  // namespace alloc_hook
