#pragma once

#include <pthread.h>

// Starts callbacks on POSIX threads that nobody joins.
class PUNIXThreadImp
{
public:
    using Callback = void (*)(void* userData);

    // Runs the callback with the user pointer on a new detached thread and
    // returns at once. A failed thread creation raises GSimpleException 40254
    // (EINVAL), 40253 (EAGAIN) or 40256 (anything else); no thread runs then.
    static void StartDetachedThread(Callback callback, void* userData);

    static pthread_t GetCurrentThread();
};
