#include "server/handlers/MapManagementError.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GLngString.h"
#include "protocol/management/conversions/ManagementConversions.h"

const char kUnsupportedServerException[] = "Unsupported exception while handling server interface";

namespace
{

GLngString ClassifyCurrentException()
{
    try
    {
        throw;
    }
    catch (const GException& error)
    {
        return error.GetMessage();
    }
    catch (...)
    {
        // None of ours: the client gets the general text, not the details.
        return GLngString(GString::FromUTF8(kUnsupportedServerException));
    }
}

} // namespace

void MapManagementError(GCVAServiceSoap::ReturnValue& outAnswer)
{
    // Mapping itself must not throw out of the catch block that called it.
    try
    {
        ConvertMessageToSoap(ClassifyCurrentException(), outAnswer.mError);
    }
    catch (...)
    {
        // The message could not be converted: the general text still answers.
        outAnswer.mError = kUnsupportedServerException;
    }
}

std::string DescribeCurrentException()
{
    try
    {
        std::string text = StringToSoap(ClassifyCurrentException().GetText());
        return text.empty() ? std::string(kUnsupportedServerException) : text;
    }
    catch (...)
    {
        // The text could not be converted: the general text still answers.
        return kUnsupportedServerException;
    }
}
