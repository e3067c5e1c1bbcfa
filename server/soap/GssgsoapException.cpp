/*
 * Builds the exceptions the SOAP servers throw and holds the English texts behind their message
 * IDs. A constructor only fixes the ID and, except in the default one, a detail; GetMessage joins
 * the two when a caller asks. RegisterSoapServerMessages hands the table to the string manager.
 */
#include "server/soap/GssgsoapException.h"

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/prefs/GStringManager.h"

#include "envH.h"

#include <sstream>

namespace
{
// A row with %1 needs an argument. The constructor taking a detail ID adds none, so a detail such
// as 3003 or 3006 should come as a GLngString that already carries its argument.
const GStringTableEntry kSoapServerMessages[] = {
    {kMsgSoapGeneral, "A general communication error (SOAP) has occurred."},
    {kMsgSoapGeneralWithDetail, "A general communication error (SOAP) has occurred: %1"},
    {kMsgSoapNoMasterSocket, "No valid master socket."},
    {kMsgSoapExceptionInServer, "Exception caught in server (%1)"},
    {kMsgSoapPortNotFound, "Port could not be found after starting server"},
    {kMsgSoapInterfaceNotRegistered, "Server interface not interface registered"},
    {kMsgSoapLanguageNotSupported, "Server does not support language %1"},
    {kMsgSoapSSLContext, "Unable to set up SSL context"},
};

// A null context gives an empty text, so the exception can still be built.
GLngString FaultText(struct soap* context)
{
    std::ostringstream text;
    if (context != nullptr)
        soap_stream_fault(context, text);
    const std::string bytes = text.str();
    return GLngString(GString::FromUTF8(bytes.data(), static_cast<int>(bytes.size())));
}
} // namespace

GssgsoapException::GssgsoapException() : GException(kMsgSoapGeneral) {}

// The fault text is taken here, so the context may be reused or ended before the message is read.
GssgsoapException::GssgsoapException(struct soap* context)
    : GException(kMsgSoapGeneralWithDetail), mDetail(FaultText(context))
{
}

// With detail 3002 the message reads "A general communication error (SOAP) has occurred: No valid
// master socket."
GssgsoapException::GssgsoapException(int detailID) : GException(kMsgSoapGeneralWithDetail), mDetail(detailID)
{
}

GssgsoapException::GssgsoapException(const GLngString& detail)
    : GException(kMsgSoapGeneralWithDetail), mDetail(detail)
{
}

GssgsoapException::~GssgsoapException() = default;

GLngString GssgsoapException::GetMessage() const
{
    GLngString message(GetMessageID());
    // 3000 has no placeholder, so only 3001 receives the detail.
    if (GetMessageID() == kMsgSoapGeneralWithDetail)
        message.AddArgument(GLngString(mDetail));
    return message;
}

void RegisterSoapServerMessages()
{
    // The count comes from the array's size, 8 rows now, so a new row is registered without a
    // change here.
    GStringManager::AddBuiltInStrings(
        GBuffer("enUS"), "WinAnsiEncoding", kSoapServerMessages,
        static_cast<int>(sizeof(kSoapServerMessages) / sizeof(kSoapServerMessages[0])), false);
}
