/*
 * Runs LDAP binds and searches through libldap, synchronously on the calling thread. Properties
 * fill the fields, and Do starts an operation from them. Bind drops any earlier session, opens a
 * new one through Connect, which secures it as the TLS mode asks, and then sends a simple bind;
 * Search refuses to run until that has succeeded. mSession and mBound are reset together by Close,
 * and binds and searches report through events as well as through their return value.
 */
#include "network/kit/ldap/KitLDAP.h"

#include "network/kit/common/KitErrors.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/common/KitValues.h"
#include "network/kit/ldap/KitLDAPTLSReason.h"
#include "network/kit/common/KitSetting.h"

#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ldap.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <sys/time.h>

namespace gnkit
{
namespace
{
using Clock = std::chrono::steady_clock;

// Host names and addresses only: the host goes into an LDAP URL, where "/",
// "?" or "@" would change what the URL means.
bool IsPlainHost(const std::string& host)
{
    // Colons are allowed for IPv6 addresses but brackets are not, because Connect adds those
    // itself: "::1" passes and "[::1]" is refused.
    if (host.empty() || host.size() > 255)
        return false;
    for (char c : host)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == ':' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

struct MessageDeleter
{
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using UniqueMessage = std::unique_ptr<LDAPMessage, MessageDeleter>;

// Without a buffer, X509_NAME_oneline allocates the text, which has to be released with
// OPENSSL_free after it is copied. A null name or a failed call gives an empty string.
std::string X509Name(X509_NAME* name)
{
    if (name == nullptr)
        return std::string();
    char* text = X509_NAME_oneline(name, nullptr, 0);
    std::string result = text != nullptr ? text : "";
    OPENSSL_free(text);
    return result;
}

// The socket code of a failed connection. The client library keeps no
// reliable errno, so the connection is tried once more on its own, bounded
// by the connect time-out; 0 when it succeeds this time.
int ConnectFailureCode(const std::string& host, int port)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // For EAI_SYSTEM the resolver leaves the real reason in errno, so it is saved before another
    // call can change it.
    const int savedErrno = errno;
    if (resolved != 0)
        return AddressInfoErrorToCode(resolved, savedErrno);
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, freeaddrinfo);
    // Only the first address found is tried. The socket is non-blocking so that poll, not connect,
    // decides how long the attempt may take.
    UniqueDescriptor probe(socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (probe.Get() < 0)
        return ErrnoToCode(errno);
    if (connect(probe.Get(), found->ai_addr, found->ai_addrlen) == 0)
        return kGNKitOK;
    if (errno != EINPROGRESS)
        return ErrnoToCode(errno);
    pollfd entry = {probe.Get(), POLLOUT, 0};
    const int ready =
        RetryOnInterrupt([&] { return poll(&entry, 1, GNKitLDAP::kOperationTimeoutSeconds * 1000); });
    if (ready == 0)
        return ErrnoToCode(ETIMEDOUT);
    // poll reports a socket as writable after a failed connection too, so SO_ERROR has to be read
    // to learn the outcome. When poll itself failed, getsockopt is skipped and errno is still that
    // of poll.
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || getsockopt(probe.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return ErrnoToCode(errno);
    return error != 0 ? ErrnoToCode(error) : kGNKitOK;
}

// The time-out options take a timeval, not a plain number of seconds.
void SetTimeout(LDAP* session, int option, int seconds)
{
    timeval timeout = {seconds, 0};
    ldap_set_option(session, option, &timeout);
}
} // namespace

KitLDAP::KitLDAP(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

KitLDAP::~KitLDAP()
{
    Close();
    // The password leaves no copy behind in freed memory.
    std::fill(mPassword.begin(), mPassword.end(), '\0');
}

// ldap_unbind_ext_s also frees the handle, so the pointer must be cleared right after it. With no
// session this only resets the fields, which is why callers may call it at any time, even twice in
// a row as Bind and Connect do.
void KitLDAP::Close()
{
    if (mSession != nullptr)
        ldap_unbind_ext_s(mSession, nullptr, nullptr);
    mSession = nullptr;
    mBound = false;
}

// An integer comes back packed into the pointer and, when asked for, in outValue64 as well. A text
// is returned as a pointer into the member itself, so it stays valid only until that member
// changes. The length is cleared first, so a refused property or index leaves it at 0.
void* KitLDAP::Get(int property, int index, int* outLength, int64_t* outValue64)
{
    if (outLength != nullptr)
        *outLength = 0;
    long long value = 0;
    const std::string* text = nullptr;
    // mAttributes is filled only while a search entry event runs, so outside a handler every index
    // is out of range.
    const bool inRange = index >= 0 && index < static_cast<int>(mAttributes.size());
    switch (property)
    {
    case GNKitLDAP::kAttrCount:
        value = static_cast<long long>(mAttributes.size());
        break;
    case GNKitLDAP::kAttrName:
        if (!inRange)
            return nullptr;
        text = &mAttributes[static_cast<size_t>(index)].first;
        break;
    case GNKitLDAP::kAttrValue:
        if (!inRange)
            return nullptr;
        text = &mAttributes[static_cast<size_t>(index)].second;
        break;
    case GNKitLDAP::kBound:
        value = mBound ? 1 : 0;
        break;
    case GNKitLDAP::kDN:
        text = &mDN;
        break;
    case GNKitLDAP::kProtocolVersion:
        value = mProtocolVersion;
        break;
    case GNKitLDAP::kSearchScope:
        value = mScope;
        break;
    case GNKitLDAP::kServerName:
        text = &mServer;
        break;
    case GNKitLDAP::kServerPort:
        value = mPort;
        break;
    case GNKitLDAP::kTLSMode:
        value = mTLSMode;
        break;
    case GNKitLDAP::kTimeLimit:
        value = mTimeLimit;
        break;
    default: // the password among them
        return nullptr;
    }
    if (text != nullptr)
    {
        if (outLength != nullptr)
            *outLength = static_cast<int>(text->size());
        return const_cast<char*>(text->c_str());
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerValue(value);
}

// A refused value leaves the old one in place. Server, port, protocol version and TLS mode are
// read when a connection is made, so changing them does not touch an open session; scope and time
// limit are read at each search.
int KitLDAP::Set(int property, int /*index*/, const void* value, int length)
{
    const int number = IntegerOf(value);
    switch (property)
    {
    // The same name serves two purposes: Bind logs in with it and Search uses it as the base of
    // the search. A caller that searches elsewhere sets it again between the two.
    case GNKitLDAP::kDN:
        mDN = TextOf(value, length);
        return kGNKitOK;
    case GNKitLDAP::kPassword:
        // The old characters are overwritten before the assignment, which may release their
        // buffer.
        std::fill(mPassword.begin(), mPassword.end(), '\0');
        mPassword = TextOf(value, length);
        return kGNKitOK;
    case GNKitLDAP::kServerName:
    {
        std::string host = TextOf(value, length);
        // An empty name is accepted and clears the server; Connect then refuses to run.
        if (!host.empty() && !IsPlainHost(host))
            return Fail(kGNKitErrorInvalidArgument);
        mServer = std::move(host);
        return kGNKitOK;
    }
    case GNKitLDAP::kServerPort:
        if (number < 0 || number > 65535)
            return Fail(kGNKitErrorInvalidArgument);
        mPort = number;
        return kGNKitOK;
    case GNKitLDAP::kProtocolVersion:
        if (number != LDAP_VERSION2 && number != LDAP_VERSION3)
            return Fail(kGNKitErrorInvalidArgument);
        mProtocolVersion = number;
        return kGNKitOK;
    case GNKitLDAP::kSearchScope:
        // The accepted scopes are base, one level and subtree, which are the numbers 0 to 2.
        if (number < LDAP_SCOPE_BASE || number > LDAP_SCOPE_SUBTREE)
            return Fail(kGNKitErrorInvalidArgument);
        mScope = number;
        return kGNKitOK;
    case GNKitLDAP::kTLSMode:
        // The range test relies on the implicit mode having the lowest number and the mode without
        // TLS the highest.
        if (number < GNKitLDAP::kTLSImplicit || number > GNKitLDAP::kTLSNone)
            return Fail(kGNKitErrorInvalidArgument);
        mTLSMode = number;
        return kGNKitOK;
    case GNKitLDAP::kTimeLimit:
        if (number < 0)
            return Fail(kGNKitErrorInvalidArgument);
        mTimeLimit = number;
        return kGNKitOK;
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitLDAP::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    const char* text = paramCount >= 1 && params != nullptr ? static_cast<const char*>(params[0]) : nullptr;
    // A missing parameter becomes an empty text. Configure refuses it when it holds no value,
    // while Search takes it as no filter.
    std::string argument =
        text != nullptr ? TextOf(text, lengths != nullptr ? lengths[0] : 0) : std::string();
    switch (method)
    {
    case GNKitLDAP::kBind:
        return Bind();
    case GNKitLDAP::kConfig:
        return Configure(argument.c_str());
    case GNKitLDAP::kInterrupt:
        // Operations run to their end inside Do; there is nothing to stop.
        return kGNKitOK;
    case GNKitLDAP::kSearch:
        return Search(argument.c_str());
    case GNKitLDAP::kUnbind:
        return Unbind();
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitLDAP::Configure(const char* text)
{
    const KitSetting setting(text);
    if (!setting.HasValue())
        return Fail(kGNKitErrorInvalidArgument);
    int result = kGNKitOK;
    // The TLS settings get the first look at the name. A true return means the name was theirs,
    // and result then tells whether the value was accepted.
    if (mTLS.Configure(setting.Name(), setting.Value(), result))
        return result == kGNKitOK ? kGNKitOK : Fail(result);
    if (setting.Is("InterruptImmediately"))
        return kGNKitOK; // operations are synchronous: nothing waits to be interrupted
    return Fail(kGNKitErrorInvalidArgument);
}

int KitLDAP::RaiseCodeText(int eventID, int code, const std::string& text)
{
    void* params[] = {IntegerValue(code), const_cast<char*>(text.c_str())};
    int lengths[] = {0, 0};
    return RaiseEvent(eventID, 2, params, lengths);
}

// A non-zero answer from the event handler takes precedence over the operation's own code, even
// over success. Without one, any code but LDAP_SUCCESS is recorded together with its text.
int KitLDAP::RaiseResult(int eventID, int messageID, const std::string& matched, int code,
                         const std::string& text)
{
    void* params[] = {IntegerValue(messageID), const_cast<char*>(matched.c_str()), IntegerValue(code),
                      const_cast<char*>(text.c_str())};
    int lengths[] = {0, 0, 0, 0};
    const int sinkResult = RaiseEvent(eventID, 4, params, lengths);
    if (sinkResult != 0)
        return sinkResult;
    return code == LDAP_SUCCESS ? kGNKitOK : Fail(code, text);
}

// The server's or library's own message is preferred to the general text for the code. It lives in
// the session, so this has to be called before Close; without a session only the general text is
// left.
std::string KitLDAP::DiagnosticText(int code) const
{
    char* message = nullptr;
    if (mSession != nullptr)
        ldap_get_option(mSession, LDAP_OPT_DIAGNOSTIC_MESSAGE, &message);
    std::string text = message != nullptr ? message : "";
    ldap_memfree(message);
    return text.empty() ? std::string(ldap_err2string(code)) : text;
}

// Raises the certificate event with the peer's DER bytes, subject, issuer and status. Without a
// peer certificate the event is still raised, with those first three empty. With verified false
// the result is never kGNKitOK: it is the handler's own non-zero code or kGNKitErrorTLSVerify.
int KitLDAP::ReportCertificate(const std::string& status, bool verified)
{
    std::string certificate;
    std::string subject;
    std::string issuer;
    berval peer = {0, nullptr};
    if (mSession != nullptr &&
        ldap_get_option(mSession, LDAP_OPT_X_TLS_PEERCERT, &peer) == LDAP_OPT_SUCCESS &&
        peer.bv_val != nullptr)
    {
        certificate.assign(peer.bv_val, peer.bv_len);
        // d2i_X509 moves the pointer it is given, so it gets a copy; peer.bv_val must keep the
        // start of the buffer for ber_memfree.
        const auto* bytes = reinterpret_cast<const unsigned char*>(peer.bv_val);
        X509* parsed = d2i_X509(nullptr, &bytes, static_cast<long>(peer.bv_len));
        if (parsed != nullptr)
        {
            subject = X509Name(X509_get_subject_name(parsed));
            issuer = X509Name(X509_get_issuer_name(parsed));
            X509_free(parsed);
        }
        ber_memfree(peer.bv_val);
    }
    // The handler receives the address of accept and changes the decision in place, so it is read
    // again only after the event returns.
    int accept = verified ? 1 : 0;
    void* params[] = {certificate.data(), const_cast<char*>(subject.c_str()),
                      const_cast<char*>(issuer.c_str()), const_cast<char*>(status.c_str()), &accept};
    // The certificate is binary and may hold zero bytes, so its real length goes along.
    int lengths[] = {static_cast<int>(certificate.size()), 0, 0, 0, 0};
    const int sinkResult = RaiseEvent(GNKitLDAP::kEventServerCert, 5, params, lengths);
    if (sinkResult != 0)
        return sinkResult;
    // A handler may refuse a verified peer, never accept one that failed.
    return verified && accept != 0 ? kGNKitOK : kGNKitErrorTLSVerify;
}

// Looks for a more exact reason than the library's text, using the port and TLS mode of the failed
// attempt. The library's text remains the answer when none is found.
std::string KitLDAP::RejectionReason(const std::string& libraryText, int port, bool startTLS) const
{
    const std::string reason =
        FindCertificateRejection(mServer, port, startTLS, GNKitLDAP::kOperationTimeoutSeconds);
    return reason.empty() ? libraryText : reason;
}

// Opens a new session but does not bind it. Options come first, then the connection, then the
// certificate event or StartTLS, and last the connected event with code 0. The failure paths raise
// the connected event with their code and leave no session behind.
int KitLDAP::Connect()
{
    Close();
    if (mServer.empty())
    {
        const int code = Fail(kGNKitErrorInvalidArgument);
        RaiseCodeText(GNKitLDAP::kEventConnected, code, GetLastError());
        return code;
    }
    const bool implicitTLS = mTLSMode == GNKitLDAP::kTLSImplicit;
    // A port of 0 means the default for the mode; StartTLS begins on the plain port, so it shares
    // the default of the mode without TLS.
    const int port = mPort != 0    ? mPort
                     : implicitTLS ? GNKitLDAP::kDefaultSecurePort
                                   : GNKitLDAP::kDefaultPort;
    const bool isIPv6 = mServer.find(':') != std::string::npos;
    const std::string url = std::string(implicitTLS ? "ldaps://" : "ldap://") + (isIPv6 ? "[" : "") +
                            mServer + (isIPv6 ? "]" : "") + ":" + std::to_string(port);
    // ldap_initialize only prepares the handle and opens no connection, so a failure here concerns
    // the URL or the setup and not the network.
    if (ldap_initialize(&mSession, url.c_str()) != LDAP_SUCCESS || mSession == nullptr)
    {
        mSession = nullptr;
        const int code = Fail(kGNKitErrorInvalidArgument);
        RaiseCodeText(GNKitLDAP::kEventConnected, code, GetLastError());
        return code;
    }
    // These options must be in place before ldap_connect, which already uses the network time-out.
    // Referrals are off, in line with Search, which passes over references.
    ldap_set_option(mSession, LDAP_OPT_PROTOCOL_VERSION, &mProtocolVersion);
    ldap_set_option(mSession, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    SetTimeout(mSession, LDAP_OPT_NETWORK_TIMEOUT, GNKitLDAP::kOperationTimeoutSeconds);
    SetTimeout(mSession, LDAP_OPT_TIMEOUT, GNKitLDAP::kOperationTimeoutSeconds);
    if (mTLSMode != GNKitLDAP::kTLSNone)
    {
        // The certificate is demanded and checked against the host; the CA
        // comes from SSL_CERT_FILE or SSL_CERT_DIR when set, else the system.
        int demand = LDAP_OPT_X_TLS_DEMAND;
        ldap_set_option(mSession, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        const char* caFile = std::getenv("SSL_CERT_FILE");
        const char* caFolder = std::getenv("SSL_CERT_DIR");
        if (caFile != nullptr && caFile[0] != '\0')
            ldap_set_option(mSession, LDAP_OPT_X_TLS_CACERTFILE, caFile);
        else if (caFolder != nullptr && caFolder[0] != '\0')
            ldap_set_option(mSession, LDAP_OPT_X_TLS_CACERTDIR, caFolder);
        else
            ldap_set_option(mSession, LDAP_OPT_X_TLS_CACERTFILE, KitTLS::GetCAFile().c_str());
        // The new TLS context is built from the options set so far, so this call has to come after
        // them. The 0 asks for a client context.
        int server = 0;
        ldap_set_option(mSession, LDAP_OPT_X_TLS_NEWCTX, &server);
    }

    // errno is cleared so that an old value is not taken for the reason of this failure, and saved
    // at once because the calls that follow may change it.
    errno = 0;
    const int connected = ldap_connect(mSession);
    const int savedErrno = errno;
    if (connected != LDAP_SUCCESS)
    {
        char* message = nullptr;
        ldap_get_option(mSession, LDAP_OPT_DIAGNOSTIC_MESSAGE, &message);
        const std::string reason = message != nullptr ? message : "";
        ldap_memfree(message);
        int code = 0;
        // With implicit TLS a diagnostic message is treated as a rejected certificate, and the
        // certificate event is raised with it. The plain verification code becomes the handshake
        // code, while a handler's own code is passed on as it is.
        if (implicitTLS && !reason.empty())
        {
            const int certificate = ReportCertificate(RejectionReason(reason, port, false), false);
            code = certificate == kGNKitErrorTLSVerify ? kGNKitErrorTLSHandshake : certificate;
        }
        else
        {
            // These four codes name the reason clearly enough to be used directly. Any other value
            // leads to a second, separate connection attempt to find the reason.
            const bool known = savedErrno == ECONNREFUSED || savedErrno == ETIMEDOUT ||
                               savedErrno == EHOSTUNREACH || savedErrno == ENETUNREACH;
            code = known ? ErrnoToCode(savedErrno) : ConnectFailureCode(mServer, port);
        }
        Close();
        std::string text;
        // The separate attempt succeeded, so there is no socket code to report and the general
        // "server down" code of LDAP is used.
        if (code == kGNKitOK)
        {
            code = LDAP_SERVER_DOWN;
            text = ldap_err2string(code);
        }
        else
        {
            // Fail is called here to get the text that belongs to the code; the last call records
            // both again after the handler has run.
            Fail(code);
            text = GetLastError();
        }
        RaiseCodeText(GNKitLDAP::kEventConnected, code, text);
        return Fail(code, text);
    }
    if (implicitTLS)
    {
        // The library has already checked the certificate when this point is reached, so the event
        // only gives the handler a chance to refuse it.
        const int certificate = ReportCertificate("OK", true);
        if (certificate != kGNKitOK)
        {
            Close();
            RaiseCodeText(GNKitLDAP::kEventConnected, Fail(certificate), GetLastError());
            return certificate;
        }
    }
    else if (mTLSMode == GNKitLDAP::kTLSStartRequired)
    {
        const int started = StartTLS();
        // StartTLS has already closed the session and raised the connected event when it fails, so
        // nothing more is reported here.
        if (started != kGNKitOK)
            return started;
    }
    const int sinkResult = RaiseCodeText(GNKitLDAP::kEventConnected, 0, std::string());
    return sinkResult != 0 ? sinkResult : kGNKitOK;
}

// Upgrades the open plain connection before any credentials are sent, since Bind sends them only
// after Connect succeeds. On failure it closes the session, so the connection never carries on
// unencrypted.
int KitLDAP::StartTLS()
{
    const int started = ldap_start_tls_s(mSession, nullptr, nullptr);
    if (started == LDAP_SUCCESS)
    {
        const int certificate = ReportCertificate("OK", true);
        if (certificate == kGNKitOK)
            return kGNKitOK;
        Close();
        RaiseCodeText(GNKitLDAP::kEventConnected, Fail(certificate), GetLastError());
        return certificate;
    }
    const std::string reason = DiagnosticText(started);
    int code = started;
    std::string text = reason;
    // libldap uses negative codes for its own errors and positive ones for the server's answers. A
    // server that refuses the upgrade therefore keeps its code and text and raises no certificate
    // event.
    if (started < 0)
    {
        // Refused by the TLS layer: the certificate's reason is reported
        // with the rejected certificate.
        const int port = mPort != 0 ? mPort : GNKitLDAP::kDefaultPort;
        const int certificate = ReportCertificate(RejectionReason(reason, port, true), false);
        code = certificate == kGNKitErrorTLSVerify ? kGNKitErrorTLSHandshake : certificate;
        text = CodeText(code);
    }
    Close();
    RaiseCodeText(GNKitLDAP::kEventConnected, code, text);
    return Fail(code, text);
}

// Each bind works on a fresh connection, so a failed one also ends the session that was bound
// before. The check for a name without a password comes before Connect, so nothing is sent in that
// case.
int KitLDAP::Bind()
{
    Close();
    if (!mDN.empty() && mPassword.empty())
    {
        // An unauthenticated bind: many servers take it as anonymous and
        // would call any name with any empty password valid.
        return RaiseResult(GNKitLDAP::kEventResult, 0, std::string(), GNKitLDAP::kResultUnwillingToPerform,
                           GNKitLDAP::kTextNameWithoutPassword);
    }
    const int connected = Connect();
    if (connected != kGNKitOK)
        return connected;
    // The berval only borrows the password's memory. An empty name is passed as null, which
    // together with an empty password makes an anonymous bind.
    berval credentials = {static_cast<ber_len_t>(mPassword.size()), mPassword.data()};
    const int result = ldap_sasl_bind_s(mSession, mDN.empty() ? nullptr : mDN.c_str(), LDAP_SASL_SIMPLE,
                                        &credentials, nullptr, nullptr, nullptr);
    // The message is fetched before Close, which would discard it along with the session.
    const std::string text = result == LDAP_SUCCESS ? std::string() : DiagnosticText(result);
    if (result != LDAP_SUCCESS)
        Close();
    else
        mBound = true;
    return RaiseResult(GNKitLDAP::kEventResult, 0, std::string(), result, text);
}

// The disconnected event is raised only when there was a session, so a second call succeeds
// silently.
int KitLDAP::Unbind()
{
    const bool wasConnected = mSession != nullptr;
    Close();
    if (!wasConnected)
        return kGNKitOK;
    void* params[] = {IntegerValue(0), IntegerValue(0), const_cast<char*>("")};
    int lengths[] = {0, 0, 0};
    return RaiseEvent(GNKitLDAP::kEventDisconnected, 3, params, lengths);
}

// Turns the entry into a flat list that Get serves by index while the event runs, and clears it
// afterwards. An attribute "mail" with the values "a" and "b" becomes ("mail", "a") and ("", "b"):
// an empty name means another value of the attribute before it. An attribute without values adds
// nothing.
int KitLDAP::ReportEntry(int messageID, LDAPMessage* entry)
{
    mAttributes.clear();
    char* dn = ldap_get_dn(mSession, entry);
    const std::string entryDN = dn != nullptr ? dn : "";
    ldap_memfree(dn);
    BerElement* position = nullptr;
    for (char* name = ldap_first_attribute(mSession, entry, &position); name != nullptr;
         name = ldap_next_attribute(mSession, entry, position))
    {
        berval** values = ldap_get_values_len(mSession, entry, name);
        const int count = ldap_count_values_len(values);
        for (int i = 0; i < count; ++i)
        {
            // Values are handed on as zero-terminated texts.
            const std::string value(values[i]->bv_val, values[i]->bv_len);
            // Passing c_str() cuts a value at its first zero byte, so binary values may arrive
            // shortened.
            mAttributes.emplace_back(i == 0 ? std::string(name) : std::string(), value.c_str());
        }
        ldap_value_free_len(values);
        ldap_memfree(name);
    }
    // The 0 keeps the buffer, which belongs to the entry's message; only the position element
    // itself is freed.
    ber_free(position, 0);
    void* params[] = {IntegerValue(messageID), const_cast<char*>(entryDN.c_str())};
    int lengths[] = {0, 0};
    const int sinkResult = RaiseEvent(GNKitLDAP::kEventSearchEntry, 2, params, lengths);
    mAttributes.clear();
    return sinkResult;
}

// Sends one search and reads its answers one at a time, raising an event per entry, until the
// final result, an error, a limit or a non-zero handler result ends it. When it stops early on an
// open session, the search is abandoned so that the server need not send the rest.
int KitLDAP::Search(const char* filter)
{
    if (mSession == nullptr || !mBound)
    {
        const int code = ErrnoToCode(ENOTCONN);
        RaiseCodeText(GNKitLDAP::kEventError, code, CodeText(code));
        return Fail(code);
    }
    // A limit of 0 means the operation time-out, which is also the upper bound for larger limits.
    const int seconds = mTimeLimit > 0 ? std::min(mTimeLimit, GNKitLDAP::kOperationTimeoutSeconds)
                                       : GNKitLDAP::kOperationTimeoutSeconds;
    timeval limit = {seconds, 0};
    int messageID = 0;
    const int started =
        ldap_search_ext(mSession, mDN.c_str(), mScope, filter[0] != '\0' ? filter : nullptr, nullptr, 0,
                        nullptr, nullptr, &limit, GNKitLDAP::kMaxSearchEntries, &messageID);
    // No message number was assigned yet, so the event carries 0. A search that cannot start still
    // raises the completion event.
    if (started != LDAP_SUCCESS)
        return RaiseResult(GNKitLDAP::kEventSearchComplete, 0, std::string(), started,
                           DiagnosticText(started));

    // One deadline covers the whole search. A separate time-out for each message would let a slow
    // server stretch it without end.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int entries = 0;
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
        {
            ldap_abandon_ext(mSession, messageID, nullptr, nullptr);
            return RaiseResult(GNKitLDAP::kEventSearchComplete, messageID, std::string(), LDAP_TIMEOUT,
                               ldap_err2string(LDAP_TIMEOUT));
        }
        // The remaining time is split into seconds and microseconds: 2500000 becomes 2 and 500000.
        timeval wait = {static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
        LDAPMessage* raw = nullptr;
        const int type = ldap_result(mSession, messageID, LDAP_MSG_ONE, &wait, &raw);
        // Owns the message for this round of the loop, so every return and continue below frees
        // it. It must outlive ReportEntry, which reads from it.
        UniqueMessage message(raw);
        // Nothing arrived in the time left; the check at the top of the loop then ends the search.
        if (type == 0)
            continue;
        // The connection can no longer be used. Code and text are read from the session first,
        // then it is closed, so the handler already sees the component as not bound.
        if (type < 0)
        {
            int code = LDAP_SERVER_DOWN;
            ldap_get_option(mSession, LDAP_OPT_RESULT_CODE, &code);
            const std::string text = DiagnosticText(code);
            Close();
            const int sinkResult = RaiseCodeText(GNKitLDAP::kEventError, code, text);
            return sinkResult != 0 ? sinkResult : Fail(code, text);
        }
        if (type == LDAP_RES_SEARCH_ENTRY)
        {
            // The entry limit was sent with the request, but it is counted here too in case the
            // server returns more. The entry that exceeds it is not reported.
            if (++entries > GNKitLDAP::kMaxSearchEntries)
            {
                ldap_abandon_ext(mSession, messageID, nullptr, nullptr);
                return RaiseResult(GNKitLDAP::kEventSearchComplete, messageID, std::string(),
                                   LDAP_SIZELIMIT_EXCEEDED, ldap_err2string(LDAP_SIZELIMIT_EXCEEDED));
            }
            const int sinkResult = ReportEntry(messageID, message.get());
            // A non-zero result is the handler's way to stop the search; it is returned as it is,
            // without a completion event.
            if (sinkResult != 0)
            {
                ldap_abandon_ext(mSession, messageID, nullptr, nullptr);
                return sinkResult;
            }
            continue;
        }
        if (type != LDAP_RES_SEARCH_RESULT)
            continue; // references: referrals are not chased
        int code = LDAP_OTHER;
        char* matched = nullptr;
        char* diagnostic = nullptr;
        // The last argument 0 leaves the message to its owner above; matched and diagnostic are
        // separate allocations and are freed after copying.
        const int parsed =
            ldap_parse_result(mSession, message.get(), &code, &matched, &diagnostic, nullptr, nullptr, 0);
        const std::string matchedDN = matched != nullptr ? matched : "";
        std::string text = diagnostic != nullptr ? diagnostic : "";
        ldap_memfree(matched);
        ldap_memfree(diagnostic);
        // A result that cannot be parsed replaces the server's code with the parse error. A
        // failure without a message gets the general text, and a success drops any text the server
        // sent.
        if (parsed != LDAP_SUCCESS)
            code = parsed;
        if (code != LDAP_SUCCESS && text.empty())
            text = ldap_err2string(code);
        if (code == LDAP_SUCCESS)
            text.clear();
        return RaiseResult(GNKitLDAP::kEventSearchComplete, messageID, matchedDN, code, text);
    }
}
} // namespace gnkit
