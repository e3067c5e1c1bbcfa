/*
 * Around a request the client lends its objects through SetResponse, AttachResumer and
 * AttachProgress, and takes them back with Detach and DetachResumer. They are not owned and must
 * stay alive in between. AttachResumer has to precede AttachProgress, which reads its starting
 * point from the resumer. While the request runs, FireStartTransfer decides from the status line
 * whether the resumer gets this answer's body, and FireTransfer passes the pieces on accordingly.
 * The mutex covers the resumer pointer and that decision.
 */
#pragma once

// The HTTP component holder: relays the client's settings and requests to
// the kit's HTTP component and handles its events while a request runs. It
// collects the body into the buffer the client lends it (up to a cap),
// reports progress, hands the body of a continued download to the resumer
// (2xx answers only: an error page never becomes part of the file), limits
// redirects and refuses any certificate the kit did not verify.

#include "foundation/core/GHashTable.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/core/GProgressor.h"
#include "network/binding/HTTP.h"
#include "network/http/GNIPWorksBaseHTTPImp.h"
#include "network/http/GNIPWorksHTTPResumer.h"
#include "network/http/GNHTTPStatus.h"
#include "network/http/GNHTTPHolderRules.h"
#include "network/http/GNHTTPTransferRules.h"
#include "network/component/GNKitText.h"

#include <climits>
#include <mutex>

template <class HTTP> class GNIPWorksDepHTTPImp : public GNHTTPHolderRules<GNIPWorksBaseHTTPImp<HTTP>>
{
public:
    // Takes effect only through SetRedirectCountdown: the countdown starts at 0, which refuses
    // even the first redirect. Set to 10, it lets ten through and refuses the eleventh. It is used
    // up as redirects come, so it has to be set again to give a later request the full number.
    static constexpr int kRedirectsAllowed = 10;

    explicit GNIPWorksDepHTTPImp(int mode) : mMode(mode)
    {
        // Set at construction, so it is in place before any request can run.
        HTTP::Config("UsePlatformCertVerification=False");
    }
    ~GNIPWorksDepHTTPImp() override = default;

    bool IsValid() override { return true; }
    void SetProxyTunnel() override { HTTP::SetProxySSL(3); }
    GString GetURLServer() override { return ToGString(HTTP::GetURLServer(), GUTF8Encoding::GetInstance()); }
    void SetURLServer(const GString& server) override
    {
        HTTP::SetURLServer(ToStdString(server, GUTF8Encoding::GetInstance()));
    }
    GString GetURLScheme() override { return ToGString(HTTP::GetURLScheme(), GUTF8Encoding::GetInstance()); }
    void SetURLScheme(const GString& scheme) override
    {
        HTTP::SetURLScheme(ToStdString(scheme, GUTF8Encoding::GetInstance()));
    }
    void SetProxyServer(const GBuffer& server) override { HTTP::SetProxyServer(ToStdString(server)); }
    void SetProxyUser(const GBuffer& user) override { HTTP::SetProxyUser(ToStdString(user)); }
    void SetProxyPassword(const GBuffer& password) override { HTTP::SetProxyPassword(ToStdString(password)); }
    void SetURL(const GBuffer& url) override { HTTP::SetURL(ToStdString(url)); }
    void SetOtherHeaders(const GBuffer& headers) override { HTTP::SetOtherHeaders(ToStdString(headers)); }
    void SetRange(const GBuffer& range) override { HTTP::SetRange(ToStdString(range)); }
    void SetContentType(const GBuffer& type) override { HTTP::SetContentType(ToStdString(type)); }
    int SetPostData(const GBuffer& data) override { return HTTP::SetPostData(ToStdString(data)); }
    int SetLocalFile(const GBuffer& file) override { return HTTP::SetLocalFile(ToStdString(file)); }
    int SetUser(const GBuffer& user) override { return HTTP::SetUser(ToStdString(user)); }
    int SetPassword(const GBuffer& password) override { return HTTP::SetPassword(ToStdString(password)); }
    int SetAuthorization(const GBuffer& value) override { return HTTP::SetAuthorization(ToStdString(value)); }
    int SetAttachedFile(const GBuffer& file) override { return HTTP::SetAttachedFile(ToStdString(file)); }
    int Head(const GBuffer& url) override { return HTTP::Head(ToStdString(url)); }
    int Get(const GBuffer& url) override { return HTTP::Get(ToStdString(url)); }
    int Delete(const GBuffer& url) override { return HTTP::Delete(ToStdString(url)); }
    int Put(const GBuffer& url) override { return HTTP::Put(ToStdString(url)); }
    int Post(const GBuffer& url) override { return HTTP::Post(ToStdString(url)); }
    void Config(const char* setting) override { HTTP::Config(setting); }
    GBuffer GetStatusLine() override { return ToGBuffer(HTTP::GetStatusLine()); }
    GBuffer GetParsedHeaderField(int index) override { return ToGBuffer(HTTP::GetParsedHeaderField(index)); }
    GBuffer GetParsedHeaderValue(int index) override { return ToGBuffer(HTTP::GetParsedHeaderValue(index)); }

    // The client's request-time state.
    void SetResponse(GBuffer* response, int cap)
    {
        // The buffer is not emptied here, and bytes already in it count against the cap.
        mResponse = response;
        mCap = cap;
    }
    void AttachResumer(GNIPWorksHTTPResumer* resumer)
    {
        // The events hold the same lock while they use the resumer, so DetachResumer waits for a
        // running write to end. Once it returns, no event touches the old resumer any more.
        std::lock_guard<std::mutex> hold(mLock);
        mResumer = resumer;
        // Clears a refusal left by an earlier answer; the next FireStartTransfer decides anew.
        mResumeThisAnswer = true;
    }
    void DetachResumer() { AttachResumer(nullptr); }
    void AttachProgress(GProgressor* progress)
    {
        mProgress = progress;
        if (progress == nullptr)
            return;
        // A value or maximum of -1 is treated as not yet set and replaced; others are kept.
        if (progress->GetValue() == -1)
            progress->SetValue(0);
        {
            std::lock_guard<std::mutex> hold(mLock);
            // A continued download starts from the resumer's percentage instead of zero. With base
            // 40 and maximum 100, a reported 50 percent shows as 70.
            mProgressBase = mResumer != nullptr ? mResumer->GetProgressPercent() : progress->GetValue();
        }
        // Percentages then spread over the whole 64-bit range: from base 0, 50 percent gives
        // 4611686018427387903.
        if (progress->GetMaximum() == -1)
            progress->SetMaximum(INT64_MAX);
    }
    void Detach()
    {
        // The resumer stays attached; only DetachResumer lets go of it.
        mResponse = nullptr;
        mCap = 0;
        mProgress = nullptr;
    }
    int GetMode() const { return mMode; }

    // Events.
    int FireTransfer(int direction, int64_t, int percentDone, const char* data, int length) override
    {
        if (mProgress != nullptr)
            mProgress->SetValue(GNHTTPProgressValue(mProgressBase, mProgress->GetMaximum(), percentDone));
        // Progress has already been updated at this point, so transfers in other directions move
        // it too; only the data is skipped.
        if (direction != 1)
            return 0;
        {
            // Held during the write, so the resumer cannot be detached in the middle of it. The
            // mutex is not recursive: WriteData must not lead back to AttachResumer or
            // DetachResumer.
            std::lock_guard<std::mutex> hold(mLock);
            if (mResumer != nullptr && mResumeThisAnswer)
                mResumer->WriteData(data, length);
        }
        // Does not depend on the resumer's decision, so the body of an error answer still reaches
        // the client's buffer.
        if (mResponse != nullptr)
            GNHTTPAppendCapped(*mResponse, mCap, data, length);
        return 0;
    }

    int FireStartTransfer(int direction) override
    {
        // Held to the end of the method, so the resumer tested here is still attached when
        // StartTransfer is called. The same ban on calling back into attach or detach applies.
        std::lock_guard<std::mutex> hold(mLock);
        if (direction != 1 || mResumer == nullptr)
            return 0;
        GNHTTPStatusLine status;
        // 200 and 206 pass; 302, 404 or a status line that cannot be parsed do not.
        const bool success =
            GNParseHTTPStatusLine(HTTP::GetStatusLine(), status) && status.mCode >= 200 && status.mCode < 300;
        // Written for each answer: a redirect or login refusal turns the resumer off, and a 2xx
        // answer following it turns it on again.
        mResumeThisAnswer = success;
        if (!success)
            return 0;
        GHashTable<GBuffer, GBuffer> headers;
        const int count = HTTP::GetParsedHeaderCount();
        // Collects the headers under their names, so the resumer can look them up without the
        // component's indexes.
        for (int i = 0; i < count; ++i)
            headers.Set(GetParsedHeaderField(i), GetParsedHeaderValue(i));
        mResumer->StartTransfer(headers);
        return 0;
    }

private:
    // Null means nobody wants the body; FireTransfer then drops the bytes unless the resumer takes
    // them.
    GBuffer* mResponse = nullptr;
    int mCap = 0;
    GNIPWorksHTTPResumer* mResumer = nullptr;
    bool mResumeThisAnswer = true;
    std::mutex mLock;
    GProgressor* mProgress = nullptr;
    int64_t mProgressBase = 0;
    // Only stored for GetMode; nothing else in this class depends on it.
    int mMode;
};
