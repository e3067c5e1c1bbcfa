// The LDAP connection against a slapd started by the test from a temporary
// folder on 127.0.0.1, with a test schema, a small directory and TLS
// certificates made at test time.

#include "foundation/text/GStdStringBridge.h"
#include "network/component/GNFactory.h"
#include "network/front/GNFront.h"
#include "network/errors/GNException.h"
#include "network/ldap/GNIPWorksLdapConnectionImp.h"
#include "network/ldap/GNLdapNames.h"
#include "tests/programs/ChildProcess.h"
#include "tests/programs/ScratchFolder.h"
#include "support/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using network_test::Bytes;
using network_test::Utf8;

namespace
{
// Tests the LDAP connection against a slapd that the suite starts once and the tests share through
// gDirectory. Directory prepares certificates, configuration and database in a scratch folder and
// then starts the server with a plain and a TLS port. Each test gets a new connection, configures
// it and then binds or searches; FailureOf turns an exception into an ID, a code and a text to
// compare. Which authority the client trusts is set through SSL_CERT_FILE, so that variable must
// be set before connecting. The Active Directory texts are tested by feeding results into the
// connection, with no server traffic.
const std::string kDataDir = std::string(QC_TEST_DATA_DIR) + "/ldap";
const char* const kBase = "dc=example,dc=com";
const char* const kAdmin = "cn=admin,dc=example,dc=com";
const char* const kAlice = "cn=alice,ou=people,dc=example,dc=com";
// Has to fit the entry loaded from directory.ldif, since the bind test logs on with it.
const char* const kAlicePassword = "alice-secret";

// Lets the system choose: the port in the address stays 0, bind picks a free one and getsockname
// reads it back. Closing the socket gives the port up again, so another process may take it before
// the caller does; Directory::Start tries again for that reason.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Goes in as the size of the buffer and comes back as the size of the address written, so it
    // must be set before the call.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Tries a complete TCP connection and drops it at once. It shows that somebody listens on the
// port, not that LDAP is answered.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// True only for exit status 0. The output is thrown away, so a failing tool shows up just as
// false.
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// slapd with its configuration, database and certificates in one scratch
// folder (removed with the object), for the whole test suite.
class Directory
{
public:
    // Returns true once both ports take connections. The order matters: the configuration names
    // the certificate files and the database folder, slapadd reads the configuration, and it fills
    // the database directly, which has to be done before slapd runs on it.
    bool Start()
    {
        if (mFolder.empty())
            return false;
        // Must be set before WriteConfiguration, which writes it as the rootpw that the tests
        // later bind with.
        mAdminPassword = "admin-" + std::to_string(getpid());
        if (!MakeCertificates() || !WriteConfiguration() ||
            !Run("slapadd -f " + mFolder + "/slapd.conf -l " + kDataDir + "/directory.ldif"))
            return false;
        // A port taken between the choice and slapd's bind: try another.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // Both ports are chosen anew for each attempt, since either may have been the one that
            // was taken.
            mPort = FreePort();
            mSecurePort = FreePort();
            // One argument with two addresses separated by a blank; slapd opens a listener for
            // each.
            const std::string urls = "ldap://127.0.0.1:" + std::to_string(mPort) +
                                     "/ ldaps://127.0.0.1:" + std::to_string(mSecurePort) + "/";
            // Given a debug level, even 0, slapd stays in the foreground. Otherwise it would
            // detach, and the child process watched here would end at once.
            if (!mServer.Start({"slapd", "-f", mFolder + "/slapd.conf", "-h", urls, "-d", "0"}))
                return false;
            // Waits at most 1500 times 20 ms, about 30 seconds, and stops early when slapd has
            // exited, as it does when it cannot bind a port.
            for (int wait = 0; wait < 1500 && mServer.IsRunning(); ++wait)
            {
                if (Accepts(mPort) && Accepts(mSecurePort))
                    return true;
                // With no descriptors to watch, poll is just a 20 ms sleep.
                poll(nullptr, 0, 20);
            }
            // After a timeout slapd may still be running; it has to be gone before the next
            // attempt starts another on the same database.
            mServer.Stop();
        }
        return false;
    }

    void Stop() { mServer.Stop(); }

    int Port() const { return mPort; }
    int SecurePort() const { return mSecurePort; }
    const std::string& AdminPassword() const { return mAdminPassword; }
    std::string File(const char* name) const { return mFolder + "/" + name; }

private:
    // Makes two separate authorities, then a server key with a signing request, and signs that
    // with the first authority. The second signs nothing and serves as the wrong trust file. The
    // steps build on each other, and the chain of && stops at the first that fails.
    bool MakeCertificates()
    {
        const std::string f = mFolder + "/";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when openssl reads it. The tests connect by IP address, so the address has to be among
        // the certificate's alternative names.
        std::ofstream(f + "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                           "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        // Shared start of three commands. With -x509 added, req writes a self-signed certificate;
        // without it, a request that still has to be signed.
        const std::string newKey = "openssl req -newkey rsa:2048 -nodes -days 1 ";
        return Run(newKey + "-x509 -keyout " + f + "ca.key -out " + f + "ca.pem -subj /CN=QC-Test-CA") &&
               Run(newKey + "-x509 -keyout " + f + "other.key -out " + f +
                   "other.pem -subj /CN=QC-Other-CA") &&
               Run(newKey + "-keyout " + f + "server.key -out " + f + "server.csr -subj /CN=127.0.0.1") &&
               Run("openssl x509 -req -in " + f + "server.csr -CA " + f + "ca.pem -CAkey " + f +
                   "ca.key -CAcreateserial -days 1 -out " + f + "server.pem -extfile " + f + "server.ext");
    }

    bool WriteConfiguration()
    {
        // The mdb database does not create its folder, so it has to be there before slapadd runs.
        std::filesystem::create_directory(mFolder + "/db");
        std::ofstream conf(mFolder + "/slapd.conf");
        // Order counts in slapd.conf: the "database" line opens a section, and the suffix, root
        // name, password and directory after it belong to that database. The schemas, module and
        // TLS settings are global and come before it.
        conf << "include /etc/ldap/schema/core.schema\n"
                "include /etc/ldap/schema/cosine.schema\n"
                "include /etc/ldap/schema/inetorgperson.schema\n"
                "include "
             << kDataDir << "/test.schema\n"
             << "pidfile " << mFolder << "/slapd.pid\n"
             << "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
             << "rootDSE " << kDataDir << "/rootdse.ldif\n"
             << "TLSCACertificateFile " << mFolder << "/ca.pem\n"
             << "TLSCertificateFile " << mFolder << "/server.pem\n"
             << "TLSCertificateKeyFile " << mFolder << "/server.key\n"
             << "database mdb\nmaxsize 10485760\n"
             << "suffix \"" << kBase << "\"\n"
             << "rootdn \"" << kAdmin << "\"\n"
             << "rootpw " << mAdminPassword << "\n"
             << "directory " << mFolder << "/db\n";
        return conf.good();
    }

    ScratchFolder mScratch;
    // Refers to the path inside mScratch, so mScratch has to be declared first.
    const std::string& mFolder = mScratch.Path();
    std::string mAdminPassword;
    int mPort = 0;
    int mSecurePort = 0;
    // Declared last and so destroyed first, before the scratch folder with the server's database
    // is removed.
    ChildProcess mServer;
};

// Null means that slapd did not start; SetUp turns that into a failure of each test.
Directory* gDirectory = nullptr;

// A message ID of 0 stands for a call that threw no GNException.
struct Failure
{
    int mMessageID = 0;
    std::string mCode;
    std::string mDetail;
};

// The tests read the first message argument as the error code and the second as its text.
// Arguments that are missing leave their strings empty, and exceptions of other types pass
// through.
template <class Call> Failure FailureOf(Call&& call)
{
    Failure failure;
    try
    {
        call();
    }
    catch (const GNException& exception)
    {
        failure.mMessageID = exception.GetMessageID();
        const GTable<GString>& arguments = exception.GetArguments();
        if (arguments.GetCount() > 0)
            failure.mCode = Utf8(arguments[0]);
        if (arguments.GetCount() > 1)
            failure.mDetail = Utf8(arguments[1]);
    }
    return failure;
}

class GNLdapConnectionTest : public ::testing::Test
{
protected:
    // Runs once for the suite, as making keys and starting slapd for each test would be slow. A
    // failed start is only noted here by leaving the pointer null.
    static void SetUpTestSuite()
    {
        gDirectory = new Directory;
        if (!gDirectory->Start())
        {
            gDirectory->Stop();
            delete gDirectory;
            gDirectory = nullptr;
        }
    }

    // Also runs after a failed start, when the pointer is null; deleting null does nothing.
    static void TearDownTestSuite()
    {
        if (gDirectory != nullptr)
            gDirectory->Stop();
        delete gDirectory;
        gDirectory = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, gDirectory) << "slapd could not be started";
        // Trust settings from the caller's environment must not decide a test's result.
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        // The factory returns the general interface, while the tests also call functions of this
        // class, such as GetHolder and CheckResult. For an object of another class the cast gives
        // null, which the assertion below catches.
        mConnection.reset(dynamic_cast<GNIPWorksLdapConnectionImp*>(GNGetFactory()->NewLdapConnection()));
        ASSERT_NE(nullptr, mConnection);
    }

    // Done here and not at the end of the tests, because a fatal assertion leaves the test body
    // early.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    // A port of 0 stands for the directory's plain port; the closed port test passes its own.
    // Asking for secure keeps the plain port, so encryption has to start on an open connection.
    void Configure(const char* user, const std::string& password, const char* base = kBase,
                   bool secure = false, int port = 0)
    {
        mConnection->Configure(GBuffer("127.0.0.1"), port != 0 ? port : gDirectory->Port(), 3, GBuffer(user),
                               GBuffer(password.c_str()), GBuffer(base), true, secure);
    }

    void ConfigureAdmin() { Configure(kAdmin, gDirectory->AdminPassword()); }

    // Searches through the filter builder, so the flags decide which attribute and how closely it
    // must match, and special characters in the text are its concern.
    GTable<GNLdapAccount> Search(int flags, const char* text)
    {
        return mConnection->Search(ToGBuffer(Utf8(GNLdapSearchFilter(flags, GString::FromUTF8(text)))));
    }

    // Declared before the connection, so the network is still up when the connection is destroyed.
    network_test::NetworkScope mScope;
    std::unique_ptr<GNIPWorksLdapConnectionImp> mConnection;
};

TEST_F(GNLdapConnectionTest, SearchReturnsAccounts)
{
    ConfigureAdmin();
    GTable<GNLdapAccount> found = Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "alice");
    // Fatal, because the first row is read below; the later count checks before found[0] do the
    // same.
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ(kAlice, Bytes(found[0].mDN));
    EXPECT_EQ("alice", Bytes(found[0].mCommonName));
    EXPECT_EQ("alice@example.com", Bytes(found[0].mLogonName));
    EXPECT_EQ("alice@example.com", Bytes(found[0].mMail));
    EXPECT_EQ(kGNLdapKindUser, found[0].mKind);

    // The same table returns groups, told apart by their kind. A group gets a logon name of the
    // same form as a user.
    found = Search(kGNLdapMatchGroups | kGNLdapMatchAccountName | kGNLdapMatchExact, "staff");
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ(kGNLdapKindGroup, found[0].mKind);
    EXPECT_EQ("staff@example.com", Bytes(found[0].mLogonName));

    // None of the three classes; the mail after the classes is still read.
    found = Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "printer");
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ(kGNLdapKindUnknown, found[0].mKind);
    EXPECT_EQ("printer@example.com", Bytes(found[0].mMail));

    // A comma separates the parts of a DN and is escaped there; the common name has to come back
    // plain.
    found = Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "Doe, John");
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ("Doe, John", Bytes(found[0].mCommonName));
    EXPECT_EQ("jdoe@example.com", Bytes(found[0].mLogonName));

    // No match is an empty table, not an exception.
    EXPECT_EQ(0, Search(kGNLdapMatchCommonName, "nobody-here").GetCount());
    // The searches above worked without a call to Bind, and none of them leaves the connection
    // bound.
    EXPECT_FALSE(mConnection->IsBound());
}

TEST_F(GNLdapConnectionTest, SearchValuesMatchLiterally)
{
    ConfigureAdmin();
    // "stabr(x)" would match if the asterisk were a wildcard.
    GTable<GNLdapAccount> found = Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "st*r(x)");
    ASSERT_EQ(1, found.GetCount());
    EXPECT_EQ("st*r(x)", Bytes(found[0].mCommonName));
    // Without the exact flag the text may stand anywhere in the name, so both "st*r(x)" and
    // "stabr(x)" match. The parentheses are taken as text here too.
    EXPECT_EQ(2, Search(kGNLdapMatchCommonName, "r(x)").GetCount());
    // A malformed filter is the directory's to refuse, as a search error.
    const Failure failure = FailureOf([&] { mConnection->Search(GBuffer("(cn=")); });
    // Failed searches carry this ID and failed binds another, so a caller can tell which step went
    // wrong.
    EXPECT_EQ(10111180, failure.mMessageID);
}

TEST_F(GNLdapConnectionTest, BindFailures)
{
    ConfigureAdmin();
    // A name and password given to Bind take the place of the configured administrator.
    Failure failure = FailureOf([&] { mConnection->Bind(GBuffer(kAlice), GBuffer("wrong")); });
    EXPECT_EQ(10111186, failure.mMessageID);
    // 49 is the LDAP result code for invalid credentials.
    EXPECT_EQ("49", failure.mCode);
    EXPECT_EQ("Invalid credentials", failure.mDetail);

    // A good bind, then a wrong one: the second is tested, not skipped.
    mConnection->Bind(GBuffer(kAlice), GBuffer(kAlicePassword));
    EXPECT_TRUE(mConnection->IsBound());
    failure = FailureOf([&] { mConnection->Bind(GBuffer(kAlice), GBuffer("wrong")); });
    EXPECT_EQ(10111186, failure.mMessageID);
    // A failed bind also ends the earlier one, so nobody goes on under the previous name.
    EXPECT_FALSE(mConnection->IsBound());
    // Unbinding reports success although nothing is bound any more.
    EXPECT_TRUE(mConnection->Unbind());
}

TEST_F(GNLdapConnectionTest, NameWithoutPasswordIsRefused)
{
    Configure(kAlice, "");
    // Empty arguments make Bind use the configured name and password, here a name with no
    // password.
    const Failure failure = FailureOf([&] { mConnection->Bind(GBuffer(), GBuffer()); });
    EXPECT_EQ(10111186, failure.mMessageID);
    // LDAP lets a server treat a name with an empty password as an anonymous bind that succeeds. A
    // caller would take that for a correct logon, so it must come back as an error; 53 is the code
    // for "unwilling to perform".
    EXPECT_EQ("53", failure.mCode);
    EXPECT_EQ("A bind name without password is refused", failure.mDetail);

    // Name and password both empty stay an anonymous bind.
    Configure("", "");
    EXPECT_EQ(1, Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "alice").GetCount());
}

TEST_F(GNLdapConnectionTest, EmptyBaseIsReadFromTheRootEntry)
{
    Configure(kAdmin, gDirectory->AdminPassword(), "");
    // The configured base is empty, so this value comes from the server's root entry, and the
    // search below works with it.
    EXPECT_EQ(kBase, Bytes(mConnection->GetBaseDN()));
    EXPECT_EQ(1, Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "alice").GetCount());
}

TEST_F(GNLdapConnectionTest, ClosedPortIsRefused)
{
    // FreePort has closed its socket again, so the port it returns has no listener.
    Configure(kAdmin, gDirectory->AdminPassword(), kBase, false, FreePort());
    const Failure failure = FailureOf([&] { mConnection->Bind(GBuffer(), GBuffer()); });
    EXPECT_EQ(10111186, failure.mMessageID);
    // This is the Windows socket number for a refused connection, not the errno value of this
    // platform.
    EXPECT_EQ("10061", failure.mCode);
    EXPECT_EQ("Connection refused", failure.mDetail);
}

TEST_F(GNLdapConnectionTest, StartTLSVerifiesTheServer)
{
    // Trust the authority that signed the server's certificate; set before the search makes its
    // connection.
    setenv("SSL_CERT_FILE", gDirectory->File("ca.pem").c_str(), 1);
    Configure(kAdmin, gDirectory->AdminPassword(), kBase, true);
    EXPECT_EQ(1, Search(kGNLdapMatchCommonName | kGNLdapMatchExact, "alice").GetCount());

    // Signed by a CA the client does not trust.
    setenv("SSL_CERT_FILE", gDirectory->File("other.pem").c_str(), 1);
    // Same connection, new trust file: the certificate must be verified again on this bind, not
    // accepted because the search before it went well.
    const Failure failure = FailureOf([&] { mConnection->Bind(GBuffer(), GBuffer()); });
    EXPECT_EQ(10111186, failure.mMessageID);
    // The text has two parts, the general failure and, after "; ", the reason the certificate was
    // refused. The reason begins at separator + 2, and that position must lie inside the text, or
    // the reason is empty.
    const size_t separator = failure.mDetail.find("; ");
    ASSERT_NE(std::string::npos, separator) << failure.mDetail;
    EXPECT_LT(separator + 2, failure.mDetail.size()) << "no certificate reason: " << failure.mDetail;
    EXPECT_EQ("276", failure.mCode);
    EXPECT_EQ("Error during handshake; self-signed certificate in certificate chain", failure.mDetail);
}

// Implicit TLS on a port of the test's choosing, on the component itself (the
// connection takes it for port 636 only).
class CertificateWatch : public GNIPWorksDepLdap
{
public:
    // Notes the arguments first and then leaves the decision to the base class. accept is a
    // reference the base may change, so what is recorded is the verdict before that.
    int FireServerCertificate(const char* certificate, int length, const char* subject, const char* issuer,
                              const char* status, bool& accept) override
    {
        mSeen = true;
        mAccepted = accept;
        mStatus = status;
        mLength = length;
        mIssuer = issuer;
        return GNIPWorksDepLdap::FireServerCertificate(certificate, length, subject, issuer, status, accept);
    }

    // Tells a certificate that was refused from one that was never shown, as mAccepted is false in
    // both cases.
    bool mSeen = false;
    bool mAccepted = false;
    std::string mStatus;
    std::string mIssuer;
    int mLength = 0;
};

TEST_F(GNLdapConnectionTest, ImplicitTLSVerifiesTheServer)
{
    // Sets up the component by hand, since there is no connection to do it. TLS starts with the
    // first byte here, so the mode has to go with the secure port and be set before Bind. Returns
    // the component's result, 0 for success.
    const auto bind = [&](CertificateWatch& component)
    {
        component.SetServerName("127.0.0.1");
        component.SetServerPort(gDirectory->SecurePort());
        component.SetTLSMode(GNKitLDAP::kTLSImplicit);
        component.SetDN(kAdmin);
        component.SetPassword(gDirectory->AdminPassword().c_str());
        return component.Bind();
    };
    setenv("SSL_CERT_FILE", gDirectory->File("ca.pem").c_str(), 1);
    CertificateWatch trusted;
    EXPECT_EQ(0, bind(trusted));
    EXPECT_TRUE(trusted.IsBound());
    EXPECT_TRUE(trusted.mSeen);
    // The verdict was already positive when the event arrived, so the trust file alone was enough.
    EXPECT_TRUE(trusted.mAccepted);
    EXPECT_EQ("OK", trusted.mStatus);
    EXPECT_GT(trusted.mLength, 0);
    EXPECT_NE(std::string::npos, trusted.mIssuer.find("QC-Test-CA"));

    setenv("SSL_CERT_FILE", gDirectory->File("other.pem").c_str(), 1);
    // A second component, so nothing verified for the first can carry over.
    CertificateWatch untrusted;
    EXPECT_NE(0, bind(untrusted));
    EXPECT_FALSE(untrusted.IsBound());
    EXPECT_FALSE(untrusted.mAccepted);
    // The server's chain ends in its own self-signed authority, which is not in the other trust
    // file.
    EXPECT_EQ("self-signed certificate in certificate chain", untrusted.mStatus);
    EXPECT_EQ(276, untrusted.GetResult().mCode);
    EXPECT_EQ("Error during handshake; self-signed certificate in certificate chain",
              untrusted.GetResult().mText);
}

TEST_F(GNLdapConnectionTest, ActiveDirectoryTexts)
{
    const char* const adText =
        "80090308: LdapErr: DSID-0C09042A, comment: AcceptSecurityContext error, data 52e, v3839";
    // Puts a result into the holder as if a server had sent it: code 49 with an Active Directory
    // text.
    mConnection->GetHolder().FireResult(0, "", 49, adText);
    // CheckResult is given 0 and still throws, so it is the code stored by FireResult that counts.
    Failure failure = FailureOf([&] { mConnection->CheckResult(0, 10111186); });
    EXPECT_EQ(10111186, failure.mMessageID);
    EXPECT_EQ("49", failure.mCode);
    // The sub-code after "data", here 52e, is translated and replaces the long server text.
    EXPECT_EQ("Invalid user credentials", failure.mDetail);

    mConnection->GetHolder().FireResult(0, "", 49, "no sub-code here");
    failure = FailureOf([&] { mConnection->CheckResult(0, 10111186); });
    // Without a sub-code there is nothing to translate, and the server's text stays.
    EXPECT_EQ("no sub-code here", failure.mDetail);

    // Other codes keep their text even when it holds a sub-code.
    mConnection->GetHolder().FireResult(0, "", 50, "data 52e");
    failure = FailureOf([&] { mConnection->CheckResult(0, 10111180); });
    EXPECT_EQ("data 52e", failure.mDetail);

    // Called directly, the translation puts a general sentence before the meaning of the sub-code.
    EXPECT_EQ("Cannot connect to Active Directory server. User account locked",
              Bytes(GNIPWorksLdapConnectionImp::TranslateADError(
                  GBuffer("AcceptSecurityContext error, data 775"))));
    // Both parts are needed, the AcceptSecurityContext wording and a sub-code. With one alone,
    // here and in the next check, the text comes back unchanged.
    EXPECT_EQ("data 775", Bytes(GNIPWorksLdapConnectionImp::TranslateADError(GBuffer("data 775"))));
    EXPECT_EQ("AcceptSecurityContext error",
              Bytes(GNIPWorksLdapConnectionImp::TranslateADError(GBuffer("AcceptSecurityContext error"))));

    // The last result fired had code 50, so the one with code 49 is set again before the last
    // error is asked for.
    mConnection->GetHolder().FireResult(0, "", 49, adText);
    GBuffer out;
    EXPECT_TRUE(mConnection->GetLastErrorText(GString("error %1: %2"), out));
    // The translated sentence replaces the whole text, so nothing of the "error %1: %2" pattern is
    // left.
    EXPECT_EQ("Cannot connect to Active Directory server. Invalid user credentials", Bytes(out));

    EXPECT_EQ("User", Bytes(GNLdapKindName(0)));
    EXPECT_EQ("Group", Bytes(GNLdapKindName(1)));
    // Kinds 0 and 1 have names; a value outside the known ones, such as 7, gives "Unknown".
    EXPECT_EQ("Unknown", Bytes(GNLdapKindName(7)));
}

TEST_F(GNLdapConnectionTest, UserDomainGoesIntoLogonNames)
{
    // A bind name with a backslash names the domain of logon names; the
    // directory here does not know such names, so only the domain is read.
    mConnection->Configure(GBuffer("127.0.0.1"), gDirectory->Port(), 3, GBuffer("EXAMPLE\\alice"),
                           GBuffer("x"), GBuffer(kBase), true, false);
    // The part before the backslash is the domain. It is taken from the configured name, with no
    // bind needed.
    EXPECT_EQ("EXAMPLE", Bytes(mConnection->GetUserDomain()));
}
} // namespace
