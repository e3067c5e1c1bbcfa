#pragma once

// Sends one e-mail message through an SMTP server: recipient, sender,
// subject, a body (HTML when the mailer flag is set) and attachments, with
// optional authentication and TLS. A failed send leaves an error text and a
// detail text (the server's last protocol lines, or the kit's message).
// One thread at a time; Send blocks until the server is done.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GNSendEmailImp;
class GProgressor;

class GNSendEmail
{
public:
    // The modes: any transport the server offers, or TLS or no mail
    // (implicit TLS on port 465, else required STARTTLS).
    static constexpr int kModeAnyTransport = 0;
    static constexpr int kModeTLSOnly = 1;

    // Throws GNException when the kit cannot be loaded.
    explicit GNSendEmail(int mode);
    virtual ~GNSendEmail();
    GNSendEmail(const GNSendEmail&) = delete;
    GNSendEmail& operator=(const GNSendEmail&) = delete;

    // Empty texts mean no authentication.
    virtual void SetAuthentication(const GString& user, const GString& password);
    // True: the body is sent as HTML.
    virtual void SetMailerFlag(bool flag);

    // True when the server accepted the message. The reserved argument is
    // not read.
    bool Send(const GBuffer& server, int port, const GString& recipientAddress, const GString& recipientName,
              const GString& senderAddress, const GString& senderName, const GString& subject,
              const GString& body, const GTable<GPathName>& attachments, const void* reserved,
              GProgressor* progress);
    const GString& GetErrorText() const;
    const GString& GetErrorDetails() const;
    int GetTimeout() const;
    void SetTimeout(int seconds);

private:
    GNSendEmailImp* mImp;
};
