/*
 * Passes each operation on to an implementation object that the network factory creates for the
 * requested mode. The facade adds no checks or state of its own; it only owns that object from
 * construction to destruction. Settings such as authentication and timeout have to be made before
 * Send, because the implementation reads them while it prepares the message.
 */
#include "network/mail/GNSendEmail.h"

#include "network/component/GNFactory.h"
#include "network/mail/GNSendEmailImp.h"

GNSendEmailImp::~GNSendEmailImp() = default;

GNSendEmail::GNSendEmail(int mode) : mImp(GNGetFactory()->NewSendEmail(mode)) {}

// Deletes through the interface, whose virtual destructor reaches the implementing class and the
// kit objects it owns.
GNSendEmail::~GNSendEmail()
{
    delete mImp;
}

void GNSendEmail::SetAuthentication(const GString& user, const GString& password)
{
    mImp->SetAuthentication(user, password);
}

void GNSendEmail::SetMailerFlag(bool flag)
{
    mImp->SetMailerFlag(flag);
}

bool GNSendEmail::Send(const GBuffer& server, int port, const GString& recipientAddress,
                       const GString& recipientName, const GString& senderAddress, const GString& senderName,
                       const GString& subject, const GString& body, const GTable<GPathName>& attachments,
                       const void* reserved, GProgressor* progress)
{
    return mImp->Send(server, port, recipientAddress, recipientName, senderAddress, senderName, subject, body,
                      attachments, reserved, progress);
}

// The reference points into the implementation: it dies with this object, and the next Send
// changes its text. Copy it to keep it longer.
const GString& GNSendEmail::GetErrorText() const
{
    return mImp->GetErrorText();
}

const GString& GNSendEmail::GetErrorDetails() const
{
    return mImp->GetErrorDetails();
}

int GNSendEmail::GetTimeout() const
{
    return mImp->GetTimeout();
}

void GNSendEmail::SetTimeout(int seconds)
{
    mImp->SetTimeout(seconds);
}
