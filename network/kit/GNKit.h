#pragma once

// The C interface of the network component kit, libgnkit.so. The kit is
// loaded at run time by the network layer, which looks every entry point up
// by name ("GNKit_" + component + "_" + function, and "GNKit_EvtStr"); this
// header holds the argument lists and each component's numbers, shared by
// the kit and the layer so that both sides agree.
//
// Conventions of every component:
// - Create returns an opaque handle, or null when the component cannot be
//   made. Handles are looked up in a table: an unknown or destroyed handle
//   gives the result kGNKitErrorBadHandle and never touches memory.
// - Set and Do return 0 on success, else an error code; each clears the
//   component's last error first. GetLastError and GetLastErrorCode read it.
// - Events are raised only inside Do, on the calling thread, through the
//   event sink given to Create. A sink that returns non-zero ends the
//   operation: Do returns that value.
// - No C++ exception leaves an entry point.

#include <cstdint>

#define GNKIT_API extern "C" __attribute__((visibility("default")))

// Called by the kit for each event: the object given to Create, the event
// number, the parameter count, the parameters and their byte lengths (0 for
// integers and zero-terminated texts).
typedef int (*GNKitEventSink)(void* object, int eventID, int paramCount, void* params[], int lengths[]);

// Entry-point types, one per function name; every component exports the ones
// the network layer binds for it.
typedef void* (*GNKitCreateFn)(GNKitEventSink sink, void* object, const char* reserved, int flags);
typedef int (*GNKitDestroyFn)(void* handle);
typedef int (*GNKitCheckIndexFn)(void* handle, int property, int index);
// Integers come back as the pointer's value; bytes as their address, with
// their length in *outLength. outValue64 receives 64-bit properties.
typedef void* (*GNKitGetFn)(void* handle, int property, int index, int* outLength, int64_t* outValue64);
// value: an integer in the pointer, or the address of a zero-terminated text
// (length 0) or of bytes with their length.
typedef int (*GNKitSetFn)(void* handle, int property, int index, const void* value, int length);
typedef int (*GNKitDoFn)(void* handle, int method, int paramCount, void* params[], int lengths[],
                         int64_t* outValue64);
typedef int (*GNKitGetLastErrorCodeFn)(void* handle);
typedef const char* (*GNKitGetLastErrorFn)(void* handle);
typedef void* (*GNKitStaticInitFn)(void* reserved);
typedef int (*GNKitStaticDestroyFn)();
// Reads an event's text parameter (mode 0); replacing one (mode 1) is not
// offered by any kit event and gives null.
typedef void* (*GNKitEvtStrFn)(void* param, int mode, void* value, int encoding);

// Result codes shared by all components. Socket failures use the socket
// numbering 10004-10071 and 11001-11004 (mapped from errno and getaddrinfo);
// an errno without a socket number gives kGNKitErrorErrnoBase + errno.
enum GNKitError
{
    kGNKitOK = 0,
    kGNKitErrorInterrupted = 10004,
    kGNKitErrorBadHandle = 10009,
    kGNKitErrorAccess = 10013,
    kGNKitErrorFault = 10014,
    kGNKitErrorInvalidArgument = 10022,
    kGNKitErrorTooManyFiles = 10024,
    kGNKitErrorWouldBlock = 10035,
    kGNKitErrorMessageSize = 10040,
    kGNKitErrorAddressInUse = 10048,
    kGNKitErrorNoBuffers = 10055,
    kGNKitErrorConnectionRefused = 10061,
    kGNKitErrorHostNotFound = 11001,
    kGNKitErrorTryAgain = 11002,
    kGNKitErrorNoRecovery = 11003,
    kGNKitErrorNoData = 11004,
    kGNKitErrorErrnoBase = 100000,
    // Secure connections, for every component that speaks TLS.
    kGNKitErrorTLSLibrary = 270,
    kGNKitErrorTLSHandshake = 276,
    kGNKitErrorTLSVerify = 280,
    // An event sink that fails without a code of its own.
    kGNKitErrorEventFailed = 1,
};

// Configuration shared by the components that speak TLS. Peers are always
// verified against the system CA store (SSL_CERT_FILE and SSL_CERT_DIR
// honoured) and the host name; "False" selects the kit's own verification,
// which on Linux is that same check. No setting accepts a peer that fails it.
constexpr const char* kGNKitConfigUsePlatformCertVerification = "UsePlatformCertVerification";

// The UDP component: datagrams over IPv4 on all interfaces.
namespace GNKitUDP
{
enum Property
{
    kActive = 2,     // read only; readable from any thread
    kLocalPort = 5,  // 0 picks a port at activation, read back here; not while active
    kRemoteHost = 6, // zero-terminated text: dotted address or host name
    kRemotePort = 7,
};

enum Method
{
    kActivate = 2,   // binds the local port
    kConfig = 3,     // one text "Name=Value"
    kDeactivate = 4, // closes the socket
    kDoEvents = 5,   // waits up to SelectWaitMillis, then reads waiting datagrams
    kSend = 10,      // one parameter: the bytes with their length (0: an empty datagram)
    // From any thread: the waiting kDoEvents, or else the next one, returns
    // at once with kGNKitErrorInterrupted and reads nothing.
    kInterrupt = 11,
};

enum Event
{
    kDataIn = 1,      // bytes (with length), source address text, source port
    kError = 2,       // code, description text
    kReadyToSend = 3, // no parameter
};

// Kit-specific results, in the component-state numbering of the layer.
enum Error
{
    kErrorAlreadyActive = 104,
    kErrorLocalPortWhileActive = 106,
    kErrorNotActive = 109,
    kErrorShareLocalPortWhileActive = 113,
};

// Configuration names understood by kConfig.
constexpr const char* kConfigShareLocalPort = "ShareLocalPort";
constexpr const char* kConfigSelectWaitMillis = "SelectWaitMillis";
constexpr int kDefaultSelectWaitMillis = 20;
constexpr int kMaxSelectWaitMillis = 10000;
// Datagrams read by one kDoEvents at most, so one call stays bounded.
constexpr int kMaxDatagramsPerCall = 64;
} // namespace GNKitUDP

// The HTMLMailer component: one message over SMTP (libcurl), with implicit
// TLS or required STARTTLS, SASL authentication and Base64 attachments.
namespace GNKitHTMLMailer
{
enum Property
{
    kAttachmentCount = 1, // resizing keeps the first entries
    kAttachmentFile = 3,  // per index: the path, UTF-8
    kAttachmentName = 5,  // per index: the name the message shows, UTF-8
    kFrom = 17,           // header text; the envelope takes what stands inside "<>"
    kLastReply = 26,      // read only: the server's last reply line
    kMailPort = 28,
    kMailServer = 29,    // host name or address
    kMessageText = 31,   // the body, UTF-8
    kHTMLBody = 40,      // 1: the body is text/html, 0: text/plain
    kPassword = 41,      // UTF-8
    kSendTo = 45,        // header text; the envelope takes what stands inside "<>"
    kUseTLS = 101,       // 1: TLS or no mail (STARTTLS unless kTLSStartMode is 1)
    kTLSStartMode = 130, // 0 none, 1 implicit TLS, 2 STARTTLS, required
    kSubject = 131,      // header text, one line
    kTimeout = 132,      // seconds, for the connection and every wait on the server
    kUser = 133,         // UTF-8; empty: no authentication
};

enum Method
{
    kConfig = 4,        // one text "Name=Value"
    kConnect = 5,       // greeting, EHLO, TLS and authentication
    kDisconnect = 6,    // QUIT and close; also when not connected
    kResetHeaders = 12, // forgets the message of the last send
    kSend = 13,         // MAIL FROM, RCPT TO and DATA on the open connection
};

enum Event
{
    kTransfer = 1,          // percent of the message handed over (int)
    kServerCertificate = 2, // subject text, verdict (int, 1 accepted); the verdict stays the kit's
    kError = 3,             // code, description text
    kProtocolTrail = 4,     // direction (0 client, 1 server, 2 info), line text
};

enum TrailDirection
{
    kTrailClient = 0,
    kTrailServer = 1,
    kTrailInfo = 2,
};

enum Error
{
    kErrorInvalidServerName = 102,
    kErrorProtocol = 161, // the server's reply was 400 or above (see kLastReply)
    kErrorCommunication = 162,
    kErrorNoServer = 163,
    kErrorNoSender = 164,
    kErrorNoRecipient = 165,
    kErrorAttachmentIndex = 170,
    kErrorTimeout = 301,
    kErrorAttachmentFile = 302,
    kErrorConnectionDropped = 1120,
};

constexpr const char* kConfigOverrideFilename = "OverrideFilename";
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kMaxAttachments = 1000;
} // namespace GNKitHTMLMailer

GNKIT_API void* GNKit_UDP_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_UDP_Destroy(void* handle);
GNKIT_API void* GNKit_UDP_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_UDP_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_UDP_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                           int64_t* outValue64);
GNKIT_API int GNKit_UDP_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_UDP_GetLastError(void* handle);
GNKIT_API void* GNKit_EvtStr(void* param, int mode, void* value, int encoding);

// HTMLMailer
GNKIT_API void* GNKit_HTMLMailer_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_HTMLMailer_Destroy(void* handle);
GNKIT_API int GNKit_HTMLMailer_CheckIndex(void* handle, int property, int index);
GNKIT_API void* GNKit_HTMLMailer_Get(void* handle, int property, int index, int* outLength,
                                     int64_t* outValue64);
GNKIT_API int GNKit_HTMLMailer_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_HTMLMailer_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                  int64_t* outValue64);
GNKIT_API int GNKit_HTMLMailer_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_HTMLMailer_GetLastError(void* handle);
GNKIT_API void* GNKit_HTMLMailer_StaticInit(void* reserved);

// The DNS component: A queries over UDP to one DNS server.
namespace GNKitDNS
{
enum Property
{
    kTimeout = 6,      // seconds for one query; 0 takes kDefaultTimeoutSeconds
    kRecordCount = 7,  // read only: A records of the last query
    kRecordIndex = 10, // selects the record that kRecordValue reads
    kRecordValue = 12, // read only: the selected record as dotted text
    kDNSServer = 100,  // "address[:port]" ("[v6]:port" for IPv6); empty: /etc/resolv.conf
};

enum Method
{
    kQuery = 6, // one parameter: the name as zero-terminated text
};

// Kit-specific results; name failures use kGNKitErrorHostNotFound (NXDOMAIN),
// kGNKitErrorTryAgain (SERVFAIL) and kGNKitErrorNoRecovery (FORMERR, REFUSED,
// NOTIMP). NOERROR without records is a success with no records.
enum Error
{
    kErrorInvalidRecordIndex = 220,
    kErrorNoServer = 224,
    kErrorBadServerAddress = 225,
};

constexpr int kDefaultTimeoutSeconds = 5;
constexpr int kMaxTimeoutSeconds = 600;
constexpr int kDefaultPort = 53;
} // namespace GNKitDNS

GNKIT_API void* GNKit_DNS_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_DNS_Destroy(void* handle);
GNKIT_API void* GNKit_DNS_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_DNS_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_DNS_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                           int64_t* outValue64);
GNKIT_API int GNKit_DNS_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_DNS_GetLastError(void* handle);

// The Ping component: one ICMP echo request to an IPv4 host. It uses an ICMP
// datagram socket (allowed by net.ipv4.ping_group_range), else a raw socket
// (root or CAP_NET_RAW), else fails with kGNKitErrorAccess.
namespace GNKitPing
{
enum Property
{
    kPacketSize = 4, // payload bytes, clamped to 0..kMaxPacketSize
    kRemoteHost = 5, // zero-terminated text; empty is refused
    kTimeout = 10,   // seconds; 0 takes kDefaultTimeoutSeconds
};

enum Method
{
    kPingHost = 7, // one parameter: the host; succeeds on the matching echo reply
};

enum Error
{
    kErrorNoHost = 102,
};

constexpr int kDefaultTimeoutSeconds = 5;
constexpr int kMaxTimeoutSeconds = 600;
constexpr int kDefaultPacketSize = 32;
constexpr int kMaxPacketSize = 65500;
} // namespace GNKitPing

GNKIT_API void* GNKit_Ping_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_Ping_Destroy(void* handle);
GNKIT_API void* GNKit_Ping_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_Ping_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_Ping_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                            int64_t* outValue64);
GNKIT_API int GNKit_Ping_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_Ping_GetLastError(void* handle);

// The LDAP component, on OpenLDAP. Peers are verified as above (certificate
// demanded, CA from SSL_CERT_FILE or SSL_CERT_DIR when set); referrals are
// not chased; connecting and every operation time out after
// kOperationTimeoutSeconds. The password is never given back or reported.
namespace GNKitLDAP
{
enum Property
{
    kAttrCount = 2,        // read only, during kEventSearchEntry: the entry's attribute values
    kAttrName = 3,         // indexed: the attribute's name on its first value, else empty
    kAttrValue = 5,        // indexed: the value, as zero-terminated text
    kBound = 7,            // read only
    kDN = 9,               // the bind name, then the search base
    kProtocolVersion = 17, // default 3
    kPassword = 21,        // write only
    kSearchScope = 29,     // 0 base, 1 one level, 2 subtree (default)
    kServerName = 32,
    kServerPort = 33, // 0 takes 389, or 636 with kTLSImplicit
    kTLSMode = 118,   // a TLSMode
    kTimeLimit = 119, // seconds for a search; 0 takes kOperationTimeoutSeconds
};

enum TLSMode
{
    kTLSImplicit = 1, // LDAPS
    kTLSStartRequired = 2,
    kTLSNone = 3,
};

enum Method
{
    kBind = 5,   // connects afresh and binds with kDN and kPassword
    kConfig = 8, // one text "Name=Value"
    kInterrupt = 13,
    kSearch = 24, // one parameter: the filter; base kDN, scope kSearchScope
    kUnbind = 25,
};

enum Event
{
    kEventConnected = 2,       // code (0, a socket code or a TLS code), text
    kEventDisconnected = 3,    // 0, code, text
    kEventError = 5,           // code, text
    kEventResult = 9,          // message id, matched DN, LDAP code, text
    kEventSearchComplete = 10, // as kEventResult
    kEventSearchEntry = 12,    // message id, the entry's DN
    kEventServerCert = 14,     // certificate (DER, with length), subject, issuer, status text, int* accept
};

// A bind name with an empty password would be an unauthenticated bind, which
// servers take as anonymous: refused with this LDAP code.
constexpr int kResultUnwillingToPerform = 53;
constexpr const char* kTextNameWithoutPassword = "A bind name without password is refused";
constexpr int kOperationTimeoutSeconds = 60;
constexpr int kDefaultPort = 389;
constexpr int kDefaultSecurePort = 636;
// Entries one search reports at most; a directory sending more ends the
// search with LDAP's size-limit code.
constexpr int kMaxSearchEntries = 100000;
} // namespace GNKitLDAP

GNKIT_API void* GNKit_LDAP_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_LDAP_Destroy(void* handle);
GNKIT_API void* GNKit_LDAP_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_LDAP_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_LDAP_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                            int64_t* outValue64);
GNKIT_API int GNKit_LDAP_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_LDAP_GetLastError(void* handle);

// ---- OAuth component ----
// The authorization-code flow: a local web server on loopback receives the
// browser's redirect, then the code is exchanged at the token endpoint.
namespace GNKitOAuth
{
enum Property
{
    kScope = 4,
    kClientId = 5,
    kClientSecret = 7,
    kOtherHeaders = 26, // extra request header lines, "\r\n" between them
    kProxyAuthScheme = 30,
    kProxyAutoDetect = 31,
    kProxyPassword = 32,
    kProxyPort = 33,
    kProxyServer = 34,
    kProxySSL = 35,
    kProxyUser = 36,
    kRefreshToken = 37, // set: method kGetAuthorization refreshes instead
    kAuthorizationEndpoint = 39,
    kTokenEndpoint = 40,
    kReplyBody = 124, // read: bytes of the token endpoint's last answer
    kWebServerPort = 127,
    kWebServerCertStore = 143, // path or bytes, see kWebServerCertStoreType
    kWebServerCertPassword = 144,
    kWebServerCertStoreType = 145, // kStoreFile or kStoreBytes
    kWebServerCertSubject = 153,
    kWebServerSSL = 155,
};

enum StoreType
{
    kStoreFile = 2,
    kStoreBytes = 3,
};

enum Method
{
    kConfig = 4,
    // One parameter slot: on success it receives the access token text
    // (owned by the component), on failure null.
    kGetAuthorization = 6,
    // Callable from any thread while kGetAuthorization runs.
    kInterrupt = 9,
};

enum Event
{
    // in: query text; out (set by the handler, copied when it returns):
    // params[1] the response header text, params[2] the response body with
    // its length in lengths[2].
    kReturnURL = 1,
    kLog = 2, // message text, type text ("Info", "Error", "Debug")
};

enum Error
{
    kErrorTimeout = 201,
    kErrorInterrupted = 301,
    kErrorNoAuthorizationEndpoint = 802,
    kErrorNoClientId = 803,
    kErrorInsecureTokenEndpoint = 807,
    kErrorNoTokenEndpoint = 810,
    kErrorAuthorizationFailed = 811,
    kErrorBadCertificate = 812,
};

constexpr const char* kConfigBrowserResponseTimeout = "BrowserResponseTimeout";
constexpr const char* kConfigLogLevel = "LogLevel";
constexpr const char* kConfigInterruptImmediately = "InterruptImmediately";
constexpr const char* kConfigWebServerHost = "WebServerHost";
// Requests to the local web server larger than this, or silent for longer,
// are dropped.
constexpr int kMaxRequestBytes = 16 * 1024;
constexpr int kRequestIdleSeconds = 30;
} // namespace GNKitOAuth

GNKIT_API void* GNKit_OAuth_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_OAuth_Destroy(void* handle);
GNKIT_API void* GNKit_OAuth_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_OAuth_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_OAuth_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                             int64_t* outValue64);
GNKIT_API int GNKit_OAuth_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_OAuth_GetLastError(void* handle);
GNKIT_API void* GNKit_OAuth_StaticInit(void* reserved);
GNKIT_API int GNKit_OAuth_StaticDestroy();

// ---- WebSocket client and server components ----
// Messages travel as frames; data-in events carry each piece with a final
// flag. A message over kMaxMessageBytes closes its connection with status
// 1009 and raises the error event. Event processing waits at most
// SelectWaitMillis (0: it only handles what is ready).
namespace GNKitWS
{
enum MessageType
{
    kText = 1,
    kBinary = 2,
};

constexpr int kMaxMessageBytes = 16 * 1024 * 1024;
constexpr int kCloseNormal = 1000;
constexpr int kCloseTooBig = 1009;
constexpr const char* kConfigSelectWaitMillis = "SelectWaitMillis";
constexpr int kMaxSelectWaitMillis = 10000;
} // namespace GNKitWS

namespace GNKitWSClient
{
enum Property
{
    kProxyFromEnvironment = 3, // 1: proxy from https_proxy/http_proxy; 0: none
    kConnected = 6,            // read only
    kMessageType = 14,         // GNKitWS::MessageType of the next Send
    kProxyPassword = 33,
    kProxyPort = 34,
    kProxyServer = 35, // set: connect through this HTTP CONNECT proxy
    kProxySSL = 36,
    kProxyUser = 37, // with the password: Basic credentials
};

enum Method
{
    kConfig = 4,
    kConnect = 6, // one text: a ws:// or wss:// URL
    kDisconnect = 7,
    kDoEvents = 8,
    kSend = 13, // bytes with their length
};

enum Event
{
    kEventConnected = 1,               // status code, description
    kEventDisconnected = 2,            // status code, description
    kEventDataIn = 3,                  // bytes (with length), final flag
    kEventSSLServerAuthentication = 4, // status text ("OK" when verified), accept flag
    kEventError = 5,                   // code, description
};
} // namespace GNKitWSClient

namespace GNKitWSServer
{
enum Property
{
    kConnectionCount = 2, // read only
    kConnected = 5,       // index: connection identifier; read only
    kMessageType = 7,     // index: connection identifier
    kLocalPort = 20,      // read only: the listening port
    kListening = 21,      // read only
};

enum Method
{
    kConfig = 3,
    kDisconnect = 4, // one integer: the connection identifier
    kDoEvents = 5,
    kSend = 8,    // connection identifier, bytes with their length
    kListen = 10, // local address text, port (0: a free one); plain ws:// only
};

enum Event
{
    kEventConnected = 1,               // connection identifier
    kEventDisconnected = 2,            // connection identifier, status code, description
    kEventDataIn = 3,                  // connection identifier, bytes (with length), final flag
    kEventSSLClientAuthentication = 4, // not raised: the server has no TLS
    kEventError = 5,                   // connection identifier, code, description
};

constexpr int kErrorNoSuchConnection = 1105;
} // namespace GNKitWSServer

GNKIT_API void* GNKit_WSClient_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_WSClient_Destroy(void* handle);
GNKIT_API void* GNKit_WSClient_Get(void* handle, int property, int index, int* outLength,
                                   int64_t* outValue64);
GNKIT_API int GNKit_WSClient_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_WSClient_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                int64_t* outValue64);
GNKIT_API int GNKit_WSClient_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_WSClient_GetLastError(void* handle);
GNKIT_API void* GNKit_WSClient_StaticInit(void* reserved);
GNKIT_API int GNKit_WSClient_StaticDestroy();
GNKIT_API void* GNKit_WSServer_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_WSServer_Destroy(void* handle);
GNKIT_API void* GNKit_WSServer_Get(void* handle, int property, int index, int* outLength,
                                   int64_t* outValue64);
GNKIT_API int GNKit_WSServer_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_WSServer_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                int64_t* outValue64);
GNKIT_API int GNKit_WSServer_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_WSServer_GetLastError(void* handle);
GNKIT_API void* GNKit_WSServer_StaticInit(void* reserved);
GNKIT_API int GNKit_WSServer_StaticDestroy();

// HTTP, WebUpload and MIME: the HTTP client, the multipart form upload and
// the multipart decoder. Requests run inside the request method, on the
// calling thread; the events of a request are raised there too.
namespace GNKitHTTP
{
enum Property
{
    kAttachedFile = 3,       // a file sent as the request body
    kAuthorization = 4,      // Authorization value for schemes 2 and 6
    kAuthScheme = 5,         // 0 Basic, 1 Digest, 2 Authorization value, 3 none, 4 NTLM, 5 Negotiate, 6 OAuth
    kContentType = 7,        // content type of the request body
    kFollowRedirects = 21,   // 0 never, 2 follow (http and https only), one redirect event per hop
    kLocalFile = 27,         // receives the body of a 2xx answer; other answers leave no file
    kOtherHeaders = 29,      // extra request header lines, "\r\n" between them
    kParsedHeaderCount = 30, // read only
    kParsedHeaderField = 31, // read only, by index
    kParsedHeaderValue = 32, // read only, by index
    kPassword = 33,
    kPostData = 34, // bytes with their length
    kProxyPassword = 38,
    kProxyPort = 39,
    kProxyServer = 40, // empty: no proxy (the environment is never used)
    kProxySSL = 41,    // 3 tunnels through the proxy
    kProxyUser = 42,
    kRange = 43,           // "<from>-" or "<from>-<to>"; empty for the whole resource
    kStatusLine = 127,     // read only: the final answer's status line
    kTimeout = 128,        // seconds for connecting and for idle transfer; 0 = none
    kTransferEvents = 130, // 64-bit, by address; stored, bodies always go through kTransfer
    kURL = 132,
    kURLPort = 134, // read back from kURL
    kURLScheme = 135,
    kURLServer = 136,
    kUser = 137,
};

enum Method
{
    kConfig = 4,   // one text "Name=Value"
    kDelete = 6,   // one parameter each: the URL, zero-terminated
    kDoEvents = 8, // nothing is pending between requests: waits SelectWaitMillis at most
    kGet = 9,
    kHead = 10,
    kInterrupt = 11, // from any thread: the running request ends with kErrorTimeout
    kPost = 13,
    kPut = 14,
    kReset = 16, // clears the request settings (not the configuration)
};

enum Event
{
    kConnected = 1, // status code (0 = connected), description
    kError = 2,     // code, description
    kRedirect = 3,  // location text, accept flag (int*, 1 = follow)
    kSSLServerAuthentication =
        4,              // certificate bytes, subject, issuer, status text ("OK" when verified), accept (int*)
    kStartTransfer = 5, // direction (1 = from the server); headers are readable
    kTransfer = 6,      // direction, bytes so far (64-bit), percent, data bytes with length
};

enum Error
{
    kErrorHTTPStatus = 151, // the answer's status was 400 or more; its body was delivered
    kErrorTimeout = 301,    // timed out or interrupted
    kErrorBadURL = 10022,
};

// Configuration names understood by kConfig (others are accepted and kept).
constexpr const char* kConfigUseIPv6 = "UseIPv6";     // 0 IPv4, 1 IPv6, 2 either
constexpr const char* kConfigEncodeURL = "EncodeURL"; // escapes bytes outside the URL set
constexpr const char* kConfigSSLEnabledProtocols =
    "SSLEnabledProtocols"; // 0xC0/0x300/0xC00/0x3000: TLS 1.0-1.3
constexpr const char* kConfigSSLEnabledCipherSuites = "SSLEnabledCipherSuites"; // an OpenSSL cipher list
constexpr const char* kConfigKeepAlive = "KeepAlive";
constexpr const char* kConfigUseChunkedEncoding = "UseChunkedEncoding";
constexpr const char* kConfigChunkSize = "ChunkSize";
constexpr const char* kConfigSelectWaitMillis = "SelectWaitMillis";
constexpr int kMaxSelectWaitMillis = 10000;
constexpr int kMaxRedirectHops = 50;
constexpr int kMaxResponseHeaders = 1000;
} // namespace GNKitHTTP

namespace GNKitWebUpload
{
enum Property
{
    kAuthorization = 2,
    kAuthScheme = 3,
    kLocalFile = 32,
    kOtherHeaders = 34,
    kParsedHeaderCount = 35,
    kParsedHeaderField = 36,
    kParsedHeaderValue = 37,
    kPassword = 38,
    kStatusLine = 129,
    kTimeout = 130,
    kTransferEvents = 132,
    kURL = 134,
    kUser = 135,
    // The proxy group, as the HTTP component's.
    kProxyPort = 200,
    kProxyServer = 201,
    kProxyUser = 202,
    kProxyPassword = 203,
    kProxySSL = 204,
};

enum Method
{
    kAddFileVar = 3, // field name, file path: a file part named after the file's last path element
    kAddFormVar = 4, // field name, value
    kConfig = 5,
    kInterrupt = 7,
    kReset = 8,
    kUpload = 9, // posts the parts as multipart/form-data to kURL
};

enum Event
{
    kConnected = 1,
    kError = 2,
    kRedirect = 3,
    kSSLServerAuthentication = 4,
    kTransfer = 5,       // as the HTTP component's kTransfer
    kUploadProgress = 6, // percent of the form sent
};
} // namespace GNKitWebUpload

namespace GNKitMIME
{
enum Property
{
    kDecodeFile = 4,  // the file to decode
    kHeaderCount = 5, // message header fields given with the file
    kHeaderName = 6,  // by index
    kHeaderValue = 7, // by index
    kHeaders = 8,     // the message headers as one text
    kPartCount = 9,   // read only, after kDecode
    kPartContentType = 10,
    kPartCharset = 11,
    kPartContentDisposition = 13,
    kPartTransferEncoding = 14,
    kPartDecodedString = 16,
    kPartFileName = 18, // the file name the sender gave, never used as a path
    kPartHeaders = 19,  // the part's header block
    kPartName = 20,
    kPartSize = 22, // decoded bytes
};

enum Method
{
    kConfig = 2, // "TempFilePath=<folder>"
    kDecode = 3,
    kPartContentFile = 7, // one parameter, the part index; *outValue64 receives the address of the
                          // zero-terminated path of the file holding its content, valid until the next call
};

enum Event
{
    kError = 1, // code, description
};

enum Error
{
    kErrorNoBoundary = 203,
    kErrorTooManyParts = 10055,
    kErrorHeadersTooLarge = 287,
    kErrorNoClosingDelimiter = 289, // the body is cut short; the parts before the cut stay readable
};

constexpr const char* kConfigTempFilePath = "TempFilePath";
constexpr int kMaxParts = 1000;
constexpr int kMaxPartHeaderBytes = 64 * 1024;
// The decoded text of a part (kPartDecodedString) is cut at this length.
constexpr int kMaxDecodedString = 1024 * 1024;
} // namespace GNKitMIME

#define GNKIT_HTTP_FAMILY_ENTRY_POINTS(Component)                                                            \
    GNKIT_API void* GNKit_##Component##_Create(GNKitEventSink sink, void* object, const char* reserved,      \
                                               int flags);                                                   \
    GNKIT_API int GNKit_##Component##_Destroy(void* handle);                                                 \
    GNKIT_API void* GNKit_##Component##_Get(void* handle, int property, int index, int* outLength,           \
                                            int64_t* outValue64);                                            \
    GNKIT_API int GNKit_##Component##_Set(void* handle, int property, int index, const void* value,          \
                                          int length);                                                       \
    GNKIT_API int GNKit_##Component##_Do(void* handle, int method, int paramCount, void* params[],           \
                                         int lengths[], int64_t* outValue64);                                \
    GNKIT_API int GNKit_##Component##_GetLastErrorCode(void* handle);                                        \
    GNKIT_API const char* GNKit_##Component##_GetLastError(void* handle);                                    \
    GNKIT_API void* GNKit_##Component##_StaticInit(void* reserved);                                          \
    GNKIT_API int GNKit_##Component##_StaticDestroy();

GNKIT_HTTP_FAMILY_ENTRY_POINTS(HTTP)
GNKIT_HTTP_FAMILY_ENTRY_POINTS(WebUpload)
GNKIT_HTTP_FAMILY_ENTRY_POINTS(MIME)
