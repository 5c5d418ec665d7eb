/*
 * Frees the index's single block, slots and entries included; the handle stays.
 */
#include <cstdlib>

#include "iniIndex.h"
#include "inistore.h"

extern "C" int iniIndexRelease(iniIndex *index) {
  if (index == nullptr) {
    return 0;
  }
  std::free(index);
  return 1;
}
