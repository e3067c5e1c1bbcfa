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
        return kUnsupportedServerException;
    }
}
