/*
 * Sets up OpenSSL for the kit's outgoing TLS connections and tells where the trusted certificates
 * are. A context from NewClientContext trusts the default store, and PrepareClientConnection then
 * ties each connection to its host before the handshake. If that fails, HandshakeFailureCode tells
 * a rejected certificate from other causes. GetCAFile and GetCAFolder give the store's locations
 * to code that needs them as paths.
 */
#include "network/kit/tls/KitTLS.h"

#include "network/kit/GNKit.h"
#include "network/kit/common/KitSetting.h"

#include <cstdlib>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>

namespace gnkit
{
namespace
{
// A variable that is set but empty counts as unset.
std::string FromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}
} // namespace

// Returns whether the setting belongs here, not whether its value was good: a bad value still
// returns true, with the error in outResult and the old choice kept.
bool KitTLS::Configure(const std::string& name, const std::string& value, int& outResult)
{
    if (!KitSetting::IsName(name, kGNKitConfigUsePlatformCertVerification))
        return false;
    outResult = kGNKitOK;
    if (strcasecmp(value.c_str(), "true") == 0)
        mUsePlatformVerification = true;
    else if (strcasecmp(value.c_str(), "false") == 0)
        mUsePlatformVerification = false;
    else
        outResult = kGNKitErrorInvalidArgument;
    return true;
}

UniqueSSLContext KitTLS::NewClientContext(int& outResult)
{
    // Both verification settings come here: on Linux the system store checked
    // by OpenSSL is the platform's verification too.
    UniqueSSLContext context(SSL_CTX_new(TLS_client_method()));
    if (context == nullptr || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context.get()) != 1)
    {
        outResult = kGNKitErrorTLSLibrary;
        return nullptr;
    }
    // With peer verification on, a certificate that fails the check ends the handshake.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    outResult = kGNKitOK;
    return context;
}

// Must run before the handshake. The chain check alone would accept a valid certificate issued for
// some other host.
int KitTLS::PrepareClientConnection(SSL* connection, const std::string& host)
{
    if (connection == nullptr || host.empty())
        return kGNKitErrorInvalidArgument;
    // A name goes out for server name indication; an address literal does not.
    ASN1_OCTET_STRING* address = a2i_IPADDRESS(host.c_str());
    const bool isAddress = address != nullptr;
    ASN1_OCTET_STRING_free(address);
    if (!isAddress && SSL_set_tlsext_host_name(connection, host.c_str()) != 1)
        return kGNKitErrorTLSLibrary;
    // The parameters belong to the connection and are not freed here.
    X509_VERIFY_PARAM* parameters = SSL_get0_param(connection);
    // Refuses patterns such as "w*.example.com"; "*.example.com" still matches.
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Addresses and names are matched against different certificate entries, so each needs its own
    // call.
    const int set = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str())
                              : X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
    if (set != 1)
        return kGNKitErrorTLSLibrary;
    SSL_set_verify(connection, SSL_VERIFY_PEER, nullptr);
    return kGNKitOK;
}

int KitTLS::HandshakeFailureCode(const SSL* connection)
{
    // The verify result stays X509_V_OK if the handshake broke before a certificate was checked,
    // which then counts as a handshake error.
    return SSL_get_verify_result(connection) != X509_V_OK ? kGNKitErrorTLSVerify : kGNKitErrorTLSHandshake;
}

std::string KitTLS::GetCAFile()
{
    // OpenSSL names the variable and its built-in path, so this follows the same override as its
    // default store.
    return FromEnvironment(X509_get_default_cert_file_env(), X509_get_default_cert_file());
}

std::string KitTLS::GetCAFolder()
{
    return FromEnvironment(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
}
} // namespace gnkit
