/*
 * Runs a callback on a new detached thread by handing pthread_create a heap record that
 * ThreadEntry unpacks and frees.
 */
#include "foundation/platform/unix/PUNIXThreadImp.h"

#include <cerrno>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"

namespace
{

struct StartRecord
{
    PUNIXThreadImp::Callback callback;
    void* userData;
};

void* ThreadEntry(void* argument)
{
    // The record belongs to this thread; the caller let go of it at start.
    StartRecord* record = static_cast<StartRecord*>(argument);
    record->callback(record->userData);
    delete record;
    return nullptr;
}

int MessageForCreateError(int error)
{
    switch (error)
    {
    case EINVAL:
        return GMessageID::kThreadInvalidValue;
    case EAGAIN:
        return GMessageID::kThreadResources;
    default:
        return GMessageID::kThreadCreation;
    }
}

} // namespace

void PUNIXThreadImp::StartDetachedThread(Callback callback, void* userData)
{
    // On the heap because this method may return before the new thread reads the record.
    StartRecord* record = new StartRecord{callback, userData};
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, &ThreadEntry, record);
    // pthread_create returns its error instead of setting errno. ThreadEntry never ran, so the
    // record is still owned here.
    if (error != 0)
    {
        delete record;
        throw GSimpleException(MessageForCreateError(error));
    }
    pthread_detach(thread);
}

pthread_t PUNIXThreadImp::GetCurrentThread()
{
    return pthread_self();
}
