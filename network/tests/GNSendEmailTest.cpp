// The e-mail sender against an SMTP peer of the test's own on 127.0.0.1:
// delivery, STARTTLS and authentication, refusals with their texts, what the
// sender hands to the kit, and the kit's mailer directly (implicit TLS,
// time-out, attachment errors).

#include "foundation/core/GProgressor.h"
#include "foundation/tests/support/EnvironmentScope.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/binding/HTMLMailer.h"
#include "network/mail/GNEmailComposer.h"
#include "network/mail/GNEmailKitErrors.h"
#include "network/mail/GNIPWorksHTMLMailerImp.h"
#include "network/mail/GNIPWorksSendEmailImp.h"
#include "network/mail/GNSendEmail.h"
#include "network/tests/support/MailTestSupport.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/tests/support/SmtpTestPeer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace network_test;
namespace M = GNKitHTMLMailer;

namespace
{
// The second letter takes two bytes in UTF-8, so a conversion to another encoding on the way to
// the server would make the login fail. The Base64 form below covers the same nine bytes, which
// give twelve characters without padding.
const char* const kPassword = "p\xC3\xA4sswort";
const char* const kPasswordBase64 = "cMOkc3N3b3J0";

using SendImp = GNIPWorksSendEmailImp<HTMLMailer>;

class SendEmailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loads the kit, so that holders and mailers can be made directly.
        mLoader = std::make_unique<GNSendEmail>(GNSendEmail::kModeAnyTransport);
    }

    // The temporary stream is closed at the end of its statement, so the content is on disk before
    // the path is returned. Binary mode keeps the bytes as they are.
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = mFolder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string PeerFolder(const char* name)
    {
        const std::string folder = mFolder / name;
        mkdir(folder.c_str(), 0700);
        return folder;
    }

    // The defaults form a complete message that can be delivered, so a test changes only the field
    // it is about.
    struct Mail
    {
        GString to = GString("bob@example.com");
        GString toName = GString("Bob");
        GString from = GString("alice@example.com");
        GString fromName = GString("Alice");
        GString subject = GString("Hi");
        GString body = GString("abc");
        GTable<GPathName> files;
    };

    bool Send(GNSendEmail& sender, int port, const Mail& mail, GProgressor* progress = nullptr)
    {
        return sender.Send(GBuffer("127.0.0.1"), port, mail.to, mail.toName, mail.from, mail.fromName,
                           mail.subject, mail.body, mail.files, nullptr, progress);
    }

    // Works on the implementation with a holder the test can inspect. The server name is a
    // parameter because these tests pass an empty or an unacceptable one.
    bool Send(SendImp& sender, const char* server, int port, const Mail& mail)
    {
        return sender.Send(GBuffer(server), port, mail.to, mail.toName, mail.from, mail.fromName,
                           mail.subject, mail.body, mail.files, nullptr, nullptr);
    }

    // Destroyed in reverse order: the loader goes first, then the folder, and the network scope
    // last.
    NetworkScope mNetwork;
    ScratchFolder mFolder;
    std::unique_ptr<GNSendEmail> mLoader;
};

// A port on which nothing listens: bound, never listening, so connections
// are refused for as long as the socket lives.
class RefusingPort
{
public:
    RefusingPort()
    {
        // Close-on-exec keeps the socket out of programs started meanwhile, which could otherwise
        // hold the port beyond this object's life.
        mFD = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still zero, so the system picks a free one, which getsockname
        // then reads back.
        bind(mFD, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(mFD, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(mFD); }
    int Port() const { return mPort; }

protected:
    // Open to derived classes, since SilentPort has to call listen on the same socket.
    int mFD;
    int mPort = 0;
};

// A port that accepts connections into its backlog and never says a word.
class SilentPort : public RefusingPort
{
public:
    // The system completes connections in the backlog without any accept call. A client therefore
    // connects successfully and then waits for a greeting that does not come, unlike with
    // RefusingPort, where connecting itself fails.
    SilentPort() { listen(mFD, 4); }
};

TEST_F(SendEmailTest, DeliversWithNamesAttachmentsAndProgress)
{
    SmtpTestPeer peer("plain", PeerFolder("peer"));
    ASSERT_GT(peer.Port(), 0);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string content(3000, '\0');
    for (char& c : content)
        c = static_cast<char>(random());
    Mail mail;
    // The zero bytes would be lost if the attachment were handled as a C string anywhere on its
    // way.
    mail.files.Append(GPathName(WriteFile("data.bin", std::string(58, '\0')).c_str()));
    mail.files.Append(GPathName(GString::FromUTF8(WriteFile("r\xC3\xA9sum\xC3\xA9.bin", content).c_str())));

    GNSendEmail sender(GNSendEmail::kModeAnyTransport);
    GProgressor progress;
    // Value and maximum both start at -1, so the caller offers no usable range. The value is
    // nevertheless expected to end at the largest 64-bit number once the message is sent.
    progress.ForceValue(-1);
    progress.SetMaximum(-1);
    ASSERT_TRUE(Send(sender, peer.Port(), mail, &progress)) << Utf8(sender.GetErrorText());
    EXPECT_TRUE(sender.GetErrorText().IsEmpty());
    EXPECT_TRUE(sender.GetErrorDetails().IsEmpty());
    EXPECT_EQ(progress.GetValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Utf8(progress.GetText()), "Sending message");

    const auto stored = peer.WaitForMessage(1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->mFrom, "alice@example.com");
    EXPECT_EQ(stored->mTo, std::vector<std::string>{"bob@example.com"});
    // Names go out as encoded words even when they are plain ASCII. The two headers differ in
    // form: the recipient has neither quotes nor a blank before the address, the sender has both.
    EXPECT_EQ(HeaderLine(stored->mData, "To: "), "To: =?UTF-8?B?Qm9i?=<bob@example.com>");
    EXPECT_EQ(HeaderLine(stored->mData, "From: "), "From: \"=?UTF-8?B?QWxpY2U=?=\" <alice@example.com>");
    EXPECT_EQ(HeaderLine(stored->mData, "Subject: "), "Subject: =?UTF-8?B?SGk=?=");
    EXPECT_EQ(HeaderLine(stored->mData, "MIME-Version: "), "MIME-Version: 1.0");
    EXPECT_FALSE(HeaderLine(stored->mData, "Date: ").empty());
    EXPECT_FALSE(HeaderLine(stored->mData, "Message-ID: ").empty());
    // The mailer flag is set at creation: an HTML body.
    EXPECT_NE(stored->mData.find("Content-Type: text/html; charset=\"UTF-8\""), std::string::npos);
    // Attachments are looked up by their encoded names and compared after decoding, so the binary
    // content has to survive the transfer byte for byte.
    EXPECT_EQ(AttachmentContent(stored->mData, "=?UTF-8?B?ZGF0YS5iaW4=?="), std::string(58, '\0'));
    EXPECT_EQ(AttachmentContent(stored->mData, "=?UTF-8?B?csOpc3Vtw6kuYmlu?="), content);

    // The same object sends again: no names, plain text.
    Mail bare;
    // Without names the recipient is the bare address, while the sender keeps its angle brackets.
    bare.toName = GString("");
    bare.fromName = GString("");
    // The flag can change between two sends of the same object; the second message has to be plain
    // text although the first was HTML.
    sender.SetMailerFlag(false);
    ASSERT_TRUE(Send(sender, peer.Port(), bare)) << Utf8(sender.GetErrorText());
    const auto second = peer.WaitForMessage(2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(HeaderLine(second->mData, "To: "), "To: bob@example.com");
    EXPECT_EQ(HeaderLine(second->mData, "From: "), "From: <alice@example.com>");
    EXPECT_NE(second->mData.find("Content-Type: text/plain; charset=\"UTF-8\""), std::string::npos);
    // The body "abc" travels in Base64, directly after the blank line that ends the headers.
    EXPECT_NE(second->mData.find("\r\n\r\nYWJj\r\n"), std::string::npos);
}

TEST_F(SendEmailTest, StartTLSWithAuthentication)
{
    SmtpTestPeer peer("starttls", PeerFolder("peer"), "user", kPassword);
    ASSERT_GT(peer.Port(), 0);
    // Makes the peer's own certificate the trusted one for the length of this test. Without it the
    // handshake would fail as in UntrustedCertificateIsRefused.
    EnvironmentScope trust("SSL_CERT_FILE", peer.CertificateFile().c_str());

    GNSendEmail sender(GNSendEmail::kModeTLSOnly);
    sender.SetAuthentication(GString("user"), GString::FromUTF8(kPassword));
    // A port above 65535 reaches its low 16 bits, over STARTTLS.
    ASSERT_TRUE(Send(sender, peer.Port() + 65536, Mail())) << Utf8(sender.GetErrorText());
    ASSERT_TRUE(peer.WaitForMessage(1).has_value());

    // Replaces the working credentials on the same object, so the second send must not fall back
    // on the login that succeeded before.
    sender.SetAuthentication(GString("user"), GString("wrong-secret"));
    EXPECT_FALSE(Send(sender, peer.Port(), Mail()));
    const std::string text = Utf8(sender.GetErrorText());
    // The text is built from the failed step, the description of the kit's code with its number,
    // and the server's own reply on a second line.
    EXPECT_EQ(text, "Error while connecting with the SMTP server: SMTP protocol error (error code: 161)\n"
                    "Detailed description: \"535 5.7.8 Authentication credentials invalid\"");
    const std::string details = Utf8(sender.GetErrorDetails());
    EXPECT_NE(details.find("Server: 535 5.7.8 Authentication credentials invalid"), std::string::npos)
        << details;
    // Both passwords are searched for in plain and in Base64 form. The earlier correct one is
    // included because the object has used it too.
    for (const std::string& secret : {std::string("wrong-secret"), std::string("d3Xtpuzee9NvnrO7"),
                                      std::string(kPassword), std::string(kPasswordBase64)})
    {
        EXPECT_EQ(text.find(secret), std::string::npos);
        EXPECT_EQ(details.find(secret), std::string::npos);
    }
    // The first message was accepted under the right password; the refused login must not add
    // another.
    EXPECT_FALSE(peer.HasMessage(2));
}

// This peer does not offer STARTTLS. A sender in TLS-only mode has to give up at the handshake
// instead of carrying on unencrypted, so no message arrives.
TEST_F(SendEmailTest, TLSModeRefusesServersWithoutIt)
{
    SmtpTestPeer peer("plain", PeerFolder("peer"));
    ASSERT_GT(peer.Port(), 0);
    GNSendEmail sender(GNSendEmail::kModeTLSOnly);
    EXPECT_FALSE(Send(sender, peer.Port(), Mail()));
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while connecting with the SMTP server: Error during handshake (error code: 276)");
    EXPECT_FALSE(peer.HasMessage(1));
}

TEST_F(SendEmailTest, UntrustedCertificateIsRefused)
{
    SmtpTestPeer peer("starttls", PeerFolder("peer"));
    ASSERT_GT(peer.Port(), 0);
    // The system's store, which does not know the peer's own certificate.
    EnvironmentScope trust("SSL_CERT_FILE", nullptr);
    GNSendEmail sender(GNSendEmail::kModeTLSOnly);
    EXPECT_FALSE(Send(sender, peer.Port(), Mail()));
    // The kit's code 280 has a single description that covers two different errors, which is why
    // the text also mentions a part index.
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while connecting with the SMTP server: Invalid Part Index or Error "
              "verifying certificate (error code: 280)");
    EXPECT_FALSE(peer.HasMessage(1));
}

TEST_F(SendEmailTest, RefusalsAndTheirTexts)
{
    SmtpTestPeer peer("plain", PeerFolder("peer"));
    ASSERT_GT(peer.Port(), 0);
    GNSendEmail sender(GNSendEmail::kModeAnyTransport);

    Mail refused;
    // The peer answers this recipient with a 550 reply. The connection itself works, so the error
    // is reported for the sending step and quotes the reply.
    refused.to = GString("reject@example.com");
    EXPECT_FALSE(Send(sender, peer.Port(), refused));
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while sending the e-mail: SMTP protocol error (error code: 161)\n"
              "Detailed description: \"550 5.1.1 No such user\"");
    EXPECT_NE(Utf8(sender.GetErrorDetails()).find("550 5.1.1 No such user"), std::string::npos)
        << Utf8(sender.GetErrorDetails());

    // A refused port: no disconnect, and the trail holds only this send.
    RefusingPort closed;
    EXPECT_FALSE(Send(sender, closed.Port(), Mail()));
    // No server was reached, so there is no reply to quote and the text ends after the code.
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while connecting with the SMTP server: Connection refused (error code: 10061)");
    // The earlier reply's text, not its code alone: the port may hold "550".
    EXPECT_EQ(Utf8(sender.GetErrorDetails()).find("No such user"), std::string::npos)
        << Utf8(sender.GetErrorDetails());

    // Addresses that would add header lines or lose characters.
    for (const GString& address :
         {GString("bob@example.com\r\nBcc: eve@example.com"), GString::FromUTF8("bo\xC5\x82@example.com")})
    {
        // Each address is tried as recipient and then as sender, with the other one valid. Both
        // fields therefore have to be checked on their own: the first address carries a line break
        // that would start a Bcc header, the second a letter outside Latin-1.
        Mail bad;
        bad.to = address;
        EXPECT_FALSE(Send(sender, peer.Port(), bad));
        EXPECT_EQ(
            Utf8(sender.GetErrorText()),
            "Error while initializing e-mail send operation: Invalid command argument (error code: 10022)");
        // Without this the recipient would still be the bad one, and the check of the sender would
        // prove nothing.
        bad.to = GString("bob@example.com");
        bad.from = address;
        EXPECT_FALSE(Send(sender, peer.Port(), bad));
        EXPECT_EQ(
            Utf8(sender.GetErrorText()),
            "Error while initializing e-mail send operation: Invalid command argument (error code: 10022)");
    }
    // Covers all the sends above: neither the refused recipient nor the bad addresses led to a
    // stored message.
    EXPECT_FALSE(peer.HasMessage(1));

    Mail missing;
    missing.files.Append(GPathName((mFolder / "missing.bin").c_str()));
    EXPECT_FALSE(Send(sender, peer.Port(), missing));
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while sending the e-mail: Can't open attached file (error code: 302)");
    // For a file that cannot be opened the details are just the message with the path, and not the
    // trail of the SMTP exchange.
    EXPECT_EQ(Utf8(sender.GetErrorDetails()), "Can't open attached file: " + (mFolder / "missing.bin"));
}

TEST_F(SendEmailTest, TimeOutWhenTheServerIsSilent)
{
    SilentPort silent;
    GNSendEmail sender(GNSendEmail::kModeAnyTransport);
    // Well below the default of 60, so the test does not have to wait long for the silent server.
    sender.SetTimeout(1);
    EXPECT_EQ(sender.GetTimeout(), 1);
    EXPECT_FALSE(Send(sender, silent.Port(), Mail()));
    EXPECT_EQ(
        Utf8(sender.GetErrorText()),
        "Error while connecting with the SMTP server: Operation interrupted or time out (error code: 301)");
}

TEST_F(SendEmailTest, WhatTheSenderHandsToTheKit)
{
    struct Case
    {
        bool tls;
        int port;
        int startMode;
    };
    // Without a server name the send stops at the connection, after every
    // property is set.
    for (const Case& c : {Case{true, 465, 1}, Case{true, 587, 2}, Case{true, 25, 2}, Case{false, 465, 0},
                          Case{true, 65536 + 465, 2}})
    {
        SendImp sender(new GNIPWorksHTMLMailerImp(c.tls));
        EXPECT_FALSE(Send(sender, "", c.port, Mail()));
        EXPECT_EQ(
            Utf8(sender.GetErrorText()),
            "Error while connecting with the SMTP server: Please specify mail server (error code: 163)");
        // The properties can be read after the failed send because the holder keeps them.
        EXPECT_EQ(sender.GetHolder()->GetIntegerProperty(M::kTLSStartMode), c.startMode) << c.port;
        EXPECT_EQ(sender.GetHolder()->GetIntegerProperty(M::kMailPort), c.port & 0xFFFF);
    }

    SendImp sender(new GNIPWorksHTMLMailerImp(false));
    // An empty user does not suppress the password; both are handed on as they are.
    sender.SetAuthentication(GString(""), GString::FromUTF8(kPassword));
    Mail mail;
    mail.toName = GString("");
    mail.fromName = GString("");
    mail.subject = GString("");
    EXPECT_FALSE(Send(sender, "", 25, mail));
    // The reference is taken once and read again after later sends, so the sender has to keep
    // using the same holder.
    HTMLMailer& holder = *sender.GetHolder();
    EXPECT_EQ(holder.GetTextProperty(M::kUser), "");
    EXPECT_EQ(holder.GetTextProperty(M::kPassword), kPassword);
    EXPECT_EQ(holder.GetIntegerProperty(M::kAttachmentCount), 0);
    EXPECT_EQ(holder.GetTextProperty(M::kSendTo), "bob@example.com");
    EXPECT_EQ(holder.GetTextProperty(M::kFrom), "<alice@example.com>");
    EXPECT_EQ(holder.GetTextProperty(M::kSubject), "");
    // The holder was made without TLS and the flag was not touched: HTML is the default body type.
    EXPECT_EQ(holder.GetIntegerProperty(M::kHTMLBody), 1);
    EXPECT_EQ(holder.GetIntegerProperty(M::kTimeout), 60);

    // Now the user is set and the password empty, the reverse of the case before. The user's name
    // has to reach the kit in UTF-8.
    sender.SetAuthentication(GString::FromUTF8("j\xC3\xB6rg"), GString(""));
    sender.SetMailerFlag(false);
    EXPECT_FALSE(Send(sender, "", 25, Mail()));
    EXPECT_EQ(holder.GetTextProperty(M::kUser), "j\xC3\xB6rg");
    EXPECT_EQ(holder.GetIntegerProperty(M::kHTMLBody), 0);
    EXPECT_EQ(holder.GetTextProperty(M::kSendTo), "=?UTF-8?B?Qm9i?=<bob@example.com>");

    // A server name the kit refuses fails at its own step.
    EXPECT_FALSE(Send(sender, "mail.example.com/x@evil", 25, Mail()));
    // An empty name gets past this step and fails only when connecting, with code 163; a malformed
    // one is refused as soon as it is set.
    EXPECT_EQ(Utf8(sender.GetErrorText()),
              "Error while setting the SMTP server: The server name is invalid (error code: 102)");
}

TEST_F(SendEmailTest, DescriptionsOfKitCodes)
{
    struct Case
    {
        int code;
        const char* text;
    };
    // A code without a text of its own falls back to the general sentence with its number. That
    // also holds for 105 and 10091, which lie near codes that do have a text.
    for (const Case& c :
         {Case{280, "Invalid Part Index or Error verifying certificate"},
          Case{999, "Internal network subsystem error: 999"},
          Case{105, "Internal network subsystem error: 105"},
          Case{10091, "Internal network subsystem error: 10091"}, Case{102, "The server name is invalid"},
          Case{301, "Operation interrupted or time out"}, Case{10061, "Connection refused"},
          Case{6, "Can't write to file (disk full?)"}})
        EXPECT_EQ(Utf8(GNDescribeEmailKitError(c.code)), c.text) << c.code;

    // The first argument names the step: 99602 is connecting, 99603 sending and 99604
    // initializing. For an unknown code the number appears twice, once in the fallback description
    // and once in the suffix.
    EXPECT_EQ(Utf8(GNEmailErrorText(99602, 999, GString(""))),
              "Error while connecting with the SMTP server: Internal network subsystem error: 999 (error "
              "code: 999)");
    // The server's reply is added for protocol errors outside the first step.
    EXPECT_EQ(Utf8(GNEmailErrorText(99604, 161, GString("550 no"))),
              "Error while initializing e-mail send operation: SMTP protocol error (error code: 161)");
    EXPECT_EQ(Utf8(GNEmailErrorText(99603, 118, GString("451 later"))),
              "Error while sending the e-mail: Firewall error (error code: 118)\n"
              "Detailed description: \"451 later\"");
}

TEST_F(SendEmailTest, HolderKeepsFiveTrailLinesAndScalesProgress)
{
    GNIPWorksHTMLMailerImp holder(false);
    const char* const lines[] = {"one", "two", "three", "four", "five", "six"};
    // The direction runs 0, 1, 2, 3, 0, 1 over the six lines. The sixth pushes out "one", so the
    // trail starts with "two" from direction 1, the server; 2 is shown as Info and 3 as Unknown.
    for (int i = 0; i < 6; ++i)
        holder.HandleProtocolTrail(i % 4, lines[i]);
    const GTable<GString>& trail = holder.GetTrail();
    ASSERT_EQ(trail.GetCount(), 5);
    EXPECT_EQ(Utf8(trail[0]), "Server: two");
    EXPECT_EQ(Utf8(trail[1]), "Info: three");
    EXPECT_EQ(Utf8(trail[2]), "Unknown: four");
    EXPECT_EQ(Utf8(trail[4]), "Server: six");

    GProgressor progress;
    // The transfer is spread over what is left between the value at the start and the maximum. At
    // 50 percent that is 10 plus half of the remaining range. The range is nearly the whole of
    // int64_t, so multiplying it by the percentage before dividing would overflow.
    progress.ForceValue(10);
    progress.SetMaximum(std::numeric_limits<int64_t>::max());
    holder.SetProgress(&progress);
    holder.HandleTransfer(50);
    EXPECT_EQ(progress.GetValue(), 10 + (std::numeric_limits<int64_t>::max() - 10) / 2);
    holder.HandleTransfer(100);
    // The end has to be hit exactly, with nothing lost to rounding.
    EXPECT_EQ(progress.GetValue(), std::numeric_limits<int64_t>::max());

    GProgressor small;
    small.ForceValue(5);
    // Value and maximum are equal, so there is no range to scale to. The percentage is then added
    // as it is: 5 + 3 = 8, even beyond the maximum.
    small.SetMaximum(5);
    holder.SetProgress(&small);
    holder.HandleTransfer(3);
    EXPECT_EQ(small.GetValue(), 8);
    // The holder was declared first and outlives both progressors, so it must not be left with a
    // pointer to one of them.
    holder.SetProgress(nullptr);
}

TEST_F(SendEmailTest, KitMailerOverImplicitTLS)
{
    SmtpTestPeer peer("implicit", PeerFolder("peer"), "user", kPassword);
    ASSERT_GT(peer.Port(), 0);
    EnvironmentScope trust("SSL_CERT_FILE", peer.CertificateFile().c_str());

    // Overrides the kit's callbacks to record what they report, so the mailer is tested without
    // the sender and its holder.
    struct Recorder : HTMLMailer
    {
        int FireTransfer(int percent) override
        {
            lastPercent = percent;
            return 0;
        }
        int FireServerCertificate(const char* subject, int accepted) override
        {
            // Copied into a string, so the check after Connect does not depend on how long the kit
            // keeps its text.
            certificate = subject;
            verdict = accepted;
            return 0;
        }
        int FireProtocolTrail(int direction, const char* text) override
        {
            // One line for each entry, led by the direction, lets a single search below check
            // several entries and their order.
            trail += std::to_string(direction) + " " + text + "\n";
            return 0;
        }
        // The value -1 cannot be mistaken for a reported percentage, so it shows that the callback
        // has not run. The verdict starts at -1 for the same reason.
        int lastPercent = -1;
        std::string certificate;
        int verdict = -1;
        std::string trail;
    } mailer;
    mailer.SetUseTLS(1);
    // Has to match the peer, which expects TLS at once and sends no greeting in plain text.
    mailer.SetTLSStartMode(1);
    mailer.SetMailServer("127.0.0.1", 9);
    mailer.SetMailPort(peer.Port());
    mailer.SetUser("user");
    mailer.SetPassword(kPassword);
    mailer.SetTimeout(10);
    ASSERT_EQ(mailer.Connect(), 0) << mailer.GetLastError();
    EXPECT_EQ(mailer.GetIntegerProperty(M::kUseTLS), 1);
    EXPECT_NE(mailer.certificate.find("127.0.0.1"), std::string::npos);
    // The kit had already accepted the certificate when it called back, thanks to the trust set
    // above.
    EXPECT_EQ(mailer.verdict, 1);

    // The sender is checked before the recipient: with both missing, the missing sender is
    // reported. These failures leave the connection usable, since the complete message below goes
    // out without a new Connect.
    EXPECT_EQ(mailer.Send(), M::kErrorNoSender);
    mailer.SetFrom("Alice <alice@example.com>");
    EXPECT_EQ(mailer.Send(), M::kErrorNoRecipient);
    // Refused values come back as errors from the setters themselves, before anything is sent. The
    // valid values set afterwards must then take their place.
    EXPECT_EQ(mailer.SetSendTo("bob@example.com\r\nBcc: eve@example.com"), kGNKitErrorInvalidArgument);
    EXPECT_EQ(mailer.SetSendTo("b\xC3\xB6@example.com"), kGNKitErrorInvalidArgument);
    EXPECT_EQ(mailer.SetSubject("Hi\r\nBcc: eve@example.com"), kGNKitErrorInvalidArgument);
    // The index is out of range because the attachment count is still zero. The same index works
    // below once the count is 1.
    EXPECT_EQ(mailer.SetAttachmentFile(0, "/x"), M::kErrorAttachmentIndex);
    mailer.SetSendTo("Bob <bob@example.com>");
    mailer.SetSubject("Hello");
    mailer.SetMessageText("<p>x</p>");
    mailer.SetHTMLBody(1);
    // Lets the name set for an attachment replace that of its file: a.txt has to arrive as
    // shown.txt.
    mailer.Config("OverrideFilename=true");
    mailer.SetAttachmentCount(1);
    mailer.SetAttachmentFile(0, WriteFile("a.txt", "attached").c_str());
    mailer.SetAttachmentName(0, "shown.txt");
    ASSERT_EQ(mailer.Send(), 0) << mailer.GetLastError();
    EXPECT_EQ(mailer.lastPercent, 100);
    EXPECT_EQ(mailer.Disconnect(), 0);

    const auto stored = peer.WaitForMessage(1);
    ASSERT_TRUE(stored.has_value());
    // The envelope holds only the bare address, although SetFrom was given a name with it.
    EXPECT_EQ(stored->mFrom, "alice@example.com");
    EXPECT_EQ(stored->mTo, std::vector<std::string>{"bob@example.com"});
    EXPECT_NE(stored->mData.find("Content-Type: text/html; charset=\"UTF-8\""), std::string::npos);
    EXPECT_EQ(AttachmentContent(stored->mData, "=?UTF-8?B?c2hvd24udHh0?="), "attached");

    // The trail has commands and replies, masked authentication, no message.
    EXPECT_NE(mailer.trail.find("0 AUTH PLAIN\n1 334 \n0 ****\n1 235"), std::string::npos) << mailer.trail;
    // Only the authentication data is masked; the envelope commands stay readable for diagnosis.
    EXPECT_NE(mailer.trail.find("0 MAIL FROM:<alice@example.com>"), std::string::npos);
    EXPECT_NE(mailer.trail.find("1 250 Message accepted for delivery"), std::string::npos);
    // A PLAIN response puts a zero byte, the user and another zero byte before the password. With
    // "user" that makes six bytes, a multiple of three, so the Base64 form of the password would
    // appear unchanged inside the encoded response and this search would find it.
    EXPECT_EQ(mailer.trail.find(kPasswordBase64), std::string::npos);
    EXPECT_EQ(mailer.trail.find("AHVzZXIAcMOkc3N3b3J0"), std::string::npos);
    // The subject stands for the message data. The search is case-sensitive, so an EHLO command
    // does not match.
    EXPECT_EQ(mailer.trail.find("Hello"), std::string::npos);
}
} // namespace
