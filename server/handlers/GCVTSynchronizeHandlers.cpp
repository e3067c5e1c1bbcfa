/*
 * Answers the synchronisation requests, with one of three wrappers deciding how a failure is told.
 * Mapped fills the answer's error fields, MappedBool turns the exception into a refusal in the
 * client's language, and Faulted logs it and returns a SOAP fault. Operations on a registered
 * client combine what the client says of itself with the address its request came from:
 * RegisterClient hands both to the tracker, while UnregisterClient and CheckStatus build their
 * lookup key from both. The file list is collected, stripped of names that cannot be sent, logged
 * and then converted, in that order.
 */
#include "server/handlers/GCVTSynchronizeHandlers.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileType.h"
#include "foundation/io/HexBuffers.h"
#include "foundation/system/GDumpStream.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTSubscriptions.h"
#include "server/net/PeerLogText.h"
#include "server/handlers/InvalidUtf8.h"
#include "server/handlers/MapSynchronizationError.h"
#include "server/handlers/PresetFileConversions.h"
#include "server/presets/PresetCollection.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/GCVCFileTypeSubscription.h"
#include "server/sync/SyncConversions.h"
#include "server/sync/SyncFileTypes.h"

#include <cstring>
#include <mutex>
#include <ostream>

using namespace GCVCServiceSoap;
using GDump::gDump;

namespace
{

// The dump level at which the file list is written out in full.
constexpr int32_t kDetailedDumpLevel = 6;
const char kService[] = "QCSynchronizeService::";

// The log stream locks per insertion; a line written in pieces holds the
// stream's lock for the whole line, so another thread's line cannot land in it.
using LogLineLock = std::lock_guard<std::recursive_mutex>;

void LogCall(const char* operation)
{
    // The mutex is recursive, so the stream's own lock for each insertion can be taken again by
    // the thread that already holds it.
    LogLineLock line(gDump.GetMutex());
    gDump << GDump::TimeStamp << " " << kService << operation << std::endl;
}

// "<user> <url>:<port>", as the client named itself.
void LogClient(const ClientInfo& client)
{
    // Writes in several pieces and takes no lock itself, so a caller must hold LogLineLock for the
    // whole line, as LogClientCall and SubscribeToFileType do. The name and URL are the client's
    // own text and pass through PeerLogText; the port is written directly.
    gDump << PeerLogText(client.mUserName);
    gDump << " ";
    gDump << PeerLogText(client.mURL);
    gDump << ":";
    gDump << client.mPort;
}

// The prefix stands between the time stamp and the service name: RegisterClient and
// UnregisterClient pass a blank, CheckStatus passes nothing.
void LogClientCall(const char* prefix, const char* operation, const ClientInfo& client)
{
    LogLineLock line(gDump.GetMutex());
    gDump << GDump::TimeStamp << prefix << kService << operation << " ";
    LogClient(client);
    gDump << std::endl;
}

void LogPresetFile(const GCVCPresetFile& file)
{
    if (file.mFileType != nullptr)
        gDump << "\tFile type: " << StringToSoap(file.mFileType->GetExtensionRef()) << "\n";
    else
        gDump << "\tFile type: NULL\n";
    std::string path;
    ConvertPathToSoap(file.mPath, path);
    gDump << "\tServer path: " << path << std::endl;
    ConvertPathToSoap(file.mRelativePath, path);
    gDump << "\tClient path: " << path << std::endl;
    // The digest is held as raw bytes, so it is turned into hexadecimal digits for the log: 16
    // bytes print as 32 digits.
    GBuffer hex;
    HexEncodeBuffer(file.mDigest, hex);
    gDump << "\tMD5 hash: " << BufferToSoap(hex) << std::endl;
}

// A name that is not UTF-8 cannot go out as text, and a client could not
// name the file back: such files are left out, each with one log line.
void LeaveOutNonUtf8Names(GTable<GCVCPresetFile>& files)
{
    // Runs backwards so that Remove(i) shifts only entries that were already checked. With four
    // files and entry 2 removed, the old entry 3 moves to 2 and the loop goes on at 1; a forward
    // loop would skip it.
    for (int i = files.GetCount() - 1; i >= 0; --i)
    {
        const std::string path = files[i].mPath.GetNativeBytes();
        // Both paths must pass, since either one failing is enough to drop the file. The log line
        // names the server path in both cases.
        if (IsValidUtf8(path) && IsValidUtf8(files[i].mRelativePath.GetNativeBytes()))
            continue;
        gDump << GDump::TimeStamp
              << " GetListOfFilesToSync - left out of the file list, its name is not UTF-8: "
              << EscapeInvalidUtf8(path) << std::endl;
        files.Remove(i);
    }
}

void LogFileList(const GTable<GCVCPresetFile>& files)
{
    if (gDump.GetDumpLevel() != kDetailedDumpLevel)
        return;
    // The count is taken after LeaveOutNonUtf8Names has run, so it is the number of files that go
    // into the answer.
    gDump << files.GetCount() << " file(s) to sync: " << std::endl;
    for (int i = 0; i < files.GetCount(); ++i)
    {
        gDump << "- [" << i << "] - ";
        LogPresetFile(files[i]);
    }
}

void ClearErrors(ReturnValue& answer)
{
    // Takes the common base of the answers, so a single function serves the different answer types
    // that Mapped is used with.
    answer.mException.clear();
    answer.mExceptionID.clear();
}

// Runs the body; whatever it throws goes into the answer's error fields.
template <class Body> int Mapped(ReturnValue& answer, Body body)
{
    try
    {
        // Done before the body, so text left in the answer cannot make a successful call look like
        // a failure. If the body throws, MapSynchronizationError fills the fields afterwards.
        ClearErrors(answer);
        body();
    }
    catch (...)
    {
        // The failure is the answer: its error fields tell the client.
        MapSynchronizationError(answer);
    }
    // Returned after a failure too, because the error fields only reach the client if the answer
    // itself is sent.
    return SOAP_OK;
}

// Runs the body; whatever it throws becomes a refusal in the client's
// language.
template <class Body> int MappedBool(BoolReturnValue& answer, const std::string& language, Body body)
{
    // A refusal can come about in two ways: the body converts a negative result into the answer
    // itself, or it throws and the catch block builds the refusal. In both cases the client reads
    // the same answer type.
    try
    {
        body();
    }
    catch (...)
    {
        // The failure is the answer: a refusal the client reads.
        GString clientLanguage;
        // The language code is needed only after a failure, and converting it may throw as well.
        // This inner try keeps such an exception from leaving the operation.
        try
        {
            clientLanguage = StringFromSoap(language);
        }
        catch (...)
        {
            // Translated into no language: the text form still goes out.
        }
        // Once the inner catch block has ended, the body's exception is the current one again, so
        // it is the one that gets mapped here and not the failed language conversion.
        MapSynchronizationError(answer, clientLanguage);
    }
    return SOAP_OK;
}

} // namespace

// The pointers in the services may be null; they are tested at use by Tracker() and Settings(), so
// the handlers can be constructed before those objects exist.
GCVTSynchronizeHandlers::GCVTSynchronizeHandlers(SynchronizeServices services) : mServices(services) {}

GCVTConnectionTracker& GCVTSynchronizeHandlers::Tracker() const
{
    // Throwing here lets the wrapper of the calling operation choose the form of the failure:
    // error fields for GetRestricted, a refusal for RegisterClient, a fault for CheckStatus.
    if (mServices.mTracker == nullptr)
        throw GCustomException(GMessageID::kGeneralException, "The connection tracker is not running.");
    return *mServices.mTracker;
}

GCVTSettingsManager& GCVTSynchronizeHandlers::Settings() const
{
    if (mServices.mSettings == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    return *mServices.mSettings;
}

QCSynchronizeService* GCVTSynchronizeHandlers::copy()
{
    // The caller owns the copy, which shares the same service objects through mServices.
    return new GCVTSynchronizeHandlers(*this);
}

GBuffer GCVTSynchronizeHandlers::GetPeerAddress() const
{
    // host is a fixed-size character array that belongs to the inherited SOAP context. strnlen
    // stops at the array's size, so a text that fills it without a closing NUL is not read past
    // its end.
    return GBuffer(host, static_cast<int>(strnlen(host, sizeof(host))));
}

template <class Body> int GCVTSynchronizeHandlers::Faulted(const char* operation, Body body)
{
    try
    {
        body();
        return SOAP_OK;
    }
    catch (...)
    {
        // Described before logging, because the text is needed for the fault even when the log
        // write below throws.
        const std::string text = DescribeSyncException();
        try
        {
            gDump << GDump::TimeStamp << " " << kService << operation << " failed: " << PeerLogText(text)
                  << std::endl;
        }
        catch (...)
        {
            // The fault still goes out when the log cannot be written.
        }
        return soap_receiver_fault(this, text.c_str(), nullptr);
    }
}

int GCVTSynchronizeHandlers::GetListOfFilesToSync(const std::string& inUserName,
                                                  std::vector<FileType> inFileTypes, FileInfoRV& outFileInfo)
{
    return Mapped(outFileInfo,
                  [&]
                  {
                      LogCall("GetListOfFilesToSync");
                      const GString user = StringFromSoap(inUserName);
                      GTable<GFileType*> kinds;
                      ConvertFileTypesFromSoap(inFileTypes, kinds);
                      // Comes after both conversions, so a request with an unreadable name or file
                      // type records no activity. It comes before the collecting, so the activity
                      // stands even if that fails.
                      Tracker().RecordUserActivity(user, GetPeerAddress());
                      GTable<GCVCPresetFile> files;
                      CollectUserPresetFiles(Settings(), user, kinds, files);
                      // Must run before the conversion below, which puts the paths into the answer
                      // as text.
                      LeaveOutNonUtf8Names(files);
                      LogFileList(files);
                      ConvertPresetFilesToSoap(files, outFileInfo.mFileInfo);
                  });
}

int GCVTSynchronizeHandlers::GetPreferredSyncInterval(UIntRV& outInterval)
{
    return Mapped(outInterval,
                  [&]
                  {
                      LogCall("GetPreferredSyncInterval");
                      // The request names no user or client, and the interval is fetched without
                      // any, so nothing about the caller enters into it.
                      outInterval.mPreferredSyncInterval = GetDefaultSyncInterval();
                  });
}

int GCVTSynchronizeHandlers::SyncFile(const FileInfo& inFileInfo, StringRV& outContent)
{
    return Mapped(outContent,
                  [&]
                  {
                      LogCall("SyncFile");
                      // Filled from the client's request and then passed on with the settings,
                      // which ReadDistributedFileHex needs to find the file. The resulting text is
                      // twice the file's length: 1000 bytes become 2000 digits.
                      GCVCPresetFile file;
                      ConvertFileInfoFromSoap(inFileInfo, file);
                      // Hexadecimal digits are their own UTF-8: the file is read
                      // straight into the answer's text, its only copy.
                      ReadDistributedFileHex(Settings(), file, outContent.mString);
                  });
}

int GCVTSynchronizeHandlers::GetRestricted(const std::string& inUserName, const std::string& inPresetType,
                                           BoolRV& outRestricted)
{
    return Mapped(outRestricted,
                  [&]
                  {
                      LogCall("GetRestricted");
                      const GString user = StringFromSoap(inUserName);
                      const GBuffer key = BufferFromSoap(inPresetType);
                      Tracker().RecordUserActivity(user, GetPeerAddress());
                      // The call below needs its leading :: to reach the free function; without it
                      // the name would resolve to this member function, which takes other
                      // arguments.
                      bool restricted = false;
                      ::GetRestricted(Settings(), user, key, restricted);
                      outRestricted.mBool = restricted;
                  });
}

int GCVTSynchronizeHandlers::GetVersion(VersionRV& outVersion)
{
    return Mapped(outVersion,
                  [&]
                  {
                      LogCall("GetVersion");
                      int32_t major = 0;
                      int32_t minor = 0;
                      GetSyncServiceVersion(major, minor);
                      // The service's numbers are signed and the answer's fields unsigned; the
                      // cast keeps the value as long as the number is not negative.
                      outVersion.mMajor = static_cast<unsigned int>(major);
                      outVersion.mMinor = static_cast<unsigned int>(minor);
                  });
}

int GCVTSynchronizeHandlers::Translate(const std::string& inStringID, const std::string& inLanguageID,
                                       StringRV& outText)
{
    return Mapped(outText,
                  [&]
                  {
                      LogCall("Translate");
                      // FromText may return null. The text then stays empty, so an id that yields
                      // no message is answered in the same way as a language without the text.
                      const std::unique_ptr<GLngString> message =
                          GLngString::FromText(StringFromSoap(inStringID));
                      GString text;
                      // Only the asked language: an empty answer tells the client it lacks the text.
                      if (message != nullptr)
                          message->GetText(StringFromSoap(inLanguageID), text);
                      ConvertStringToSoap(text, outText.mString);
                  });
}

int GCVTSynchronizeHandlers::Ping(enum ControlEnumValue& outPong)
{
    return Faulted("Ping",
                   [&]
                   {
                       gDump << GDump::TimeStamp << kService << "Ping " << std::endl;
                       // The fixed reply is the whole result; the answer has no error field, so a
                       // failure can only go out as a fault.
                       outPong = eControl_Pong;
                   });
}

int GCVTSynchronizeHandlers::RegisterClient(const ClientInfo& inInfo, BoolReturnValue& outResult)
{
    return MappedBool(outResult, inInfo.mLanguageCode,
                      [&]
                      {
                          // Logged before the conversion, so a registration that fails to convert
                          // is still seen in the log.
                          LogClientCall(" ", "RegisterClient", inInfo);
                          GCVCClientInfo client;
                          ConvertClientInfoFromSoap(inInfo, client);
                          // The address is taken from the connection and handed over beside the
                          // client's own data. A refusal comes back as a result, not as an
                          // exception, and is converted like an acceptance.
                          const GCVCBoolResult result = Tracker().RegisterClient(client, GetPeerAddress());
                          ConvertBoolResultToSoap(result, outResult);
                      });
}

int GCVTSynchronizeHandlers::UnregisterClient(const ClientInfo& inInfo, int&)
{
    return Faulted("UnregisterClient",
                   [&]
                   {
                       LogClientCall(" ", "UnregisterClient", inInfo);
                       GCVCClientInfo client;
                       ConvertClientInfoFromSoap(inInfo, client);
                       // The key is made from the client's data and the peer address together, so
                       // both have a part in which registration is meant. The unnamed int result
                       // is not written; the return code alone tells the outcome.
                       Tracker().UnregisterClient(MakeClientKey(client, GetPeerAddress()));
                   });
}

int GCVTSynchronizeHandlers::SubscribeToFileType(const FileTypeSubscription& inInfo,
                                                 BoolReturnValue& outResult)
{
    return MappedBool(
        outResult, inInfo.mClientInfo.mLanguageCode,
        [&]
        {
            // Logged before the digests are decoded, so a refused request is seen too.
            const int code = ConvertFileTypeFromSoap(static_cast<int>(inInfo.mFileType));
            {
                // One lock covers all three log lines, so the target and file type stay next to
                // their heading. The inner braces release it before the subscription work starts,
                // so other threads are not kept from logging meanwhile.
                LogLineLock lines(gDump.GetMutex());
                gDump << GDump::TimeStamp << " " << kService << "SubscribeToFileType " << std::endl;
                gDump << "\t Target: ";
                LogClient(inInfo.mClientInfo);
                gDump << std::endl;
                gDump << "\t File type:" << BufferToSoap(GetFileTypeFolderName(code)) << std::endl;
            }
            GCVCFileTypeSubscription subscription;
            ConvertFileTypeSubscriptionFromSoap(inInfo, subscription);
            GCVCBoolResult result;
            // The services go in as pointers and not through Settings() and Tracker(), so a
            // missing one does not throw at this point. The outcome comes back in result.
            SubscribeClientToFileType(mServices.mSettings, mServices.mTracker, mServices.mExecutor,
                                      subscription, GetPeerAddress(), result);
            ConvertBoolResultToSoap(result, outResult);
        });
}

int GCVTSynchronizeHandlers::CheckStatus(const ClientInfo& inInfo, enum CheckStatusEnumValue& outResult)
{
    return Faulted("CheckStatus",
                   [&]
                   {
                       LogClientCall("", "CheckStatus", inInfo);
                       GCVCClientInfo client;
                       ConvertClientInfoFromSoap(inInfo, client);
                       // Uses the same key construction as UnregisterClient, so both operations
                       // address a client in the same way.
                       const bool reconnect =
                           Tracker().NeedsReconnect(MakeClientKey(client, GetPeerAddress()));
                       // Only these two values are ever answered. A failure goes out as a fault,
                       // so a client cannot take it for eCheckStatus_Ok.
                       outResult = reconnect ? eCheckStatus_DoReconnect : eCheckStatus_Ok;
                   });
}
