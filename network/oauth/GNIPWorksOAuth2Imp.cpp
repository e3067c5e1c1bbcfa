/*
 * Drives the kit's OAuth component from plain settings to a finished token. The constructor and
 * setters push most values straight into the component, while page texts, callbacks and the web
 * server certificate wait in members until they are needed. Authorize and Refresh set the scope
 * and refresh token, then share Exchange, which runs the request and has GNOAuth2TokenFromAnswer
 * read the reply. The component calls back into FireReturnURL with the browser's redirect and into
 * FireLog with its log lines, so pages and callbacks must be set beforehand.
 */
#include "network/oauth/GNIPWorksOAuth2Imp.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/errors/GNException.h"
#include "network/kit/oauth/KitQuery.h"
#include "network/oauth/GNOAuth2LogMask.h"
#include "network/oauth/GNOAuth2Messages.h"

#include <string>

namespace
{
using namespace GNKitOAuth;

constexpr int64_t kDefaultBrowserTimeoutSeconds = 600;
constexpr int kLogEverything = 3;
constexpr int kLogNothing = 0;
constexpr int kProxyBasic = 0;
constexpr int kProxyTLSAutomatic = 3;
// Both pages are sent as UTF-8 bytes, so the charset here has to match the encoding used in
// SetSuccessPageHTML and FireReturnURL.
constexpr const char* kHTMLHeader = "Content-Type: text/html; charset=utf-8\r\n";

std::string ASCII(const GString& text)
{
    const GBuffer bytes = text.GetBytes(GASCIIEncoding::GetInstance());
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}

// The format with %1 and %2 filled in one pass, so that an argument holding
// "%2" stays as it is.
GString Replaced(const char* format, const GString& first, const GString& second = GString())
{
    GString line;
    const std::string text(format);
    size_t start = 0;
    while (start < text.size())
    {
        const size_t marker = text.find('%', start);
        const size_t end = marker == std::string::npos ? text.size() : marker;
        line += GString(text.substr(start, end - start).c_str());
        if (marker == std::string::npos)
            break;
        // A lone % at the end reads as a zero character and is copied, like a % before any other
        // character. With "(%1) %2", "Info" and "50% of %1" the result is "(Info) 50% of %1",
        // because inserted text is not scanned again.
        const char which = marker + 1 < text.size() ? text[marker + 1] : '\0';
        if (which == '1' || which == '2')
        {
            line += which == '1' ? first : second;
            start = marker + 2;
        }
        else
        {
            line += GString("%");
            start = marker + 1;
        }
    }
    return line;
}
} // namespace

GNIPWorksOAuth2Imp::GNIPWorksOAuth2Imp(const GString& authorizationEndpoint, const GString& tokenEndpoint,
                                       const GString& clientId, bool hasClientSecret,
                                       const GString& clientSecret)
{
    SetLogFunction(LogFunction());
    SetBrowserResponseTimeout(kDefaultBrowserTimeoutSeconds);
    Config("InterruptImmediately=False");
    Config("WebServerHost=127.0.0.1");
    // The reply is parsed as JSON only, and some token endpoints answer in form encoding unless
    // asked for JSON.
    SetOAuthText(kOtherHeaders, "Accept: application/json");
    SetOAuthText(kAuthorizationEndpoint,
                 ToStdString(authorizationEndpoint, GUTF8Encoding::GetInstance()).c_str());
    SetOAuthText(kTokenEndpoint, ToStdString(tokenEndpoint, GUTF8Encoding::GetInstance()).c_str());
    SetOAuthText(kClientId, ASCII(clientId).c_str());
    // An empty secret and no secret are different cases: the flag alone decides whether the
    // property is set.
    if (hasClientSecret)
        SetOAuthText(kClientSecret, ASCII(clientSecret).c_str());
}

GNIPWorksOAuth2Imp::~GNIPWorksOAuth2Imp() = default;

int GNIPWorksOAuth2Imp::SetWebServerPort(int port)
{
    return SetOAuthInteger(kWebServerPort, port);
}

void GNIPWorksOAuth2Imp::SetSuccessPageHTML(const GString& html)
{
    mSuccessPage = ToStdString(html, GUTF8Encoding::GetInstance());
}

void GNIPWorksOAuth2Imp::SetFailurePageHTML(const GString& html)
{
    // The lambda owns a copy of the page and ignores its arguments. It fills the same slot as
    // SetFailurePageFunction, so whichever setter ran last decides the page.
    mFailurePage = [html](const GString&, const GString&) { return html; };
}

void GNIPWorksOAuth2Imp::SetFailurePageFunction(FailurePageFunction function)
{
    mFailurePage = std::move(function);
}

void GNIPWorksOAuth2Imp::ConfigureNumber(const char* name, long long value)
{
    Config((std::string(name) + "=" + std::to_string(value)).c_str());
}

void GNIPWorksOAuth2Imp::SetBrowserResponseTimeout(const int64_t& seconds)
{
    ConfigureNumber(kConfigBrowserResponseTimeout, seconds);
}

void GNIPWorksOAuth2Imp::SetLogFunction(LogFunction function)
{
    mLogFunction = std::move(function);
    // The test reads the member because the parameter has been moved from. Level and function
    // change together, so the kit is asked for lines only while something receives them.
    ConfigureNumber(kConfigLogLevel, mLogFunction ? kLogEverything : kLogNothing);
}

void GNIPWorksOAuth2Imp::SetProxy(const GString& server, const GString& user, const GString& password,
                                  int port)
{
    SetOAuthInteger(kProxyAuthScheme, kProxyBasic);
    SetOAuthText(kProxyPassword, ToStdString(password, GUTF8Encoding::GetInstance()).c_str());
    SetOAuthInteger(kProxyPort, port);
    SetOAuthInteger(kProxySSL, kProxyTLSAutomatic);
    SetOAuthText(kProxyServer, ToStdString(server, GUTF8Encoding::GetInstance()).c_str());
    SetOAuthText(kProxyUser, ToStdString(user, GUTF8Encoding::GetInstance()).c_str());
}

// Only stores the values: Authorize checks them and hands them to the component, so a missing
// certificate shows up there as an exception and not here.
void GNIPWorksOAuth2Imp::SetWebServerCertificate(bool enable, const GBuffer& certificate,
                                                 const GString& password, const GString& path)
{
    mWebServerSSL = enable;
    mCertificateData = certificate;
    mCertificatePassword = ToStdString(password, GUTF8Encoding::GetInstance());
    mCertificatePath = ToStdString(path, GUTF8Encoding::GetInstance());
}

void GNIPWorksOAuth2Imp::Log(const GString& line) const
{
    if (mLogFunction)
        mLogFunction(line);
}

GNOAuth2Token GNIPWorksOAuth2Imp::Authorize(const GString& scope)
{
    if (mWebServerSSL)
    {
        if (mCertificatePath.empty() && mCertificateData.GetLength() == 0)
            throw GNException(kGNMsgInvalidOAuthData);
        SetOAuthInteger(kWebServerSSL, 1);
        if (!mCertificatePath.empty())
        {
            SetOAuthInteger(kWebServerCertStoreType, kStoreFile);
            SetOAuthText(kWebServerCertStore, mCertificatePath.c_str(),
                         static_cast<int>(mCertificatePath.size()));
        }
        else
        {
            SetOAuthInteger(kWebServerCertStoreType, kStoreBytes);
            SetOAuthText(kWebServerCertStore, mCertificateData.GetData(), mCertificateData.GetLength());
        }
        SetOAuthText(kWebServerCertPassword, mCertificatePassword.c_str());
        SetOAuthText(kWebServerCertSubject, "*");
    }
    else
        SetOAuthInteger(kWebServerSSL, 0);
    // A previous Refresh on this object may have left its token in the component.
    SetOAuthText(kRefreshToken, "");
    SetOAuthText(kScope, ASCII(scope).c_str());
    return Exchange(scope, GString(), true);
}

GNOAuth2Token GNIPWorksOAuth2Imp::Refresh(const GString& refreshToken, const GString& scope)
{
    SetOAuthText(kRefreshToken, ASCII(refreshToken).c_str());
    SetOAuthText(kScope, ASCII(scope).c_str());
    // The old token becomes the default, so it is kept when the answer brings no new one. Failures
    // reach the caller only as exceptions, without the error line Authorize has logged.
    return Exchange(scope, refreshToken, false);
}

GNOAuth2Token GNIPWorksOAuth2Imp::Exchange(const GString& scope, const GString& defaultRefreshToken,
                                           bool logFailure)
{
    if (GetAuthorization() == nullptr)
    {
        const int code = GetLastErrorCode();
        if (logFailure)
            Log(Replaced("(Error) Authorization request failed. Error code: %1", GString(code)));
        // A null result with code 0 is not treated as a failure: control goes on and the reply
        // body decides.
        if (code != 0)
            throw GNException(GNKitErrorToMessageID(code, kGNOAuth2ErrorFamilies));
    }
    // Taken once the request is over, so the lifetime counts from the reply and not from before
    // the user's time in the browser.
    const int64_t now = GNOAuth2Now();
    int length = 0;
    const char* answer = GetOAuthBytes(kReplyBody, length);
    if (answer == nullptr && length != 0 && GetLastErrorCode() != 0)
        throw GNException(GNKitErrorToMessageID(GetLastErrorCode(), kGNOAuth2ErrorFamilies));
    // A null body is passed as length 0, which the parser rejects as invalid data.
    return GNOAuth2TokenFromAnswer(answer, answer != nullptr ? length : 0, scope, defaultRefreshToken, now);
}

void GNIPWorksOAuth2Imp::Interrupt()
{
    // The qualifier is needed: an unqualified call would find this method and recurse.
    OAuth::Interrupt();
}

int GNIPWorksOAuth2Imp::FireReturnURL(const char* query, const char*& outHeader, const char*& outBody,
                                      int& outBodyLength)
{
    const gnkit::QueryPairs pairs = gnkit::ParseQuery(query != nullptr ? query : "");
    const std::string code = gnkit::QueryValue(pairs, "code");
    if (code.empty())
    {
        const GString error = ToGString(gnkit::QueryValue(pairs, "error"), GUTF8Encoding::GetInstance());
        const GString description =
            ToGString(gnkit::QueryValue(pairs, "error_description"), GUTF8Encoding::GetInstance());
        Log(Replaced("(Info) Authorization failed. Reason: %1 - \"%2\"", error, description));
        if (mFailurePage)
        {
            // The component gets a bare pointer that it reads after this method returns, so the
            // text lives in a member and not in a local.
            mFailurePageBody = ToStdString(mFailurePage(error, description), GUTF8Encoding::GetInstance());
            outHeader = kHTMLHeader;
            outBody = mFailurePageBody.c_str();
            outBodyLength = static_cast<int>(mFailurePageBody.size());
        }
        return 0;
    }
    Log(GString("(Info) Authorization successful, will now try to get an access token..."));
    // With no page set, the out parameters stay as the component passed them.
    if (!mSuccessPage.empty())
    {
        outHeader = kHTMLHeader;
        outBody = mSuccessPage.c_str();
        outBodyLength = static_cast<int>(mSuccessPage.size());
    }
    return 0;
}

int GNIPWorksOAuth2Imp::FireLog(const char* message, const char* type)
{
    if (mLogFunction)
    {
        const GString masked = GNMaskOAuth2LogMessage(GBuffer(message != nullptr ? message : ""));
        Log(Replaced("(%1) %2", GString(type != nullptr ? type : ""), masked));
    }
    return 0;
}
