/*
 * Works through a queue of folders on a worker thread that ends when the queue is empty and is
 * started again by the next addition. mLock guards the queue, the problem texts and both flags,
 * and is released during the server call so that callers are not held up by it. mBusy tells
 * whether the worker will still look at the queue, which isRunning cannot tell while the thread is
 * ending.
 */
#include "admin/tools/GCVATPathVerifier.h"

#include "admin/tools/ToolCalls.h"

using GCVAServiceSoap::QCManagerProxy;

namespace
{
void RemoveEvery(GTable<GPathName>& queue, const GPathName& path)
{
    // Going backwards keeps the indices still to be visited valid after a removal.
    for (int i = queue.GetCount() - 1; i >= 0; --i)
    {
        if (queue[i] == path)
            queue.Remove(i);
    }
}
} // namespace

GCVATPathVerifier::GCVATPathVerifier(QObject* parent) : QThread(parent)
{
    RegisterAdminMetaTypes();
}

GCVATPathVerifier::~GCVATPathVerifier()
{
    if (isRunning())
    {
        QWriteLocker locker(&mLock);
        mQueue.RemoveAll();
        // Keeps the result of the check in hand from being stored or signalled. The lock must be
        // released before wait, since the worker needs it to finish.
        mStopping = true;
    }
    wait();
}

void GCVATPathVerifier::Enqueue(const GPathName& path)
{
    // Moves a folder already queued to the front: adding C to A, B, C gives C, A, B.
    RemoveEvery(mQueue, path);
    mQueue.Insert(0, path);
}

void GCVATPathVerifier::StartIfIdle()
{
    if (mBusy)
        return;
    // The worker may still be on its way out of run.
    wait();
    if (mQueue.IsEmpty())
        return;
    mBusy = true;
    start(QThread::InheritPriority);
}

void GCVATPathVerifier::AddPath(const GPathName& path)
{
    QWriteLocker locker(&mLock);
    Enqueue(path);
    StartIfIdle();
}

void GCVATPathVerifier::AddPaths(const GTable<GPathName>& paths)
{
    QWriteLocker locker(&mLock);
    // Each folder goes to the front, so the last is queued first: X, Y added to a queue holding Q
    // gives X, Y, Q.
    for (int i = paths.GetCount() - 1; i >= 0; --i)
        Enqueue(paths[i]);
    StartIfIdle();
}

void GCVATPathVerifier::GetError(const GPathName& path, GString& outError)
{
    QReadLocker locker(&mLock);
    if (const GString* text = mErrors.FindValue(path))
        outError = *text;
}

bool GCVATPathVerifier::HasAnyError(const GTable<GPathName>& paths)
{
    QReadLocker locker(&mLock);
    // Only finished checks count; a folder still queued for its first check has no error here.
    for (const GPathName& path : paths)
    {
        if (mErrors.Contains(path))
            return true;
    }
    return false;
}

bool GCVATPathVerifier::Check(const GPathName& path, GString& outProblem)
{
    GCVASResult<GLngString> result;
    std::string soapPath;
    ConvertPathToSoap(path, soapPath);
    const bool succeeded = CallServer([&soapPath](QCManagerProxy& p, GCVAServiceSoap::LngStringRV& answer)
                                      { return p.CheckPath(soapPath, answer); },
                                      result, "Check paths");
    if (!succeeded)
        return false;
    // An error reported by the server takes precedence over the returned text; an empty outProblem
    // means that the folder has no problem.
    outProblem = !result.mError.IsEmpty() ? result.mError.GetText() : result.mValue.GetText();
    return true;
}

void GCVATPathVerifier::run()
{
    // Once mBusy is cleared the lock is not taken again: AddPath may hold it
    // while it waits for this thread to end.
    GPathName path;
    mLock.lockForWrite();
    bool busy = !mQueue.IsEmpty();
    if (busy)
        path = mQueue[0];
    else
        mBusy = false;
    mLock.unlock();

    while (busy)
    {

        GString problem;
        const bool checked = Check(path, problem);

        mLock.lockForWrite();
        // A check that did not reach the server says nothing about the folder.
        if (checked && !mStopping)
        {
            const GString* stored = mErrors.FindValue(path);
            if (!problem.IsEmpty() && (stored == nullptr || !(*stored == problem)))
            {
                mErrors.Set(path, problem);
                // Released around the signal because a directly connected slot may call GetError,
                // which takes the same non-recursive lock.
                mLock.unlock();
                emit Updated(path, problem);
                mLock.lockForWrite();
            }
            else if (problem.IsEmpty() && stored != nullptr)
            {
                mErrors.Remove(path);
                mLock.unlock();
                emit Updated(path, GString());
                mLock.lockForWrite();
            }
        }
        // Removed by value, as AddPath may have put other folders in front during the check. A
        // folder whose check failed leaves the queue too, so an unreachable server causes no
        // endless retry.
        RemoveEvery(mQueue, path);
        // The empty test and the clearing of mBusy share one lock, so a folder added at any moment
        // is either seen here or starts a new run.
        busy = !mQueue.IsEmpty();
        if (busy)
            path = mQueue[0];
        else
            mBusy = false;
        mLock.unlock();
    }
}
