#pragma once

// TLS for the kit's components: client contexts that verify every peer
// against the system CA store and the host name. OpenSSL reads SSL_CERT_FILE
// and SSL_CERT_DIR when a context loads the store, so both are honoured.
// There is deliberately no way to accept a peer that fails verification.

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace gnkit
{
struct SSLContextDeleter
{
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using UniqueSSLContext = std::unique_ptr<SSL_CTX, SSLContextDeleter>;

class KitTLS
{
public:
    // Applies a configuration item that concerns TLS. Returns false for a
    // name it does not know; a known name with a bad value sets outResult
    // to kGNKitErrorInvalidArgument.
    bool Configure(const std::string& name, const std::string& value, int& outResult);
    bool UsesPlatformVerification() const { return mUsePlatformVerification; }

    // A client context that verifies peers; null with kGNKitErrorTLSLibrary
    // when OpenSSL cannot make one or load the store.
    static UniqueSSLContext NewClientContext(int& outResult);
    // Server name indication and the host-name check for one connection.
    static int PrepareClientConnection(SSL* connection, const std::string& host);
    // The code of a failed handshake: kGNKitErrorTLSVerify when the peer
    // failed verification, else kGNKitErrorTLSHandshake.
    static int HandshakeFailureCode(const SSL* connection);

    // The store's file and folder, for libraries that take paths.
    static std::string GetCAFile();
    static std::string GetCAFolder();

private:
    bool mUsePlatformVerification = true;
};
} // namespace gnkit
