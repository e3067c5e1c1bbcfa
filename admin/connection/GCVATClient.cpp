/*
 * Picks the local server that the proxies will address and stores its port in mPort. DetectServer
 * first gathers announced ports over UDP, then asks each plausible one for its version, and scans
 * mPortRange only when none of them passes. Proxies take their address from mPort, so DetectServer
 * has to succeed before CreateProxy is of use; until then the port is 0. Detection blocks the
 * calling thread while it waits.
 */
#include "admin/connection/GCVATClient.h"

#include "admin/connection/GssSoapCalls.h"
#include "admin/connection/LocalServerDetector.h"

#include "protocol/management/detection/GCVADetectionRequest.h"

#include "network/udp/GNUDPClient.h"
#include "network/udp/GNUDPMessage.h"

#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kHighestPort = 65535;
// How often the GUI thread looks whether the UDP step has ended.
constexpr std::chrono::milliseconds kPollInterval{100};

// The covered values in ascending order.
std::vector<int> ValuesOf(const GRangeList& list)
{
    std::vector<int> values;
    if (list.GetCount() == 0)
        return values;
    // GetNext returning its own argument marks the end of the list. For 41500-41505 the walk
    // starts at 41500 and stops when GetNext(41505) gives 41505 again.
    int value = list.GetNext(0);
    for (;;)
    {
        values.push_back(value);
        const int next = list.GetNext(value);
        if (next == value)
            break;
        value = next;
    }
    return values;
}

QString Translate(const char* text, int count = -1)
{
    return QCoreApplication::translate("GCVATClient", text, nullptr, count);
}

void LogFound(const char* prefix, int port)
{
    using GDump::gDump;
    GDump::LevelScope level(5);
    gDump << prefix << port << std::endl;
}
} // namespace

GCVATClient::GCVATClient(QObject* parent) : QObject(parent) {}

void GCVATClient::SetDetectionPorts(int localPort, int serverPort)
{
    mDetectionLocalPort = localPort;
    mDetectionServerPort = serverPort;
}

void GCVATClient::ListenForAnnouncements(GRangeList& ports) const
{
    if (mDetectionSeconds <= 0)
        return;
    // Declared before the client, so that it is destroyed after it: the client's thread may call
    // the detector for as long as the client exists.
    LocalServerDetector detector(&ports);
    try
    {
        auto client = std::make_unique<GNUDPClient>(mDetectionLocalPort, GBuffer("127.0.0.1"),
                                                    mDetectionServerPort, mDetectionSeconds, &detector);
        const GCVADetectionRequest request(true);
        const GBuffer text = request.ToText();
        if (client->Start(GNUDPMessage(text.GetCString(), -1, 0)))
        {
            // The client must finish before this function returns, because DetectServer reads the
            // ports straight afterwards without a lock.
            while (client->IsActive())
                std::this_thread::sleep_for(kPollInterval);
        }
    }
    catch (...)
    {
        // Without the network layer the scan still finds a server.
        GDump::LogCurrentException("GCVATClient::DetectServer");
    }
}

bool GCVATClient::DetectServer()
{
    mPort = 0;
    GRangeList announced;
    ListenForAnnouncements(announced);

    std::vector<int> found;
    for (const int port : ValuesOf(announced))
    {
        // The range test comes first, so an announced 0 or 70000 is dropped without a call.
        if (port >= 1 && port <= kHighestPort && CheckServerVersion(port))
            found.push_back(port);
    }
    // One accepted announcement is enough to skip the scan, so servers that did not announce
    // themselves are then not counted.
    if (found.empty())
    {
        for (const int port : ValuesOf(mPortRange))
        {
            if (CheckServerVersion(port))
            {
                LogFound("Found server on ", port);
                found.push_back(port);
            }
        }
    }

    if (found.empty())
    {
        GUserMessage::GetInstance()->Error(
            QStringToGString(Translate("Connection error")),
            QStringToGString(Translate("Quarlex Corvane Service is not running or not accessible.")));
        return false;
    }
    if (found.size() > 1)
    {
        const QString text =
            Translate("%n Quarlex Corvane Service(s) are running on this system. Quarlex Corvane "
                      "application will connect with the first detected instance of Quarlex "
                      "Corvane Service.\n\nDo you wish to continue?",
                      static_cast<int>(found.size()));
        // A true result from Ask ends the detection here, with mPort still 0.
        if (GUserMessage::GetInstance()->Ask(QStringToGString(Translate("Multiple instances found")),
                                             QStringToGString(text)))
            return false;
    }
    // Both lists are ascending: the first is the lowest port.
    mPort = found.front();
    LogFound("GCVATClient: Found server on port ", mPort);
    return true;
}

bool GCVATClient::CheckServerVersion(int port)
{
    const int stored = mPort;
    // CreateProxy reads mPort, so the candidate is put there just while the proxy is built. The
    // stored port is back before the call, and a failed check does not change the choice.
    mPort = port;
    std::unique_ptr<GCVATManagerProxy> proxy(CreateProxy(kCheckTimeoutSeconds));
    mPort = stored;
    GCVAServiceSoap::Version version;
    const bool succeeded = GssSoapCalls::Call(
        *proxy,
        [](GCVAServiceSoap::QCManagerProxy& p, GCVAServiceSoap::Version& answer)
        { return p.GetVersion(answer); },
        version, "Getting version from server");
    const GflApplicationInfo* info = GflApplicationInfo::GetInstance();
    // The result of the call is tested first, since the version is filled in even after a failure.
    // Missing application information counts as a mismatch.
    return succeeded && info != nullptr && version.mMajor == info->GetMajorVersion() &&
           version.mMinor == info->GetMinorVersionHundredths();
}

GCVATManagerProxy* GCVATClient::CreateProxy() const
{
    return CreateProxy(kReceiveTimeoutSeconds);
}

GCVATManagerProxy* GCVATClient::CreateProxy(int receiveTimeoutSeconds) const
{
    return new GCVATManagerProxy(mPort, receiveTimeoutSeconds, kSendTimeoutSeconds);
}
