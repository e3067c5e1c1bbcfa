/*
 * Moves a function onto a new detached pthread. Start owns the heap copy until pthread_create has
 * succeeded; Run, the thread's entry, then owns it and deletes it once the body has returned.
 */
#include "server/core/platform/PLinuxDetachedThread.h"

#include <memory>
#include <system_error>

#include <pthread.h>

namespace PLinuxDetachedThread
{
namespace
{
void* Run(void* argument)
{
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}
} // namespace

void Start(std::function<void()> body, size_t stackBytes)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result == 0)
    {
        // A size the system refuses comes back in result: the later steps are skipped, the
        // attributes are still destroyed, and Start throws.
        result = pthread_attr_setstacksize(&attributes, stackBytes);
        if (result == 0)
            result = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        if (result == 0)
            result = pthread_create(&thread, &attributes, &Run, owned.get());
        pthread_attr_destroy(&attributes);
    }
    if (result != 0)
        throw std::system_error(std::error_code(result, std::generic_category()), "pthread_create");
    // The thread owns the body now.
    owned.release();
}
} // namespace PLinuxDetachedThread
