/*
 * Makes the names and values that a benchmark inserts and keeps the last set: textsFor() gives it
 * back while kind and count match, else makeTexts() lays out a new one in a single block, where
 * makeText() fills one slot of fixed size at a time.
 */
#include "texts.h"

#include <cstdio>
#include <cstring>
#include <memory>

const char *textKindName(TextKind kind) {
  switch (kind) {
    case TextKind::Short:
      return "short";
    case TextKind::Padded:
      return "padded";
    case TextKind::Long:
      return "long";
    case TextKind::Over:
      return "over";
  }
  return "?";
}

static std::size_t textLength(TextKind kind) {
  switch (kind) {
    case TextKind::Short:
      return 10;
    case TextKind::Padded:
      return 18;
    case TextKind::Long:
      return 1000;
    case TextKind::Over:
      return 1500;
  }
  return 0;
}

// Writes prefix and the seven digits of index, padded for the kind, into out,
// which has room for textLength(kind) characters and the terminator.
static void makeText(char *out, TextKind kind, const char *prefix, std::size_t index) {
  const std::size_t length = textLength(kind);
  char core[16];
  // The remainder keeps the number at seven digits, so that core is 10 characters, as in
  // "key0000042", and fits its 16 bytes.
  std::snprintf(core, sizeof core, "%s%07zu", prefix, index % 10000000);
  const std::size_t coreLength = std::strlen(core);
  if (kind == TextKind::Padded) {
    std::memcpy(out, "  \t ", 4);
    std::memcpy(out + 4, core, coreLength);
    std::memcpy(out + 4 + coreLength, " \t  ", 4);
  } else {
    std::memcpy(out, core, coreLength);
    for (std::size_t i = coreLength; i < length; ++i) {
      out[i] = static_cast<char>('a' + i % 26);
    }
  }
  out[length] = '\0';
}

static Texts makeTexts(TextKind kind, std::size_t count) {
  Texts texts;
  texts.kind = kind;
  texts.count = count;
  const std::size_t stride = textLength(kind) + 1;
  // Sized once, before names and values point into it: growing it later would leave them dangling.
  // Short texts take 11 bytes each with the terminator.
  texts.storage.resize(2 * count * stride);
  texts.names.resize(count);
  texts.values.resize(count);
  char *next = texts.storage.data();
  for (std::size_t i = 0; i < count; ++i) {
    makeText(next, kind, "key", i);
    texts.names[i] = next;
    next += stride;
    makeText(next, kind, "val", i);
    texts.values[i] = next;
    next += stride;
  }
  return texts;
}

const Texts &textsFor(TextKind kind, std::size_t count) {
  static std::unique_ptr<Texts> last;
  if (!last || last->kind != kind || last->count != count) {
    // Frees the old set before the new one is built; references given earlier end here.
    last.reset();
    last = std::make_unique<Texts>(makeTexts(kind, count));
  }
  return *last;
}
