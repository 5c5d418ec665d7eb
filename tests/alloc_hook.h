// Counts and fails the library's malloc() and realloc() calls (and the
// calloc() calls that a compiler makes of a malloc() and a clearing) and
// counts its free() calls. The test binaries are linked with
// -Wl,--wrap=malloc,--wrap=realloc,--wrap=calloc,--wrap=free against a static
// copy of the library, so every such call in the library (and in the tests)
// passes through here; other heap users such as
// operator new and the shared C and C++ runtimes are not seen. The counters
// belong to the calling thread.
#ifndef INISTORE_TESTS_ALLOC_HOOK_H
#define INISTORE_TESTS_ALLOC_HOOK_H

#include <cstddef>

namespace alloc_hook {

// Number of malloc() and realloc() calls made by this thread since the last
// reset(), failed ones included.
std::size_t calls();

// Number of malloc() and realloc() calls that this thread saw fail since the
// last reset().
std::size_t failures();

// Number of free() calls with a non-null pointer made by this thread since
// the last reset().
std::size_t frees();

// Blocks this thread obtained from malloc() since the last reset() and has
// not given back with free(); negative when it freed older blocks.
std::ptrdiff_t live();

// The largest size asked of malloc() or realloc() by this thread since the
// last reset().
std::size_t largest();

// Clears the counts and any pending failure for this thread.
void reset();

// Makes this thread's next `after` malloc() or realloc() calls succeed and
// the one after them return NULL; later calls succeed again.
void failAfter(std::size_t after);

// Drops a failure that failAfter() set up and no call has met yet.
void cancelFailure();

}  // namespace alloc_hook

#endif
