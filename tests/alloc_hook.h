// Counts and fails the library's malloc() calls. The test binaries are linked
// with -Wl,--wrap=malloc against a static copy of the library, so every
// malloc() call in the library (and in the tests) passes through here; other
// heap users such as operator new are not seen.
#ifndef INISTORE_TESTS_ALLOC_HOOK_H
#define INISTORE_TESTS_ALLOC_HOOK_H

#include <cstddef>

namespace alloc_hook {

// Number of malloc() calls made by this thread since the last reset().
std::size_t calls();

// Clears the count and any pending failure for this thread.
void reset();

// Makes this thread's next `after` malloc() calls succeed and the one after
// them return NULL; later calls succeed again.
void failAfter(std::size_t after);

}  // namespace alloc_hook

#endif
