#include "foundation/platform/unix/PUNIXFileDescriptor.h"

#include <cerrno>
#include <unistd.h>

PUNIXFileDescriptor& PUNIXFileDescriptor::operator=(PUNIXFileDescriptor&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int PUNIXFileDescriptor::Release()
{
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    return descriptor;
}

void PUNIXFileDescriptor::Reset(int descriptor)
{
    Close();
    mDescriptor = descriptor;
}

int PUNIXFileDescriptor::Close()
{
    const int descriptor = Release();
    if (descriptor == -1 || ::close(descriptor) == 0 || errno == EINTR)
        return 0;
    return errno;
}
