/*
 * Sets out what the client can ask of an HTTP component, in GBuffer and GString terms, so the
 * client need not handle the component's own string type. It derives from GNIPWorksComponent over
 * the same template argument, and GNIPWorksDepHTTPImp fills in the pure virtual methods by
 * forwarding to the component.
 */
#pragma once

// The HTTP component holder's interface: the client's values turned into the
// component's settings and requests. Text arguments of type GString go to the
// component as UTF-8; byte strings unchanged.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "network/component/GNIPWorksComponent.h"

template <class HTTP> class GNIPWorksBaseHTTPImp : public GNIPWorksComponent<HTTP>
{
public:
    ~GNIPWorksBaseHTTPImp() override = default;

    virtual bool IsValid() = 0;
    // The only method with a default body, which does nothing; a holder that needs the tunnel
    // overrides it, as GNIPWorksDepHTTPImp does.
    virtual void SetProxyTunnel() {}
    virtual GString GetURLServer() = 0;
    virtual void SetURLServer(const GString& server) = 0;
    virtual GString GetURLScheme() = 0;
    virtual void SetURLScheme(const GString& scheme) = 0;
    virtual void SetProxyServer(const GBuffer& server) = 0;
    virtual void SetProxyUser(const GBuffer& user) = 0;
    virtual void SetProxyPassword(const GBuffer& password) = 0;
    virtual void SetURL(const GBuffer& url) = 0;
    virtual void SetOtherHeaders(const GBuffer& headers) = 0;
    virtual void SetRange(const GBuffer& range) = 0;
    virtual void SetContentType(const GBuffer& type) = 0;
    // The int is the component's own result, which GNHTTPErrorCode can interpret. Setters
    // returning void give the caller nothing to check.
    virtual int SetPostData(const GBuffer& data) = 0;
    virtual int SetLocalFile(const GBuffer& file) = 0;
    virtual int SetUser(const GBuffer& user) = 0;
    virtual int SetPassword(const GBuffer& password) = 0;
    virtual int SetAuthorization(const GBuffer& value) = 0;
    virtual int SetAttachedFile(const GBuffer& file) = 0;
    virtual int Head(const GBuffer& url) = 0;
    virtual int Get(const GBuffer& url) = 0;
    virtual int Delete(const GBuffer& url) = 0;
    virtual int Put(const GBuffer& url) = 0;
    virtual int Post(const GBuffer& url) = 0;
    virtual void Config(const char* setting) = 0;
    virtual GBuffer GetStatusLine() = 0;
    // Field and value at the same index belong together.
    virtual GBuffer GetParsedHeaderField(int index) = 0;
    virtual GBuffer GetParsedHeaderValue(int index) = 0;
};
