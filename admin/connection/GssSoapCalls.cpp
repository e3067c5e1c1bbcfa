/*
 * Handles the two ways a management call can go wrong: LogFailure writes a transport failure to
 * the log, and ReportSoapFailure shows the user either that or an error in the server's answer.
 */
#include "admin/connection/GssSoapCalls.h"

#include "protocol/management/conversions/ManagementMessages.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"

namespace GssSoapCalls
{
bool LogFailure(GCVAServiceSoap::QCManagerProxy& proxy, const char* description, int result)
{
    if (result == 0)
        return true;
    using GDump::gDump;
    gDump << "Failed \" " << description << " \":";
    if (const char* fault = soap_fault_string(&proxy))
        gDump << fault << std::endl;
    if (const char* detail = soap_fault_detail(&proxy))
        gDump << detail << std::endl;
    return false;
}
} // namespace GssSoapCalls

bool ReportSoapFailure(const QString& title, bool succeeded, const GLngString& error)
{
    if (succeeded && error.IsEmpty())
        return true;
    // The error text wins even when the call failed; the connection message appears only when that
    // text is empty.
    const GString text = !error.IsEmpty() ? error.GetText() : GLngString(kMsgConnectionFailed).GetText();
    GUserMessage::GetInstance()->Error(QStringToGString(title), text);
    return false;
}
