#pragma once

// The layer's wrapper over the kit's HTMLMailer component: one kit object
// per wrapper, properties and methods by name, events as virtual handlers.
// An exception thrown by a handler never crosses the kit: the dispatcher
// keeps it, the kit ends the operation, and the method that raised the
// event rethrows it once the kit has returned.

#include "network/kit/GNKit.h"

#include <exception>
#include <string>

class HTMLMailer
{
public:
    // Throws GNException kGNMsgKitLoadFailed when the kit is not bound.
    HTMLMailer();
    virtual ~HTMLMailer();
    HTMLMailer(const HTMLMailer&) = delete;
    HTMLMailer& operator=(const HTMLMailer&) = delete;

    int SetAttachmentCount(int count);
    int SetAttachmentFile(int index, const char* path);
    int SetAttachmentName(int index, const char* name);
    int SetFrom(const char* from);
    int SetMailPort(int port);
    int SetMailServer(const char* host, int length);
    int SetMessageText(const char* text);
    int SetHTMLBody(int flag);
    int SetPassword(const char* password);
    int SetSendTo(const char* sendTo);
    int SetUseTLS(int flag);
    int GetUseTLS() const;
    int SetTLSStartMode(int mode);
    int SetSubject(const char* subject);
    int SetTimeout(int seconds);
    int SetUser(const char* user);
    std::string GetLastReply() const;

    // Any property read back: integers, and texts (empty when unset).
    long long GetIntegerProperty(int property) const;
    std::string GetTextProperty(int property, int index = 0) const;

    int Config(const char* setting);
    int Connect();
    int Disconnect();
    int ResetHeaders();
    int Send();

    const char* GetLastError() const;
    int GetLastErrorCode() const;

    // Event handlers, in event order (event N goes to handler N - 1).
    virtual int FireTransfer(int percent);
    virtual int FireServerCertificate(const char* subject, int accepted);
    virtual int FireError(int code, const char* description);
    virtual int FireProtocolTrail(int direction, const char* text);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    int CallMethod(int method, int paramCount, void* params[], int lengths[]);
    int SetText(int property, int index, const char* text);
    int SetInteger(int property, int value);

    void* mHandle;
    std::exception_ptr mEventFailure;
};
