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
