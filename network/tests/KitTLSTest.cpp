// The kit's TLS verification against a TLS server on loopback whose
// certificate the test makes. The trusted store comes from SSL_CERT_FILE.

#include "foundation/tests/support/EnvironmentScope.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/kit/GNKit.h"
#include "network/kit/tls/KitTLS.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using gnkit::KitTLS;

namespace
{
// unique_ptr skips its deleter when it holds null, so a key or certificate that could not be made
// needs no special case here.
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using UniqueKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using UniqueCertificate = std::unique_ptr<X509, CertificateDeleter>;

// A self-signed certificate for the names in subjectAltName form.
UniqueCertificate MakeCertificate(EVP_PKEY* key, const char* altNames)
{
    // The unique_ptr owns the certificate from the start, and c is a borrowed pointer for the
    // OpenSSL calls, so c must not be freed.
    UniqueCertificate certificate(X509_new());
    X509* c = certificate.get();
    // The field counts from zero: 2 means X.509 v3, the version that permits the extension added
    // below.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // The validity starts an hour in the past and ends 24 hours ahead, so the moment of the
    // handshake lies well inside it.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kit Test"),
                               -1, -1, 0);
    // Issuer and subject are the same name, which lets the certificate stand in the trusted store
    // as its own issuer.
    X509_set_issuer_name(c, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, c, c, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altNames);
    X509_add_ext(c, extension, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
    // Signing comes last because the signature covers the fields set above; a later change would
    // make it invalid.
    X509_sign(c, key, EVP_sha256());
    return certificate;
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves this function, not the test
// that called it.
void WriteCertificate(X509* certificate, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    PEM_write_X509(file, certificate);
    std::fclose(file);
}

// Accepts one TLS connection on 127.0.0.1 with the given credentials.
class OneShotTLSServer
{
public:
    // The socket is listening before the constructor returns, so a client may connect at once; the
    // kernel queues the connection until Serve accepts it. The context takes its own references to
    // key and certificate, and the caller keeps its own.
    OneShotTLSServer(EVP_PKEY* key, X509* certificate)
    {
        mContext = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(mContext, certificate);
        SSL_CTX_use_PrivateKey(mContext, key);
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(0, bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        EXPECT_EQ(0, listen(mListener, 1));
        socklen_t size = sizeof address;
        // The address was bound with port 0, which lets the system pick a free port, so the real
        // number has to be read back.
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        // The thread starts last because Serve reads mContext and mListener.
        mThread = std::thread([this] { Serve(); });
    }
    ~OneShotTLSServer()
    {
        // The join comes before the clean-up because Serve uses both the listener and the context.
        // It waits for accept to return, so a client has to connect once during the server's life.
        mThread.join();
        close(mListener);
        SSL_CTX_free(mContext);
    }

    int Port() const { return mPort; }

private:
    void Serve()
    {
        const int connection = accept(mListener, nullptr, nullptr);
        if (connection < 0)
            return;
        // A bound on every read, so a client that goes quiet cannot hang the test.
        const timeval bound{10, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        SSL* ssl = SSL_new(mContext);
        SSL_set_fd(ssl, connection);
        // Only a completed handshake may be shut down. A client that refuses the certificate makes
        // SSL_accept fail, which is not reported here: the tests judge the client's side.
        if (SSL_accept(ssl) == 1)
            SSL_shutdown(ssl);
        // SSL_set_fd does not hand over the socket, so it is closed separately.
        SSL_free(ssl);
        close(connection);
    }

    SSL_CTX* mContext = nullptr;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

class KitTLSTest : public ::testing::Test
{
protected:
    KitTLSTest() : mKey(EVP_EC_gen("P-256"))
    {
        // As in both programs: a peer that hangs up must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // The kit code of a client handshake with the host name.
    int Handshake(X509* serverCertificate, const std::string& host)
    {
        // Declared first, so destroyed last: by then the client socket is closed, which ends a
        // pending SSL_accept even when no handshake was tried.
        OneShotTLSServer server(mKey.get(), serverCertificate);
        int result = kGNKitOK;
        gnkit::UniqueSSLContext context = KitTLS::NewClientContext(result);
        EXPECT_EQ(kGNKitOK, result);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(server.Port()));
        EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
        SSL* ssl = SSL_new(context.get());
        SSL_set_fd(ssl, fd);
        result = KitTLS::PrepareClientConnection(ssl, host);
        if (result == kGNKitOK && SSL_connect(ssl) != 1)
            result = KitTLS::HandshakeFailureCode(ssl);
        SSL_free(ssl);
        close(fd);
        return result;
    }

    ScratchFolder mScratch;
    UniqueKey mKey;
};
} // namespace

TEST_F(KitTLSTest, VerifiesAgainstTheStoreAndTheHostName)
{
    const UniqueCertificate certificate = MakeCertificate(mKey.get(), "DNS:localhost,IP:127.0.0.1");
    WriteCertificate(certificate.get(), mScratch / "trusted.pem");
    EnvironmentScope file("SSL_CERT_FILE", mScratch / "trusted.pem");
    // Both variables point into the scratch folder, so that the outcome does not depend on the
    // certificates installed on the machine.
    EnvironmentScope folder("SSL_CERT_DIR", mScratch.Path());
    EXPECT_EQ(mScratch / "trusted.pem", KitTLS::GetCAFile());
    EXPECT_EQ(mScratch.Path(), KitTLS::GetCAFolder());

    EXPECT_EQ(kGNKitOK, Handshake(certificate.get(), "localhost"));
    EXPECT_EQ(kGNKitOK, Handshake(certificate.get(), "127.0.0.1"));
    EXPECT_EQ(kGNKitErrorTLSVerify, Handshake(certificate.get(), "other.example"));
    EXPECT_EQ(kGNKitErrorTLSVerify, Handshake(certificate.get(), "127.0.0.2"));
}

TEST_F(KitTLSTest, UntrustedPeerFailsWhateverTheSetting)
{
    const UniqueCertificate served = MakeCertificate(mKey.get(), "DNS:localhost");
    const UniqueKey otherKey(EVP_EC_gen("P-256"));
    // The two certificates agree in subject, issuer and alternative name and differ in their key,
    // so a match of names alone is not enough to make the served one trusted.
    const UniqueCertificate trusted = MakeCertificate(otherKey.get(), "DNS:localhost");
    WriteCertificate(trusted.get(), mScratch / "other.pem");
    EnvironmentScope file("SSL_CERT_FILE", mScratch / "other.pem");
    EnvironmentScope folder("SSL_CERT_DIR", mScratch.Path());

    for (const char* setting : {"True", "False"})
    {
        KitTLS tls;
        // Starting from -1 instead of kGNKitOK makes the check below show that Configure wrote the
        // result.
        int result = -1;
        EXPECT_TRUE(tls.Configure(kGNKitConfigUsePlatformCertVerification, setting, result));
        EXPECT_EQ(kGNKitOK, result);
        EXPECT_EQ(std::string(setting) == "True", tls.UsesPlatformVerification());
        EXPECT_EQ(kGNKitErrorTLSVerify, Handshake(served.get(), "localhost")) << setting;
    }
}

TEST_F(KitTLSTest, ConfigurationNames)
{
    KitTLS tls;
    int result = kGNKitOK;
    // The return value tells whether the name is known, and result tells whether its value was
    // accepted. An unknown name gives false; the known name, here in lower case, gives true even
    // though "maybe" is refused.
    EXPECT_FALSE(tls.Configure("SSLAcceptServerCert", "*", result));
    EXPECT_TRUE(tls.Configure("useplatformcertverification", "maybe", result));
    EXPECT_EQ(kGNKitErrorInvalidArgument, result);
    // The refused value has not switched the setting off.
    EXPECT_TRUE(tls.UsesPlatformVerification());
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    // One argument is wrong at a time: first the host with a valid connection, then the connection
    // with a valid host.
    EXPECT_EQ(kGNKitErrorInvalidArgument, KitTLS::PrepareClientConnection(ssl, ""));
    EXPECT_EQ(kGNKitErrorInvalidArgument, KitTLS::PrepareClientConnection(nullptr, "localhost"));
    SSL_free(ssl);
    SSL_CTX_free(context);
}
