/*
 * Probes a TLS server over a throwaway socket and turns the verifier's result into text. ConnectTo
 * supplies the descriptor, RequestStartTLS prepares it when asked, and OpenSSL then takes over
 * that same descriptor. The response to StartTLS has to be consumed to its last byte first,
 * because the handshake starts with the byte after it. Failures on the way yield an empty string.
 */
#include "network/kit/ldap/KitLDAPTLSReason.h"

#include "network/kit/common/KitSystem.h"
#include "network/kit/tls/KitTLS.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace gnkit
{
namespace
{
// The StartTLS extended request (message 1, OID 1.3.6.1.4.1.1466.20037).
const unsigned char kStartTLSRequest[] = {0x30, 0x1d, 0x02, 0x01, 0x01, 0x77, 0x18, 0x80, 0x16, '1', '.',
                                          '3',  '.',  '6',  '.',  '1',  '.',  '4',  '.',  '1',  '.', '1',
                                          '4',  '6',  '6',  '.',  '2',  '0',  '0',  '3',  '7'};
constexpr size_t kMaxResponseLength = 4096;

// Returns a connected descriptor that the caller must close, or -1; on the early returns
// UniqueDescriptor closes the socket.
int ConnectTo(const std::string& host, int port, int timeoutSeconds)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, freeaddrinfo);
    UniqueDescriptor connection(socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.Get() < 0)
        return -1;
    // Blocking calls, each bounded by the time-out.
    timeval timeout = {timeoutSeconds, 0};
    // On Linux the send time-out also bounds connect, so the options are set before it.
    setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (RetryOnInterrupt([&] { return connect(connection.Get(), found->ai_addr, found->ai_addrlen); }) != 0)
        return -1;
    return connection.Release();
}

bool ReadExactly(int fd, unsigned char* data, size_t length)
{
    for (size_t done = 0; done < length;)
    {
        // recv may deliver less than asked, so the loop resumes at done. Zero (peer closed) and
        // negative (error or time-out) both fail.
        const ssize_t received = RetryOnInterrupt([&] { return recv(fd, data + done, length - done, 0); });
        if (received <= 0)
            return false;
        done += static_cast<size_t>(received);
    }
    return true;
}

// Sends StartTLS and reads the whole response; the server's verdict does not
// matter, only that the next bytes are the handshake.
bool RequestStartTLS(int fd)
{
    if (send(fd, kStartTLSRequest, sizeof kStartTLSRequest, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof kStartTLSRequest))
        return false;
    unsigned char header[2];
    if (!ReadExactly(fd, header, sizeof header) || header[0] != 0x30)
        return false;
    size_t length = header[1];
    // Long form: the low seven bits count the length bytes that follow, high byte first. 0x82 0x01
    // 0x04 gives 260; a plain 0x0c is the length itself.
    if ((header[1] & 0x80) != 0)
    {
        const size_t octets = header[1] & 0x7f;
        unsigned char lengthBytes[4];
        if (octets == 0 || octets > sizeof lengthBytes || !ReadExactly(fd, lengthBytes, octets))
            return false;
        length = 0;
        for (size_t i = 0; i < octets; ++i)
            length = (length << 8) | lengthBytes[i];
    }
    // Must precede the read, since body holds exactly this many bytes.
    if (length > kMaxResponseLength)
        return false;
    unsigned char body[kMaxResponseLength];
    return ReadExactly(fd, body, length);
}
} // namespace

std::string FindCertificateRejection(const std::string& host, int port, bool startTLS, int timeoutSeconds)
{
    UniqueDescriptor connection(ConnectTo(host, port, timeoutSeconds));
    if (connection.Get() < 0 || (startTLS && !RequestStartTLS(connection.Get())))
        return std::string();
    int result = 0;
    UniqueSSLContext context = KitTLS::NewClientContext(result);
    if (context == nullptr)
        return std::string();
    // Declared after connection, so the session is freed before its descriptor closes.
    std::unique_ptr<SSL, void (*)(SSL*)> session(SSL_new(context.get()), SSL_free);
    if (session == nullptr || KitTLS::PrepareClientConnection(session.get(), host) != 0 ||
        SSL_set_fd(session.get(), connection.Get()) != 1)
        return std::string();
    const int handshake = SSL_connect(session.get());
    const long verified = SSL_get_verify_result(session.get());
    ERR_clear_error();
    // A handshake can fail for reasons other than the certificate; the result then stays X509_V_OK
    // and no reason is returned.
    if (handshake == 1 || verified == X509_V_OK)
        return std::string();
    return X509_verify_cert_error_string(verified);
}
} // namespace gnkit
