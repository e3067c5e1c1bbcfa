/*
 * Answers detection datagrams from two kinds of client. A desktop request that parses gets the
 * synchronisation port and a flag telling whether its version is ours; an administration request
 * gets the management port, but only when its version equals ours. Other datagrams return false
 * and leave the reply as it was. Datagrams with a payload first go through LogRequest, which
 * limits the log per second and per sender with counters guarded by mLogLock.
 */
#include "server/detection/GCVTServerDetectorReply.h"

#include "foundation/core/GBuffer.h"
#include "foundation/system/GDumpStream.h"
#include "network/udp/GNUDPMessage.h"
#include "server/net/PeerLogText.h"
#include "protocol/management/detection/GCVADetectionReply.h"
#include "protocol/management/detection/GCVADetectionRequest.h"
#include "server/detection/GCVCDetectionReply.h"
#include "server/detection/GCVCDetectionRequest.h"

#include <string_view>

namespace
{
// The source is asked for each answer, so a port that changes later is reported correctly. An
// empty source gives -1.
int ReadPort(const GCVTServerDetectorReply::PortSource& source)
{
    return source ? source() : -1;
}
} // namespace

GCVTServerDetectorReply::GCVTServerDetectorReply(int port, PortSource managementPort,
                                                 PortSource synchronisationPort)
    : mPort(port), mManagementPort(std::move(managementPort)),
      mSynchronisationPort(std::move(synchronisationPort))
{
}

GCVTServerDetectorReply::~GCVTServerDetectorReply() = default;

bool GCVTServerDetectorReply::HandleReply(const GNUDPMessage& request, GNUDPMessage& reply)
{
    const int length = request.GetPayloadLength();
    if (length <= 0)
        return false;
    const GBuffer text(request.GetPayloadData(), length);
    // Logged before parsing, so datagrams that get no answer show up as well.
    LogRequest(request);

    GCVCDetectionRequest desktop(false);
    if (desktop.Parse(text))
    {
        // Both numbers must be equal: 1.2 is supported, 1.3 is not. The client is answered either
        // way and learns the result from the flag.
        const bool supported = desktop.GetMajor() == GCVCDetectionRequest::kCurrentMajor &&
                               desktop.GetMinor() == GCVCDetectionRequest::kCurrentMinor;
        const GBuffer answer = GCVCDetectionReply(ReadPort(mSynchronisationPort), supported).ToText();
        reply.SetPayload(answer.GetData(), answer.GetLength());
        return true;
    }

    // The same numbers the administration application sends for itself.
    const GCVADetectionRequest own(true);
    GCVADetectionRequest administration(false);
    if (administration.Parse(text) && own.mMajor > 0 && administration.mMajor == own.mMajor &&
        administration.mMinor == own.mMinor)
    {
        const GBuffer answer = GCVADetectionReply(ReadPort(mManagementPort)).ToText();
        reply.SetPayload(answer.GetData(), answer.GetLength());
        return true;
    }
    return false;
}

void GCVTServerDetectorReply::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mLogLock);
    mClock = std::move(clock);
}

void GCVTServerDetectorReply::LogRequest(const GNUDPMessage& request)
{
    int addressLength = 0;
    const std::vector<char> address = request.GetAddress(addressLength);
    // The raw address bytes serve as the key. The length is passed because they may contain zero
    // bytes, which would otherwise cut the key short.
    const std::string sender(address.data(), static_cast<size_t>(addressLength));

    std::lock_guard<std::mutex> lock(mLogLock);
    // The clock runs with mLogLock held, so it must not call SetClock.
    const auto now = mClock ? mClock() : std::chrono::steady_clock::now();
    // A window opens with the first datagram that comes a second or more after the last one
    // opened. The note about skipped datagrams is therefore written only when another datagram
    // arrives, however much later that is.
    if (now - mWindowStart >= std::chrono::seconds(1))
    {
        mWindowStart = now;
        mLoggedInWindow = 0;
        mSenders.clear();
        if (mNotLogged > 0)
        {
            GDump::gDump << "GCVTServerDetectorReply: " << mNotLogged << " more datagram(s) not logged"
                         << std::endl;
            mNotLogged = 0;
        }
    }
    std::pair<std::string, int>* known = nullptr;
    for (auto& entry : mSenders)
        if (entry.first == sender)
            known = &entry;
    // A sender is added only when its datagram is logged, so mSenders never holds more than
    // kLoggedPerSecond entries and the linear search stays short even when many addresses send.
    if (mLoggedInWindow >= kLoggedPerSecond || (known != nullptr && known->second >= kLoggedPerSender))
    {
        ++mNotLogged;
        return;
    }
    if (known != nullptr)
        ++known->second;
    else
        mSenders.emplace_back(sender, 1);
    ++mLoggedInWindow;
    const std::string_view payload(request.GetPayloadData(), static_cast<size_t>(request.GetPayloadLength()));
    GDump::gDump << "GCVTServerDetectorReply::HandleReply (" << PeerLogText(payload, kLoggedPayloadBytes)
                 << ")" << std::endl;
}
