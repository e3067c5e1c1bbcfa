/*
 * Maps the numbered properties and methods of the HTTP component onto the request engine in
 * KitHTTPBase. Get and Set offer each property to the shared code first and handle only what that
 * code did not find. Do turns a method number into a verb and runs the request to its end inside
 * the call, using the URL given as parameter or else the stored one.
 */
#include "network/kit/http/KitHTTP.h"

namespace gnkit
{
namespace
{
// Matched by position, so the order must follow the fields of PropertyNumbers; a swap would
// compile and quietly exchange two properties.
const KitHTTPBase::PropertyNumbers kNumbers = {
    GNKitHTTP::kAuthorization,     GNKitHTTP::kAuthScheme,        GNKitHTTP::kLocalFile,
    GNKitHTTP::kOtherHeaders,      GNKitHTTP::kPassword,          GNKitHTTP::kUser,
    GNKitHTTP::kTimeout,           GNKitHTTP::kTransferEvents,    GNKitHTTP::kProxyPort,
    GNKitHTTP::kProxyServer,       GNKitHTTP::kProxyUser,         GNKitHTTP::kProxyPassword,
    GNKitHTTP::kProxySSL,          GNKitHTTP::kParsedHeaderCount, GNKitHTTP::kParsedHeaderField,
    GNKitHTTP::kParsedHeaderValue, GNKitHTTP::kStatusLine};
} // namespace

KitHTTP::KitHTTP(GNKitEventSink sink, void* object) : KitHTTPBase(sink, object)
{
    using namespace GNKitHTTP;
    // Also matched by position. A 0 leaves that event off, since the base tests an event's number
    // against 0 before raising it.
    mEvents = {kConnected, kError, kRedirect, kSSLServerAuthentication, kStartTransfer, kTransfer, 0};
}

int KitHTTP::SetURL(const std::string& url)
{
    // A URL that cannot be split is still stored and reported as OK, with its parts left empty;
    // the failure shows when a request is made with it.
    mURL = url;
    SplitURL(url, mScheme, mServer, mPort);
    return kGNKitOK;
}

void* KitHTTP::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    using namespace GNKitHTTP;
    bool found = false;
    void* shared = GetShared(kNumbers, property, index, outLength, outValue64, found);
    if (found)
        return shared;
    switch (property)
    {
    case kFollowRedirects:
        // Reads back as 2 when on, whatever nonzero value was set: setting 1 returns 2.
        return ReturnInteger(mFollowRedirects ? 2 : 0);
    case kURL:
        // Read back without the URL's user part.
        mShownURL = WithoutURLCredentials(mURL);
        // Returned from a member, because the pointer must stay valid after this call; the next
        // read of the URL replaces it.
        return ReturnText(mShownURL, outLength);
    case kURLPort:
        return ReturnInteger(mPort);
    case kURLScheme:
        return ReturnText(mScheme, outLength);
    case kURLServer:
        return ReturnText(mServer, outLength);
    case kContentType:
        return ReturnText(mContentType, outLength);
    case kRange:
        return ReturnText(mRange, outLength);
    default:
        return nullptr;
    }
}

int KitHTTP::Set(int property, int /*index*/, const void* value, int length)
{
    using namespace GNKitHTTP;
    bool found = false;
    const int shared = SetShared(kNumbers, property, value, length, found);
    if (found)
        return shared;
    // Numbers arrive inside the pointer itself, so for the numeric properties the value must not
    // be dereferenced.
    const long long integer = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    switch (property)
    {
    case kAttachedFile:
        mAttachedFile = TextParam(value, length);
        break;
    case kContentType:
        mContentType = TextParam(value, length);
        break;
    case kFollowRedirects:
        mFollowRedirects = integer != 0;
        break;
    case kPostData:
        mPostData = TextParam(value, length);
        break;
    case kRange:
        mRange = TextParam(value, length);
        break;
    case kURL:
        return SetURL(TextParam(value, length));
    case kURLPort:
        mPort = static_cast<int>(integer);
        break;
    case kURLScheme:
        mScheme = TextParam(value, length);
        break;
    case kURLServer:
        mServer = TextParam(value, length);
        break;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
    return kGNKitOK;
}

int KitHTTP::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    using namespace GNKitHTTP;
    // A given parameter counts even when it is empty: it then fails as a missing URL instead of
    // falling back to the stored one.
    const auto url = [&]() -> std::string
    { return paramCount >= 1 ? TextParam(params[0], lengths != nullptr ? lengths[0] : 0) : mURL; };
    switch (method)
    {
    case kConfig:
        return paramCount >= 1 ? Configure(static_cast<const char*>(params[0]))
                               : Fail(kGNKitErrorInvalidArgument);
    case kDelete:
        return Perform(Verb::kDelete, url());
    case kDoEvents:
        return DoEvents();
    case kGet:
        return Perform(Verb::kGet, url());
    case kHead:
        return Perform(Verb::kHead, url());
    case kInterrupt:
        Interrupt();
        return kGNKitOK;
    case kPost:
        return Perform(Verb::kPost, url());
    case kPut:
        return Perform(Verb::kPut, url());
    case kReset:
        ResetRequest();
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}
} // namespace gnkit
