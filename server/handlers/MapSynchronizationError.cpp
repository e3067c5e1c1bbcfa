#include "server/handlers/MapSynchronizationError.h"

#include "foundation/errors/GException.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/SyncConversions.h"

#include <exception>

const char kUnsupportedSyncException[] = "Unsupported exception while handling server interface";

GLngString ClassifySyncException()
{
    try
    {
        try
        {
            throw;
        }
        catch (const GException& error)
        {
            return error.GetMessage();
        }
        catch (const std::exception& error)
        {
            return GLngString(GString::FromUTF8(error.what()));
        }
    }
    catch (...)
    {
        // Anything else, or a failure while reading the exception.
    }
    try
    {
        return GLngString(GString::FromUTF8(kUnsupportedSyncException));
    }
    catch (...)
    {
        // Out of memory even for the general text: an empty message, which
        // the callers answer with the general text as a plain string.
        return GLngString();
    }
}

void MapSynchronizationError(GCVCServiceSoap::ReturnValue& outAnswer)
{
    const GLngString message = ClassifySyncException();
    try
    {
        outAnswer.mException = StringToSoap(message.GetText());
        outAnswer.mExceptionID.clear();
        if (message.HasStringID())
            ConvertMessageToSoap(message, outAnswer.mExceptionID);
        if (outAnswer.mException.empty() && outAnswer.mExceptionID.empty())
            outAnswer.mException = kUnsupportedSyncException;
    }
    catch (...)
    {
        // The message could not be converted: the general text still answers.
        outAnswer.mException = kUnsupportedSyncException;
        outAnswer.mExceptionID.clear();
    }
}

void MapSynchronizationError(GCVCServiceSoap::BoolReturnValue& outAnswer, const GString& clientLanguage)
{
    outAnswer.mBool = false;
    try
    {
        GCVCBoolResult result;
        result.mError = ClassifySyncException();
        TranslateError(result, clientLanguage);
        ConvertBoolResultToSoap(result, outAnswer);
        if (outAnswer.mLngError.empty())
            outAnswer.mLngError = kUnsupportedSyncException;
    }
    catch (...)
    {
        // The message could not be translated: the general text still answers.
        outAnswer.mLngError = kUnsupportedSyncException;
        outAnswer.mTranslatedError.clear();
        outAnswer.mBool = false;
    }
}

std::string DescribeSyncException()
{
    const GLngString message = ClassifySyncException();
    try
    {
        std::string text = StringToSoap(message.GetText());
        return text.empty() ? std::string(kUnsupportedSyncException) : text;
    }
    catch (...)
    {
        // The text could not be converted: the general text still answers.
        return kUnsupportedSyncException;
    }
}
