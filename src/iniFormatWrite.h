#ifndef INISTORE_SRC_INIFORMATWRITE_H
#define INISTORE_SRC_INIFORMATWRITE_H

#include "inistore.h"

namespace inistore {
namespace detail {

// iniFormatWrite: writes the handle's text, exactly as iniFileFormat() gives
// it, to fd at its current offset, in one walk of the records through a
// buffer of 64 KiB on the stack: no block as long as the text is made, and
// nothing is allocated. Short writes are carried on and EINTR is retried.
//
//   ini  the handle, only read; NULL is refused.
//   fd   an open descriptor that may be written; not closed.
//
// Result: 1 when every byte of the text was written. 0 with errno EINVAL for
// a NULL handle or one that iniFileFormat() refuses, which may be found
// after some of the text has gone to fd: what was written is then not the
// text, and the caller discards it. 0 with the errno of write() when a write
// fails (EBADF, EPIPE, ENOSPC, EFBIG, EIO, ...), with part of the text
// written. The handle is not changed.
int iniFormatWrite(const iniFile *ini, int fd);

}  // namespace detail
}  // namespace inistore

#endif
