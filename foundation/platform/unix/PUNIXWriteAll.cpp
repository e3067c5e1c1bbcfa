/*
 * Loops over write until the whole buffer is out or a call fails.
 */
#include "foundation/platform/unix/PUNIXWriteAll.h"

#include <unistd.h>

#include "foundation/platform/unix/PUNIXRetry.h"

int PUNIXWriteAll(int descriptor, const char* data, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t written = PUNIXRetry(::write, descriptor, data, length);
        if (written < 0)
            return errno;
        // With 10 bytes and 4 written, the next call starts at byte 4 with 6 left.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}
