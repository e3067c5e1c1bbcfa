#pragma once

// The kit's LDAP component on OpenLDAP's client library. Every bind connects
// afresh; operations run synchronously inside Do and report through events
// raised on the calling thread. Results are awaited with a bound, never
// spun on.

#include "network/kit/common/KitComponent.h"
#include "network/kit/tls/KitTLS.h"

#include <string>
#include <utility>
#include <vector>

struct ldap;
struct ldapmsg;

namespace gnkit
{
class KitLDAP : public KitComponent
{
public:
    KitLDAP(GNKitEventSink sink, void* object);
    ~KitLDAP() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    int Bind();
    int Connect();
    int StartTLS();
    int ReportCertificate(const std::string& status, bool verified);
    // The verifier's reason for a refused certificate, else libraryText.
    std::string RejectionReason(const std::string& libraryText, int port, bool startTLS) const;
    int Search(const char* filter);
    int ReportEntry(int messageID, ldapmsg* entry);
    int Unbind();
    int Configure(const char* setting);
    void Close();

    // Operation results: the event, then the last error when it failed.
    int RaiseResult(int eventID, int messageID, const std::string& matched, int code,
                    const std::string& text);
    int RaiseCodeText(int eventID, int code, const std::string& text);
    std::string DiagnosticText(int code) const;

    ldap* mSession = nullptr;
    bool mBound = false;
    std::string mServer;
    int mPort = 0;
    std::string mDN;
    std::string mPassword;
    int mProtocolVersion = 3;
    int mScope = 2;
    int mTLSMode = GNKitLDAP::kTLSNone;
    int mTimeLimit = 0;
    KitTLS mTLS;
    // The attributes of the entry being reported: name (empty for further
    // values of one attribute) and value.
    std::vector<std::pair<std::string, std::string>> mAttributes;
};
} // namespace gnkit
