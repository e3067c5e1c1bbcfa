#pragma once

// Failures of the SOAP servers: 3000 alone, or 3001 with a detail message
// as its argument (the runtime's fault text, or one of the table's texts).

#include "foundation/errors/GException.h"
#include "foundation/errors/GLngString.h"

struct soap;

enum
{
    kMsgSoapGeneral = 3000,
    kMsgSoapGeneralWithDetail = 3001,
    kMsgSoapNoMasterSocket = 3002,
    kMsgSoapExceptionInServer = 3003,
    kMsgSoapPortNotFound = 3004,
    kMsgSoapInterfaceNotRegistered = 3005,
    kMsgSoapLanguageNotSupported = 3006,
    kMsgSoapSSLContext = 3010
};

class GssgsoapException : public GException
{
public:
    GssgsoapException();
    // The context's fault text as the detail.
    explicit GssgsoapException(struct soap* context);
    explicit GssgsoapException(int detailID);
    explicit GssgsoapException(const GLngString& detail);
    GssgsoapException(const GssgsoapException& other) = default;
    GssgsoapException& operator=(const GssgsoapException& other) = default;
    ~GssgsoapException() override;

    GLngString GetMessage() const override;
    const GLngString& GetDetail() const { return mDetail; }

private:
    GLngString mDetail;
};

// Adds the SOAP servers' messages (3000-3010) to the string manager.
void RegisterSoapServerMessages();
