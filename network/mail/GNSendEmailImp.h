/*
 * Separates the public sender from the mail kit: callers hold the facade, and the facade holds one
 * object of this abstract type made by the factory. A new kit can be added by implementing these
 * operations, without a change to callers.
 */
#pragma once

// The interface behind GNSendEmail; see there for the operations.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GProgressor;

class GNSendEmailImp
{
public:
    // Virtual because GNSendEmail deletes its implementation through this type.
    virtual ~GNSendEmailImp();

    virtual void SetAuthentication(const GString& user, const GString& password) = 0;
    virtual void SetMailerFlag(bool flag) = 0;
    virtual bool Send(const GBuffer& server, int port, const GString& recipientAddress,
                      const GString& recipientName, const GString& senderAddress, const GString& senderName,
                      const GString& subject, const GString& body, const GTable<GPathName>& attachments,
                      const void* reserved, GProgressor* progress) = 0;
    // Returned by reference, so an implementation has to store both texts as members rather than
    // build them on request.
    virtual const GString& GetErrorText() const = 0;
    virtual const GString& GetErrorDetails() const = 0;
    virtual int GetTimeout() const = 0;
    virtual void SetTimeout(int seconds) = 0;
};
