/*
 * Keeps the tracker's connections and the groups before a change, then has Post hand them, with
 * the groups after it, to the executor; without connections neither table is copied.
 */
#include "server/clients/GCVTGroupChangePushes.h"

GCVTGroupChangePushes::GCVTGroupChangePushes(const GCVTGroupTable& before, GCVTConnectionTracker& tracker,
                                             GThreadPool<GCVCActiveObject*>& executor)
    : mTracker(tracker), mExecutor(executor)
{
    mTracker.GetActiveConnectionsByUser(mConnections, mStarts);
    if (!mConnections.empty())
        mBefore = before;
}

void GCVTGroupChangePushes::Post(const GCVTGroupTable& after)
{
    if (mConnections.empty())
        return;
    mExecutor.Post(new GCVTGroupChangeObject(std::move(mConnections), std::move(mStarts), std::move(mBefore),
                                             after, &mTracker),
                   true);
    // Emptied here, so a second Post finds no connections and returns.
    mConnections.clear();
    mStarts.clear();
}
