/*
 * Describes the upload component in the same GBuffer terms as GNIPWorksBaseHTTPImp describes the
 * HTTP one. URL, headers, login and status reading match that interface, while the form's content
 * is added one field at a time.
 */
#pragma once

// The upload holder's interface over the kit's WebUpload component.

#include "foundation/core/GBuffer.h"
#include "network/component/GNIPWorksComponent.h"

template <class WebUpload> class GNIPWorksBaseWebUploadImp : public GNIPWorksComponent<WebUpload>
{
public:
    ~GNIPWorksBaseWebUploadImp() override = default;

    virtual void SetURL(const GBuffer& url) = 0;
    virtual void SetOtherHeaders(const GBuffer& headers) = 0;
    virtual int SetUser(const GBuffer& user) = 0;
    virtual int SetPassword(const GBuffer& password) = 0;
    virtual int SetAuthorization(const GBuffer& value) = 0;
    virtual int SetLocalFile(const GBuffer& file) = 0;
    virtual GBuffer GetStatusLine() = 0;
    virtual GBuffer GetParsedHeaderField(int index) = 0;
    virtual GBuffer GetParsedHeaderValue(int index) = 0;
    virtual void Config(const char* setting) = 0;
    // The file is given as bytes, not as a GPathName, so the caller converts a path first.
    virtual int AddFileVar(const GBuffer& name, const GBuffer& file) = 0;
    virtual int AddFormVar(const GBuffer& name, const GBuffer& value) = 0;
};
