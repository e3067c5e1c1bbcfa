// Runs a service until a process signal stops it, then checks that writing to
// a pipe nobody reads gives EPIPE. Prints "ready" once the run loop turns.
// Exit 0: the loop ended, ServiceMain returned 0 and the write gave EPIPE.

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "server/core/GService.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int kFastIdleSignal = 101;

class ReadyAnnouncer : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t, const GEmptyMessage&) override
    {
        if (mAnnounced)
            return;
        mAnnounced = true;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    }

private:
    bool mAnnounced = false;
};
} // namespace

int main(int argc, char** argv)
{
    GService service(argc, argv);
    ReadyAnnouncer announcer;
    announcer.Listen(kFastIdleSignal);
    const int result = service.Run();
    if (result != 0)
        return 10 + result;

    int ends[2];
    if (::pipe(ends) != 0)
        return 2;
    ::close(ends[0]);
    const ssize_t written = ::write(ends[1], "x", 1);
    const int error = errno;
    ::close(ends[1]);
    return written < 0 && error == EPIPE ? 0 : 3;
}
