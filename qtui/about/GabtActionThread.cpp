/*
 * Runs one stored function with its tool on a worker thread that GetInstance() creates; SetAction
 * has to come before start(), because run() reads both members without a lock.
 */
#include "qtui/about/GabtActionThread.h"

#include <memory>

namespace
{
std::unique_ptr<GabtActionThread> sThread;
}

GabtActionThread::GabtActionThread() = default;

GabtActionThread::~GabtActionThread()
{
    // Qt does not allow a QThread to be destroyed while it runs.
    wait();
}

void GabtActionThread::SetAction(Action action, GabtAboutTool* tool)
{
    mAction = action;
    mTool = tool;
}

GabtActionThread* GabtActionThread::GetInstance()
{
    if (!sThread)
        sThread = std::make_unique<GabtActionThread>();
    return sThread.get();
}

void GabtActionThread::run()
{
    if (mAction == nullptr)
        return;
    // An action's failure ends the action, never the thread.
    try
    {
        mAction(mTool);
    }
    catch (...)
    {
    }
}
