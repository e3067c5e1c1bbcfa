#pragma once

// Base of the program's thread objects: Run is the thread's body. The
// implementation class supplies the way threads are started.
template <class Imp> class GThreadBase : private Imp
{
public:
    virtual ~GThreadBase() = default;
    virtual void Run() = 0;

    // Runs Run on a new detached thread. The object must stay alive until
    // Run has returned; nobody waits for the thread.
    void StartDetached() { Imp::StartDetachedThread(&GThreadBase::ThreadMain, this); }

private:
    static void ThreadMain(void* self) { static_cast<GThreadBase*>(self)->Run(); }
};
