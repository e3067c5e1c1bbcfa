#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/core/GFoundationSignals.h"
#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GCVCActiveObject.h"
#include "server/core/GCVToolsLayer.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GCVTSettingsManager.h"

namespace
{
constexpr int32_t kSupportedMajorVersion = 1;
constexpr int32_t kSupportedMinorVersion = 2;

class CleanConnectionsActiveObject : public GCVCActiveObject
{
public:
    void Run() override
    {
        if (GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker())
            tracker->CleanConnections();
    }
};

bool IsLongerThan(const GString& text, int limit)
{
    // No encoding needs more than four bytes for what UTF-8 writes in one,
    // so a huge text is refused without converting it.
    const int stored = text.GetBuffer().GetLength();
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

void CheckStoredTexts(const GString& userName, const GBuffer& url, const GString& additionalInfo)
{
    constexpr int limit = GCVTConnectionTracker::kGreatestFieldBytes;
    CheckText(IsLongerThan(userName, limit), "user name");
    CheckText(url.GetLength() > limit, "callback URL");
    CheckText(IsLongerThan(additionalInfo, limit), "client information");
}

bool IsSupportedClientVersion(int32_t major, int32_t minor)
{
    return major == kSupportedMajorVersion && minor == kSupportedMinorVersion;
}

GCVTConnectionTracker::GCVTConnectionTracker()
{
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
    GCVToolsLayer::PostActiveObject(new CleanConnectionsActiveObject());
    mSinceCleanUp.Restart();
}

void GCVTConnectionTracker::CleanConnections()
{
    GCVTPreferences preferences;
    if (GCVTSettingsManager* settings = GCVToolsLayer::GetSettingsManager())
        settings->GetPreferences(preferences);
    CleanConnections(preferences);
}

void GCVTConnectionTracker::CleanConnections(const GCVTPreferences& preferences)
{
    if (!preferences.mCleanConnections)
        return;
    GDump::gDump << "GCVTConnectionTracker::Receive : Cleaning out old connections." << std::endl;
    const double limit = static_cast<double>(preferences.mCleanConnectionsInterval) * kSecondsPerHour;
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int i = mEntries.GetCount() - 1; i >= 0; --i)
    {
        const Entry& entry = mEntries[i];
        const GCVTConnectionInfo& info = entry.mInfo;
        GDump::gDump << info << " - " << (entry.mUpdateFailed ? "1" : "0");
        bool old = false;
        if (info.IsActivityRecord())
            old = now.SecondsSince(info.mConnected) > limit;
        else if (info.mDisconnected)
            old = now.SecondsSince(info.mDisconnectionTime) > limit;
        else
            // A client that vanished without unregistering is not pushed to
            // for ever.
            old = now.SecondsSince(info.mLastSeen) > limit;
        if (old)
        {
            mEntries.Remove(i);
            GDump::gDump << " - cleaned";
        }
        GDump::gDump << std::endl;
    }
}

void GCVTConnectionTracker::RecordRegistration(GCVTConnectionInfo record)
{
    CheckStoredTexts(record.mUserName, record.mURL, record.mAdditionalClientInfo);
    record.mLastSeen = Now();
    record.mConnected = record.mLastSeen;
    record.mDisconnectionTime = record.mLastSeen;
    record.mSubscriptions.RemoveAll();
    const GCVTClientKey key{record.mUserName, record.mURL, record.mPort, record.mPeerAddress};
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int index = FindLocked(key);
    if (index >= 0)
        mEntries.Remove(index);
    AppendLocked(Entry{std::move(record), false});
}

void GCVTConnectionTracker::UnregisterClient(const GCVTClientKey& client)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Entry* entry = FindEntryLocked(client))
    {
        entry->mInfo.mDisconnected = true;
        entry->mInfo.mDisconnectionTime = now;
        entry->mInfo.mSubscriptions.RemoveAll();
    }
}

void GCVTConnectionTracker::AddSubscription(const GCVTClientKey& client, int32_t code)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Entry* entry = FindEntryLocked(client))
    {
        entry->mInfo.mSubscriptions.AppendUnique(code);
        entry->mInfo.mLastSeen = now;
    }
}

bool GCVTConnectionTracker::IsRegistered(const GCVTClientKey& client)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return FindLocked(client) >= 0;
}

bool GCVTConnectionTracker::NeedsReconnect(const GCVTClientKey& client)
{
    const GDateTime now = Now();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Entry* entry = FindEntryLocked(client);
    if (entry == nullptr)
        return true;
    entry->mInfo.mLastSeen = now;
    return entry->mUpdateFailed;
}

void GCVTConnectionTracker::MarkUpdateFailed(const GCVTConnectionInfo& connection)
{
    const GCVTClientKey key{connection.mUserName, connection.mURL, connection.mPort, connection.mPeerAddress};
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int index = FindLocked(key);
    if (index >= 0)
        mEntries[index].mUpdateFailed = true;
}

void GCVTConnectionTracker::RecordUserActivity(const GString& userName, const GBuffer& peerAddress)
{
    CheckStoredTexts(userName, GBuffer(), GString());
    Entry entry;
    entry.mInfo.mUserName = userName;
    entry.mInfo.mPeerAddress = peerAddress;
    entry.mInfo.mConnected = Now();
    entry.mInfo.mDisconnectionTime = entry.mInfo.mConnected;
    entry.mInfo.mLastSeen = entry.mInfo.mConnected;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (int i = mEntries.GetCount() - 1; i >= 0; --i)
    {
        const Entry& old = mEntries[i];
        if (!old.mUpdateFailed && old.mInfo.IsActivityRecord() &&
            old.mInfo.mPort == GCVTConnectionInfo::kNoPort && old.mInfo.mURL.GetLength() == 0 &&
            old.mInfo.mSubscriptions.IsEmpty() && !old.mInfo.mDisconnected && old.mInfo.mUserName == userName)
            mEntries.Remove(i);
    }
    AppendLocked(std::move(entry));
}

void GCVTConnectionTracker::GetConnections(GTable<GCVTConnectionInfo>& outConnections)
{
    outConnections.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const Entry& entry : mEntries)
        outConnections.Append(entry.mInfo);
}

void GCVTConnectionTracker::GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers)
{
    outUsers.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const Entry& entry : mEntries)
    {
        if (!entry.mInfo.IsActive())
            continue;
        GCVTSubscribedUser* user = nullptr;
        for (GCVTSubscribedUser& known : outUsers)
            if (known.mUserName == entry.mInfo.mUserName)
                user = &known;
        if (user == nullptr)
            user = outUsers.Append(GCVTSubscribedUser{entry.mInfo.mUserName, {}});
        for (const int32_t code : entry.mInfo.mSubscriptions)
            user->mCodes.AppendUnique(code);
    }
}

void GCVTConnectionTracker::GetUserConnections(const GString& userName,
                                               GTable<GCVTConnectionInfo>& outConnections)
{
    outConnections.RemoveAll();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const Entry& entry : mEntries)
        if (entry.mInfo.IsActive() && entry.mInfo.mUserName == userName)
            outConnections.Append(entry.mInfo);
}

bool GCVTConnectionTracker::HasConnectedClients()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (const Entry& entry : mEntries)
        if (entry.mInfo.IsActive())
            return true;
    return false;
}

void GCVTConnectionTracker::SetClock(Clock clock)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClock = std::move(clock);
}

GDateTime GCVTConnectionTracker::Now()
{
    Clock clock;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        clock = mClock;
    }
    return clock ? clock() : GDateTime(true);
}

int GCVTConnectionTracker::FindLocked(const GCVTClientKey& client) const
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (mEntries[i].mInfo.IsClient(client))
            return i;
    return -1;
}

GCVTConnectionTracker::Entry* GCVTConnectionTracker::FindEntryLocked(const GCVTClientKey& client)
{
    const int index = FindLocked(client);
    return index >= 0 ? &mEntries[index] : nullptr;
}

void GCVTConnectionTracker::AppendLocked(Entry entry)
{
    int held = 0;
    int oldest = -1;
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        if (mEntries[i].mInfo.mPeerAddress == entry.mInfo.mPeerAddress)
        {
            if (oldest < 0)
                oldest = i;
            ++held;
        }
    }
    if (held >= kGreatestEntriesPerPeer)
        mEntries.Remove(oldest);
    if (mEntries.GetCount() >= kGreatestEntries)
    {
        const int index = OldestToDropLocked();
        GDump::gDump << GDump::TimeStamp << " GCVTConnectionTracker: " << kGreatestEntries
                     << " entries held, dropping " << mEntries[index].mInfo << std::endl;
        mEntries.Remove(index);
    }
    mEntries.Append(std::move(entry));
}

int GCVTConnectionTracker::OldestToDropLocked() const
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (!mEntries[i].mInfo.IsActive())
            return i;
    return 0;
}
