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

GNKIT_API void* GNKit_UDP_Create(GNKitEventSink sink, void* object, const char* reserved, int flags);
GNKIT_API int GNKit_UDP_Destroy(void* handle);
GNKIT_API void* GNKit_UDP_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64);
GNKIT_API int GNKit_UDP_Set(void* handle, int property, int index, const void* value, int length);
GNKIT_API int GNKit_UDP_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                           int64_t* outValue64);
GNKIT_API int GNKit_UDP_GetLastErrorCode(void* handle);
GNKIT_API const char* GNKit_UDP_GetLastError(void* handle);
GNKIT_API void* GNKit_EvtStr(void* param, int mode, void* value, int encoding);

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
