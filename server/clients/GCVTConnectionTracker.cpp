/*
 * Keeps the table of connected clients and user activity, and ages old records out of it.
 * Operations that need the time read it first, then lock mMutex and work on mTable; an entry
 * changed in place is passed to Refresh before the lock is left. The slow-idle signal posts a
 * clean-up through mSources, which runs as an active object and removes records older than the
 * preferences allow. The group index is separate state under its own mutex.
 */
#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/core/GFoundationSignals.h"
#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GCVCActiveObject.h"
#include "server/settings/GCVTPreferences.h"

#include <utility>

namespace
{
constexpr int32_t kSupportedMajorVersion = 1;
constexpr int32_t kSupportedMinorVersion = 2;

// Holds the tracker by reference, so the tracker must outlive each clean-up that was posted and
// has not finished.
class CleanConnectionsActiveObject : public GCVCActiveObject
{
public:
    explicit CleanConnectionsActiveObject(GCVTConnectionTracker& tracker) : mTracker(tracker) {}
    void Run() override { mTracker.CleanConnections(); }

private:
    GCVTConnectionTracker& mTracker;
};

bool IsLongerThan(const GString& text, int limit)
{
    // No encoding needs more than four bytes for what UTF-8 writes in one,
    // so a huge text is refused without converting it.
    const int stored = text.GetBuffer().GetLength();
    // With a limit of 100, 404 stored bytes give 101 and are refused at once, while 403 give 100
    // and go on to the exact count in UTF-8 bytes.
    if (stored / 4 > limit)
        return true;
    return text.GetBytes(GUTF8Encoding::GetInstance()).GetLength() > limit;
}

void CheckText(bool tooLong, const char* what)
{
    if (tooLong)
        throw GCustomException(GMessageID::kGeneralException,
                               std::string("The ") + what + " is longer than " +
                                   std::to_string(GCVTConnectionTracker::kGreatestFieldBytes) + " bytes.");
}
} // namespace

// The URL is measured in the bytes it already has, the two strings as UTF-8. The first text over
// the limit throws, and a text of exactly the limit passes.
void CheckStoredTexts(const GString& userName, const GBuffer& url, const GString& additionalInfo)
{
    constexpr int limit = GCVTConnectionTracker::kGreatestFieldBytes;
    CheckText(IsLongerThan(userName, limit), "user name");
    CheckText(url.GetLength() > limit, "callback URL");
    CheckText(IsLongerThan(additionalInfo, limit), "client information");
}

// Accepts exactly 1.2. Version 1.1 or 1.3 is refused here, although GCVTConnectionInfo::IsActive
// would take either.
bool IsSupportedClientVersion(int32_t major, int32_t minor)
{
    return major == kSupportedMajorVersion && minor == kSupportedMinorVersion;
}

GCVTConnectionTracker::GCVTConnectionTracker() : GCVTConnectionTracker(Sources()) {}

GCVTConnectionTracker::GCVTConnectionTracker(Sources sources) : mSources(std::move(sources))
{
    // Started before listening, because Receive reads the stopwatch. The first clean-up is thus
    // posted only after a full period.
    mSinceCleanUp.Start();
    Listen(GFoundationSignals::kSlowIdle);
}

GCVTConnectionTracker::~GCVTConnectionTracker()
{
    StopListening(GFoundationSignals::kSlowIdle);
}

void GCVTConnectionTracker::Receive(int32_t signalID, const GEmptyMessage& /*message*/)
{
    if (signalID != GFoundationSignals::kSlowIdle)
        return;
    // Only the main thread's tick comes here, so the stopwatch has one user.
    if (mSinceCleanUp.GetElapsedSeconds() <= kCleanUpPeriodSeconds)
        return;
    // Posted rather than run here, so the tick waits neither for the table's lock nor for the pass
    // over the records. Without a post function nothing is cleaned, but the period still starts
    // anew.
    if (mSources.mPost)
        mSources.mPost(std::make_unique<CleanConnectionsActiveObject>(*this));
    mSinceCleanUp.Restart();
}

void GCVTConnectionTracker::CleanConnections()
{
    GCVTPreferences preferences;
    // Asked at each run, so a changed setting takes effect at the next clean-up; without a source
    // the defaults apply.
    if (mSources.mPreferences)
        mSources.mPreferences(preferences);
    CleanConnections(preferences);
}

void GCVTConnectionTracker::CleanConnections(const GCVTPreferences& preferences)
{
    if (!preferences.mCleanConnections)
        return;
    GDump::gDump << "GCVTConnectionTracker::Receive : Cleaning out old connections." << std::endl;
    // The interval is in hours: 2 gives 7200 seconds, and a record exactly that old stays.
    const double limit = static_cast<double>(preferences.mCleanConnectionsInterval) * kSecondsPerHour;
    // One reading serves the whole pass, so the records are all judged against the same moment.
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTable.RemoveFromLast(
        [&](const Entry& entry)
        {
            const GCVTConnectionInfo& info = entry.Info();
            GDump::gDump << info << " - " << (entry.mUpdateFailed ? "1" : "0");
            bool old = false;
            // Each kind of record ages from its own time. With a limit of 24 hours, a client that
            // registered three days ago but made a request an hour ago stays, while one that
            // disconnected 25 hours ago goes.
            if (info.IsActivityRecord())
                old = now.SecondsSince(info.mConnected) > limit;
            else if (info.mDisconnected)
                old = now.SecondsSince(info.mDisconnectionTime) > limit;
            else
                // A client that vanished without unregistering is not pushed
                // to for ever.
                old = now.SecondsSince(info.mLastSeen) > limit;
            if (old)
                GDump::gDump << " - cleaned";
            GDump::gDump << std::endl;
            return old;
        });
}

void GCVTConnectionTracker::RecordRegistration(GCVTConnectionInfo record)
{
    // Checked before the lock is taken, so a text that is too long throws with the table
    // untouched.
    CheckStoredTexts(record.mUserName, record.mURL, record.mAdditionalClientInfo);
    // One reading fills all three times, and the subscriptions are emptied, so whatever the caller
    // put in these fields is lost. Without a subscription the record is not active.
    record.mLastSeen = Now();
    record.mConnected = record.mLastSeen;
    record.mDisconnectionTime = record.mLastSeen;
    record.mSubscriptions.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTable.PutRegistration(record);
}

void GCVTConnectionTracker::UnregisterClient(const GCVTClientKey& client)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Entry* entry = mTable.Find(client))
    {
        GCVTConnectionInfo& info = entry->ChangeInfo();
        info.mDisconnected = true;
        info.mDisconnectionTime = now;
        // The record itself stays, now inactive, until a clean-up finds it old enough. A client
        // that is not in the table changes nothing.
        info.mSubscriptions.RemoveAll();
        // The second argument is true in the methods that move mLastSeen forward and false in
        // those that leave it alone.
        mTable.Refresh(*entry, false);
    }
}

void GCVTConnectionTracker::AddSubscription(const GCVTClientKey& client, int32_t code)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Entry* entry = mTable.Find(client))
    {
        GCVTConnectionInfo& info = entry->ChangeInfo();
        // A code already there is not added twice, but the request still renews mLastSeen and so
        // puts off the clean-up.
        info.mSubscriptions.AppendUnique(code);
        info.mLastSeen = now;
        mTable.Refresh(*entry, true);
    }
}

bool GCVTConnectionTracker::IsRegistered(const GCVTClientKey& client)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mTable.Find(client) != nullptr;
}

bool GCVTConnectionTracker::NeedsReconnect(const GCVTClientKey& client)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Entry* entry = mTable.Find(client);
    // A client not in the table, for instance after a clean-up, has to register again. A known one
    // is told to reconnect only when an update to it has failed.
    if (entry == nullptr)
        return true;
    entry->ChangeInfo().mLastSeen = now;
    mTable.Refresh(*entry, true);
    return entry->mUpdateFailed;
}

void GCVTConnectionTracker::MarkUpdateFailed(const GCVTConnectionInfo& connection)
{
    // The argument may be an older copy of the record, so only its identifying fields are used, to
    // find the current entry. If that is gone, nothing is marked.
    const GCVTClientKey key{connection.mUserName, connection.mURL, connection.mPort, connection.mPeerAddress};
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Entry* entry = mTable.Find(key))
    {
        entry->mUpdateFailed = true;
        mTable.Refresh(*entry, false);
    }
}

void GCVTConnectionTracker::RecordUserActivity(const GString& userName, const GBuffer& peerAddress)
{
    CheckStoredTexts(userName, GBuffer(), GString());
    // The fields not set below keep their defaults; version 1.0 among them is what makes this an
    // activity record.
    GCVTConnectionInfo record;
    record.mUserName = userName;
    record.mPeerAddress = peerAddress;
    record.mConnected = Now();
    record.mDisconnectionTime = record.mConnected;
    record.mLastSeen = record.mConnected;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTable.PutActivity(record);
}

void GCVTConnectionTracker::GetConnections(GTable<GCVTConnectionInfo>& outConnections)
{
    outConnections.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The records are copied out, so the caller can read them after the lock is left.
    for (const Entry& entry : mTable.GetEntries())
        outConnections.Append(entry.Info());
}

void GCVTConnectionTracker::GetActiveConnectionsByUser(
    std::vector<std::shared_ptr<const GCVTConnectionInfo>>& outConnections, std::vector<int>& outStarts)
{
    outConnections.clear();
    outStarts.clear();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The caller gets shared pointers, so these records stay alive after the lock is left, even if
    // the table drops them.
    mTable.GetActiveConnectionsByUser(outConnections, outStarts);
}

std::shared_ptr<const GCVTIndexedGroups> GCVTConnectionTracker::GetGroupIndex()
{
    std::lock_guard<std::mutex> lock(mGroupIndexMutex);
    // The returned pointer keeps this index alive for the caller even when SetGroupIndex replaces
    // it meanwhile.
    return mGroupIndex;
}

void GCVTConnectionTracker::SetGroupIndex(std::shared_ptr<const GCVTIndexedGroups> index)
{
    // Declared before the lock, so it is destroyed after it; freeing a large index then does not
    // hold up GetGroupIndex.
    std::shared_ptr<const GCVTIndexedGroups> old;
    std::lock_guard<std::mutex> lock(mGroupIndexMutex);
    // The old one is freed once the lock is left.
    old = std::exchange(mGroupIndex, std::move(index));
}

void GCVTConnectionTracker::GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers)
{
    outUsers.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTable.GetSubscribedUsers(outUsers);
}

void GCVTConnectionTracker::GetUserConnections(const GString& userName,
                                               GTable<GCVTConnectionInfo>& outConnections)
{
    outConnections.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mTable.GetUserConnections(userName, outConnections);
}

bool GCVTConnectionTracker::HasConnectedClients()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mTable.HasActive();
}

void GCVTConnectionTracker::SetClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClock = std::move(clock);
}

GDateTime GCVTConnectionTracker::Now()
{
    // The clock is copied under the lock and called outside it, so a slow clock does not block the
    // table. This holds only while the caller does not own mMutex itself, which is why the methods
    // above call Now before locking.
    Clock clock;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        clock = mClock;
    }
    return clock ? clock() : GDateTime(true);
}
