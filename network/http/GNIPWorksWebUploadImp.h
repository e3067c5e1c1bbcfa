/*
 * Turns GBuffer calls into the std::string calls of the WebUpload component and collects what the
 * request brings back. Attach comes before the request and Detach after it: between them the
 * transfer event adds response bytes to the caller's buffer and the progress event moves the
 * caller's progressor. Without an attached target, both events do nothing and return 0.
 */
#pragma once

// The upload holder: relays the upload variant's settings to the kit's
// WebUpload component and handles its events during a Post.

#include "foundation/core/GProgressor.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "network/binding/WebUpload.h"
#include "network/http/GNHTTPHolderRules.h"
#include "network/http/GNHTTPTransferRules.h"
#include "network/http/GNIPWorksBaseWebUploadImp.h"
#include "network/component/GNKitText.h"

#include <climits>

template <class WebUpload>
class GNIPWorksWebUploadImp : public GNHTTPHolderRules<GNIPWorksBaseWebUploadImp<WebUpload>>
{
public:
    explicit GNIPWorksWebUploadImp(int mode) : mMode(mode)
    {
        WebUpload::Config("UsePlatformCertVerification=False");
        WebUpload::Config("DontFoldHeaders=True");
    }
    ~GNIPWorksWebUploadImp() override = default;

    // The WebUpload:: qualifier selects the component's own std::string method; an unqualified
    // call would find the override here.
    void SetURL(const GBuffer& url) override { WebUpload::SetURL(ToStdString(url)); }
    void SetOtherHeaders(const GBuffer& headers) override
    {
        WebUpload::SetOtherHeaders(ToStdString(headers));
    }
    int SetUser(const GBuffer& user) override { return WebUpload::SetUser(ToStdString(user)); }
    int SetPassword(const GBuffer& password) override
    {
        return WebUpload::SetPassword(ToStdString(password));
    }
    int SetAuthorization(const GBuffer& value) override
    {
        return WebUpload::SetAuthorization(ToStdString(value));
    }
    int SetLocalFile(const GBuffer& file) override { return WebUpload::SetLocalFile(ToStdString(file)); }
    GBuffer GetStatusLine() override { return ToGBuffer(WebUpload::GetStatusLine()); }
    GBuffer GetParsedHeaderField(int index) override
    {
        return ToGBuffer(WebUpload::GetParsedHeaderField(index));
    }
    GBuffer GetParsedHeaderValue(int index) override
    {
        return ToGBuffer(WebUpload::GetParsedHeaderValue(index));
    }
    void Config(const char* setting) override { WebUpload::Config(setting); }
    int AddFileVar(const GBuffer& name, const GBuffer& file) override
    {
        return WebUpload::AddFileVar(ToStdString(name), ToStdString(file));
    }
    int AddFormVar(const GBuffer& name, const GBuffer& value) override
    {
        return WebUpload::AddFormVar(ToStdString(name), ToStdString(value));
    }

    // Both pointers are borrowed and must stay valid until Detach; either may be null to ignore
    // that result. The progressor's current value becomes the base: if it stands at 300, each
    // later percentage is worked out with base 300.
    void Attach(GBuffer* response, int cap, GProgressor* progress)
    {
        mResponse = response;
        mCap = cap;
        mProgress = progress;
        if (progress != nullptr)
        {
            mProgressBase = progress->GetValue();
            // A maximum of -1 gives no upper end to scale a percentage against, so it is replaced.
            if (progress->GetMaximum() == -1)
                progress->SetMaximum(INT64_MAX);
        }
    }
    // mProgressBase keeps its old value, which is harmless: it is read only with a progressor, and
    // attaching one sets it afresh.
    void Detach()
    {
        mResponse = nullptr;
        mCap = 0;
        mProgress = nullptr;
    }
    int GetMode() const { return mMode; }

    int FireTransfer(int, int64_t, int, const char* data, int length) override
    {
        if (mResponse != nullptr)
            GNHTTPAppendCapped(*mResponse, mCap, data, length);
        // Zero lets the upload go on; a non-zero event result ends the operation.
        return 0;
    }
    int FireUploadProgress(int percentDone) override
    {
        if (mProgress != nullptr)
            mProgress->SetValue(GNHTTPProgressValue(mProgressBase, mProgress->GetMaximum(), percentDone));
        return 0;
    }

private:
    GBuffer* mResponse = nullptr;
    int mCap = 0;
    GProgressor* mProgress = nullptr;
    int64_t mProgressBase = 0;
    int mMode;
};
