#pragma once

// The e-mail sender over the kit's mailer class T, through its holder.

#include "network/mail/GNIPWorksBaseHTMLMailerImp.h"
#include "network/mail/GNSendEmailImp.h"

template <class T> class GNIPWorksSendEmailImp : public GNSendEmailImp
{
public:
    // Takes the holder over; mode and TLS switch are set in it already.
    explicit GNIPWorksSendEmailImp(GNIPWorksBaseHTMLMailerImp<T>* holder);
    ~GNIPWorksSendEmailImp() override;
    GNIPWorksSendEmailImp(const GNIPWorksSendEmailImp&) = delete;
    GNIPWorksSendEmailImp& operator=(const GNIPWorksSendEmailImp&) = delete;

    void SetAuthentication(const GString& user, const GString& password) override;
    void SetMailerFlag(bool flag) override;
    bool Send(const GBuffer& server, int port, const GString& recipientAddress, const GString& recipientName,
              const GString& senderAddress, const GString& senderName, const GString& subject,
              const GString& body, const GTable<GPathName>& attachments, const void* reserved,
              GProgressor* progress) override;
    const GString& GetErrorText() const override { return mErrorText; }
    const GString& GetErrorDetails() const override { return mErrorDetails; }
    int GetTimeout() const override { return mTimeoutSeconds; }
    void SetTimeout(int seconds) override { mTimeoutSeconds = seconds; }

    GNIPWorksBaseHTMLMailerImp<T>* GetHolder() const { return mHolder; }

private:
    // The steps up to the connection; a kit code, 0 when all were taken.
    int Prepare(const GBuffer& server, int port, const GString& recipientAddress,
                const GString& recipientName, const GString& senderAddress, const GString& senderName,
                const GString& subject, const GString& body, const GTable<GPathName>& attachments,
                int& outStepMessage);
    void Fail(int stepMessage, int kitCode);

    GNIPWorksBaseHTMLMailerImp<T>* mHolder;
    GString mErrorText;
    GString mErrorDetails;
    GString mUser;
    GString mPassword;
    int mMailerFlag = 1;
    int mTimeoutSeconds = 60;
};
