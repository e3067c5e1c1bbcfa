#pragma once

// One call to a desktop client's callback service, logged. A wrapper lives
// for one call: it aims the generated proxy at the address the client
// registered from (never at the URL text the client reported), bounds the
// call's waits, sends without raising SIGPIPE and takes part in the stop's
// cut of calls in flight.

#include "foundation/core/GBuffer.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVCCallRegistry.h"
#include "server/clients/GCVTConnectionInfo.h"
#include "server/net/PeerLogText.h"
#include "server/net/platform/PLinuxPeerSendFlags.h"

#include <stdsoap2.h>

#include <string>
#include <string_view>

template <class TProxy> class GCVCProxyWrapper : public TProxy
{
public:
    // Time-outs in seconds.
    struct TimeOuts
    {
        int mReceive;
        int mSend;
        int mConnect;
    };

    GCVCProxyWrapper(const GCVTConnectionInfo& client, const TimeOuts& timeOuts)
    {
        const GBuffer endpoint = client.GetCallbackEndpoint();
        mEndpoint.assign(endpoint.GetData(), static_cast<size_t>(endpoint.GetLength()));
        this->soap_endpoint = mEndpoint.c_str();
        this->recv_timeout = timeOuts.mReceive;
        this->send_timeout = timeOuts.mSend;
        this->connect_timeout = timeOuts.mConnect;
        // A client that goes away mid-push must not end the server.
        this->socket_flags = PLinuxPeerSendFlags();
        GCVCCallRegistry::Attach(this);
    }

    ~GCVCProxyWrapper() override { GCVCCallRegistry::Detach(this); }

    GCVCProxyWrapper(const GCVCProxyWrapper&) = delete;
    GCVCProxyWrapper& operator=(const GCVCProxyWrapper&) = delete;

    const std::string& GetEndpoint() const { return mEndpoint; }

    // Switches MIME output on once, with the boundary clients expect.
    void EnableMime()
    {
        if (mMimeOn)
            return;
        soap_set_mime(this, kMimeBoundary, nullptr);
        mMimeOn = true;
    }
    bool IsMimeOn() const { return mMimeOn; }

    // Runs the operation (a callable taking the proxy and returning the
    // runtime's code) with logging; true when it succeeded.
    template <class TOperation> bool Call(TOperation&& operation, const char* description)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
            GDump::gDump << "GssSoapCalls - ";
            GDump::gDump << GDump::TimeStamp;
            GDump::gDump << description << std::endl;
        }
        const bool succeeded = CheckResult(description, operation(static_cast<TProxy&>(*this)));
        GDump::gDump << std::endl;
        return succeeded;
    }

    bool CheckResult(const char* description, int error)
    {
        if (error == SOAP_OK)
            return true;
        std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
        GDump::gDump << "Failed \" " << description << " \":";
        // The fault texts are the client's own.
        if (const char* fault = this->soap_fault_string())
            GDump::gDump << PeerLogText(std::string_view(fault)) << std::endl;
        if (const char* detail = this->soap_fault_detail())
            GDump::gDump << PeerLogText(std::string_view(detail)) << std::endl;
        return false;
    }

    static constexpr const char* kMimeBoundary = "Velmora_MIME_Boundary";

private:
    std::string mEndpoint;
    bool mMimeOn = false;
};
