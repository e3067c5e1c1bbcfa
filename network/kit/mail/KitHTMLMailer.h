#pragma once

// The kit's HTMLMailer component: SMTP on libcurl. Connect runs a NOOP on a
// fresh connection, so that the greeting, EHLO, TLS and authentication are
// settled there; Send then reuses that connection for MAIL FROM, RCPT TO and
// DATA, and Disconnect closes it with QUIT. The message is built here and
// streamed: attachments are read and encoded in small pieces while curl
// sends. Every wait is bounded by the time-out property.

#include "network/kit/common/KitComponent.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/mail/KitSmtpReply.h"
#include "network/kit/tls/KitTLS.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace gnkit
{
class KitHTMLMailer : public KitComponent
{
public:
    KitHTMLMailer(GNKitEventSink sink, void* object);
    ~KitHTMLMailer() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;
    int CheckIndex(int property, int index) const;

    // Masks what a trail line would reveal of the authentication; inSasl
    // follows the exchange from AUTH to its final reply.
    static std::string MaskClientLine(const std::string& line, bool& inSasl);

private:
    struct Attachment
    {
        std::string mFile;
        std::string mName;
    };
    // One piece of the message: literal text, or a file sent as Base64.
    struct Piece
    {
        std::string mText;
        int mFile = -1; // index into mOpenFiles
    };

    int Connect();
    int Send();
    void Disconnect();
    int Configure(const std::string& setting);
    int PrepareHandle();
    int Perform();
    int MapResult(CURLcode result);
    int BuildMessage();
    size_t ReadMessage(char* buffer, size_t size);
    void Trail(int direction, const std::string& text);
    void OnDebug(curl_infotype type, const char* data, size_t size);
    void ReportTransfer();

    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
    static size_t DiscardCallback(char* buffer, size_t size, size_t count, void* self);
    static int DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
    static CURLcode SSLContextCallback(CURL* handle, void* context, void* self);
    static int VerifyCallback(int verdict, X509_STORE_CTX* store);

    CURL* mCurl = nullptr;
    bool mConnected = false;
    KitTLS mTLS;

    std::string mServer;
    int mPort = 25;
    std::string mUser;
    std::string mPassword;
    bool mUseTLS = false;
    int mStartMode = 0;
    int mTimeoutSeconds = GNKitHTMLMailer::kDefaultTimeoutSeconds;
    bool mOverrideFilename = false;

    std::string mFrom;
    std::string mSendTo;
    std::string mSubject;
    std::string mBody;
    bool mHTMLBody = false;
    std::vector<Attachment> mAttachments;

    // The conversation of the running method.
    KitSmtpReply mReplyReader;
    std::string mLastReply;
    int mLastReplyCode = 0;
    bool mInSasl = false;
    int mCallbackFailure = 0;
    // The reply to QUIT (also the one curl sends when it drops a failed
    // connection) never hides the reply that explains a failure.
    bool mQuitting = false;

    // The message being sent.
    std::vector<Piece> mPieces;
    std::vector<std::unique_ptr<UniqueDescriptor>> mOpenFiles;
    size_t mPieceIndex = 0;
    size_t mPieceOffset = 0;
    std::string mEncoded;
    size_t mEncodedOffset = 0;
    unsigned long long mTotalBytes = 0;
    unsigned long long mSentBytes = 0;
    int mLastPercent = -1;
};
} // namespace gnkit
