#pragma once

// The kit's small system helpers: it links no foundation, so it keeps its
// own descriptor owner and EINTR retry.

#include <cerrno>
#include <unistd.h>

namespace gnkit
{
template <class Call> auto RetryOnInterrupt(Call&& call) -> decltype(call())
{
    for (;;)
    {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

class UniqueDescriptor
{
public:
    explicit UniqueDescriptor(int fd) : mFD(fd) {}
    ~UniqueDescriptor()
    {
        if (mFD >= 0)
            close(mFD);
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int Get() const { return mFD; }
    int Release()
    {
        const int fd = mFD;
        mFD = -1;
        return fd;
    }

private:
    int mFD;
};
} // namespace gnkit
