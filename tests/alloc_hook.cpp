#include "alloc_hook.h"

extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__wrap_malloc(std::size_t size);
extern "C" void __real_free(void *block);
extern "C" void __wrap_free(void *block);
extern "C" void *__real_realloc(void *block, std::size_t size);
extern "C" void *__wrap_realloc(void *block, std::size_t size);
extern "C" void *__real_calloc(std::size_t count, std::size_t size);
extern "C" void *__wrap_calloc(std::size_t count, std::size_t size);

namespace {
thread_local std::size_t callCount = 0;
thread_local std::size_t failureCount = 0;
thread_local std::size_t freeCount = 0;
thread_local std::ptrdiff_t blockCount = 0;  // blocks obtained less blocks freed
thread_local std::size_t failAt = 0;         // 1-based call number to fail; 0 for none
thread_local std::size_t largestSize = 0;    // of the malloc() and realloc() calls
}  // namespace

extern "C" void *__wrap_malloc(std::size_t size) {
  ++callCount;
  largestSize = size > largestSize ? size : largestSize;
  if (failAt != 0 && callCount == failAt) {
    failAt = 0;
    ++failureCount;
    return nullptr;
  }
  void *block = __real_malloc(size);
  if (block == nullptr) {
    ++failureCount;
  } else {
    ++blockCount;
  }
  return block;
}

// An optimising compiler turns a malloc() whose block is then cleared into
// calloc(): it counts, and fails, as the malloc() it stands for.
extern "C" void *__wrap_calloc(std::size_t count, std::size_t size) {
  ++callCount;
  largestSize = count * size > largestSize ? count * size : largestSize;
  if (failAt != 0 && callCount == failAt) {
    failAt = 0;
    ++failureCount;
    return nullptr;
  }
  void *block = __real_calloc(count, size);
  if (block == nullptr) {
    ++failureCount;
  } else {
    ++blockCount;
  }
  return block;
}

// A realloc() of a block moves it or grows it in place: the blocks held stay
// as they were, unless it makes a new one from NULL. Sizes of 0 are not seen.
extern "C" void *__wrap_realloc(void *block, std::size_t size) {
  ++callCount;
  largestSize = size > largestSize ? size : largestSize;
  if (failAt != 0 && callCount == failAt) {
    failAt = 0;
    ++failureCount;
    return nullptr;
  }
  void *moved = __real_realloc(block, size);
  if (moved == nullptr) {
    ++failureCount;
  } else if (block == nullptr) {
    ++blockCount;
  }
  return moved;
}

extern "C" void __wrap_free(void *block) {
  if (block != nullptr) {
    ++freeCount;
    --blockCount;
  }
  __real_free(block);
}

namespace alloc_hook {

std::size_t calls() { return callCount; }

std::size_t failures() { return failureCount; }

std::size_t frees() { return freeCount; }

std::ptrdiff_t live() { return blockCount; }

std::size_t largest() { return largestSize; }

void reset() {
  callCount = 0;
  failureCount = 0;
  freeCount = 0;
  blockCount = 0;
  failAt = 0;
  largestSize = 0;
}

void failAfter(std::size_t after) { failAt = callCount + after + 1; }

void cancelFailure() { failAt = 0; }

}  // namespace alloc_hook
