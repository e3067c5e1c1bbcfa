/*
 * Translates errno values and getaddrinfo results into kit codes, and kit codes into fixed texts.
 * The socket table serves both directions: ErrnoToCode searches it by errno, CodeText by code.
 * Codes that have no errno row get their text from a second table, which CodeText searches after
 * the first. Resolver failures map straight to a code, except for system errors, which go through
 * ErrnoToCode. The tables are constant and the returned texts are string literals, so callers free
 * nothing.
 */
#include "network/kit/common/KitErrors.h"

#include "network/kit/GNKit.h"

#include <cerrno>
#include <netdb.h>

namespace gnkit
{
namespace
{
struct CodeEntry
{
    int mErrno;
    // Several errnos may share a code: EACCES and EPERM both give 10013. Their rows carry the same
    // text, so it does not matter which one CodeText meets first.
    int mCode;
    const char* mText;
};

// In the order of the socket numbering; 10036-10071 follow the BSD errno order.
const CodeEntry kSocketCodes[] = {
    {EINTR, 10004, "Interrupted system call"},
    {EBADF, 10009, "Bad file number"},
    {EACCES, 10013, "Permission denied"},
    {EPERM, 10013, "Permission denied"},
    {EFAULT, 10014, "Bad address"},
    {EINVAL, 10022, "Invalid argument"},
    {EMFILE, 10024, "Too many open files"},
    {EAGAIN, 10035, "Operation would block"},
    {EINPROGRESS, 10036, "Operation now in progress"},
    {EALREADY, 10037, "Operation already in progress"},
    {ENOTSOCK, 10038, "Socket operation on a non-socket"},
    {EDESTADDRREQ, 10039, "Destination address required"},
    {EMSGSIZE, 10040, "Message too long"},
    {EPROTOTYPE, 10041, "Protocol wrong type for socket"},
    {ENOPROTOOPT, 10042, "Bad protocol option"},
    {EPROTONOSUPPORT, 10043, "Protocol not supported"},
    {ESOCKTNOSUPPORT, 10044, "Socket type not supported"},
    {EOPNOTSUPP, 10045, "Operation not supported on socket"},
    {EPFNOSUPPORT, 10046, "Protocol family not supported"},
    {EAFNOSUPPORT, 10047, "Address family not supported by protocol family"},
    {EADDRINUSE, 10048, "Address is already in use"},
    {EADDRNOTAVAIL, 10049, "Can't assign requested address"},
    {ENETDOWN, 10050, "Network is down"},
    {ENETUNREACH, 10051, "Network is unreachable"},
    {ENETRESET, 10052, "Net dropped connection or reset"},
    {ECONNABORTED, 10053, "Software caused connection abort"},
    {ECONNRESET, 10054, "Connection reset by peer"},
    {ENOBUFS, 10055, "No buffer space available"},
    {EISCONN, 10056, "Socket already connected"},
    {ENOTCONN, 10057, "Socket is not connected"},
    {ESHUTDOWN, 10058, "Can't send after socket shutdown"},
    {ETOOMANYREFS, 10059, "Too many references, can't splice"},
    {ETIMEDOUT, 10060, "Connection timed out"},
    {ECONNREFUSED, 10061, "Connection refused"},
    {ELOOP, 10062, "Too many levels of symbolic links"},
    {ENAMETOOLONG, 10063, "File name too long"},
    {EHOSTDOWN, 10064, "Host is down"},
    {EHOSTUNREACH, 10065, "No route to host"},
    {ENOTEMPTY, 10066, "Directory not empty"},
    // 10067, too many processes, has no errno on Linux.
    {EUSERS, 10068, "Too many users"},
    {EDQUOT, 10069, "Disc quota exceeded"},
    {ESTALE, 10070, "Stale NFS file handle"},
    {EREMOTE, 10071, "Too many levels of remote in path"},
};

// A text for a code that no errno in the socket table leads to.
struct TextEntry
{
    int mCode;
    const char* mText;
};

// The first match wins, so a code may stand here only once: a second row with the same number
// would never be reached.
const TextEntry kOtherTexts[] = {
    {kGNKitErrorEventFailed, "The event handler failed"},
    {kGNKitErrorTLSLibrary, "Cannot load specified security library"},
    {kGNKitErrorTLSHandshake, "Error during handshake"},
    {kGNKitErrorTLSVerify, "Error verifying certificate"},
    {kGNKitErrorHostNotFound, "Host not found"},
    {kGNKitErrorTryAgain, "Non-authoritative host not found"},
    {kGNKitErrorNoRecovery, "Non-recoverable name server error"},
    {kGNKitErrorNoData, "The name has no address"},
    {GNKitUDP::kErrorAlreadyActive, "UDP is already Active"},
    {GNKitUDP::kErrorLocalPortWhileActive, "You cannot change the LocalPort while the class is Active"},
    {GNKitUDP::kErrorNotActive, "The class must be active for this operation"},
    {GNKitUDP::kErrorShareLocalPortWhileActive,
     "Cannot change ShareLocalPort option while the class is Active"},
    // HTMLMailer
    {GNKitHTMLMailer::kErrorInvalidServerName, "The server name is invalid"},
    {GNKitHTMLMailer::kErrorProtocol, "SMTP protocol error"},
    {GNKitHTMLMailer::kErrorCommunication, "Error communicating with server"},
    {GNKitHTMLMailer::kErrorNoServer, "Please specify mail server"},
    {GNKitHTMLMailer::kErrorNoSender, "Please specify a sender (from)"},
    {GNKitHTMLMailer::kErrorNoRecipient, "Please specify a recipient"},
    {GNKitHTMLMailer::kErrorAttachmentIndex, "Invalid attachment index (out of range)"},
    {GNKitHTMLMailer::kErrorTimeout, "Operation interrupted or time out"},
    {GNKitHTMLMailer::kErrorAttachmentFile, "Can't open attached file"},
    {GNKitHTMLMailer::kErrorConnectionDropped, "Connection dropped by remote host"},
    // MIME
    {GNKitMIME::kErrorNoClosingDelimiter, "No closing boundary found: the body is cut short"},
    // DNS
    {GNKitDNS::kErrorInvalidRecordIndex, "Invalid record index"},
    {GNKitDNS::kErrorNoServer, "Could not determine DNS server address"},
    {GNKitDNS::kErrorBadServerAddress, "Could not parse address"},
    // Ping's kErrorNoHost shares 102 with the mailer's server-name error, so
    // the ping component gives its own text when it fails with it.
};
} // namespace

// Expects a real error. Zero has no row and would come back as kGNKitErrorErrnoBase rather than
// kGNKitOK, which is why ListenOn tests for success before it calls this.
int ErrnoToCode(int error)
{
    for (const CodeEntry& entry : kSocketCodes)
    {
        if (entry.mErrno == error)
            return entry.mCode;
    }
    // An errno without a row keeps its identity as an offset from the base: EPIPE, 32 on Linux,
    // becomes kGNKitErrorErrnoBase + 32.
    return kGNKitErrorErrnoBase + error;
}

// Call this only after getaddrinfo has failed, since a result of 0 would fall to the default and
// read as host not found. The caller saves errno right after the failed call, because later
// library calls may overwrite it.
int AddressInfoErrorToCode(int result, int savedErrno)
{
    switch (result)
    {
    case EAI_NONAME:
        return kGNKitErrorHostNotFound;
    case EAI_AGAIN:
        return kGNKitErrorTryAgain;
    case EAI_FAIL:
        return kGNKitErrorNoRecovery;
    case EAI_NODATA:
        return kGNKitErrorNoData;
    case EAI_MEMORY:
        return kGNKitErrorNoBuffers;
    // Only here does savedErrno count, as the resolver leaves the real cause in errno: EMFILE, for
    // example, ends as 10024.
    case EAI_SYSTEM:
        return ErrnoToCode(savedErrno);
    // Any other resolver failure is reported as an unknown host, so the caller still gets an error
    // code.
    default:
        return kGNKitErrorHostNotFound;
    }
}

// The result is never null, so KitComponent::Fail can assign it to a string directly. For 10061
// the first loop finds the ECONNREFUSED row and returns "Connection refused".
const char* CodeText(int code)
{
    for (const CodeEntry& entry : kSocketCodes)
    {
        if (entry.mCode == code)
            return entry.mText;
    }
    for (const TextEntry& entry : kOtherTexts)
    {
        if (entry.mCode == code)
            return entry.mText;
    }
    // Reached by codes in neither table, such as one built from the errno base; the number itself
    // then tells more than the text.
    return "System error";
}
} // namespace gnkit
