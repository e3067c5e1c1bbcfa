// Feeds arbitrary bytes to the management proxy as the answer of every
// operation (the request goes to a memory sink, the answer comes from
// memory), then converts what was read the way the application does. No
// input may crash, hang or leak; a message read from an answer must write a
// text form that reads back to the same message.

#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/management/proxy/QCManagerProxy.h"

#include "foundation/core/GBasicFramework.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

namespace
{

using GCVAServiceSoap::QCManagerProxy;

// Reads a message, writes it and reads it again. Messages are compared, not wire texts, because
// arbitrary input may be written back in another form. A mismatch aborts, which the fuzzer records
// as a crash.
void CheckMessage(const std::string& wire)
{
    GLngString message;
    ConvertMessageFromSoap(wire, message);
    std::string again;
    ConvertMessageToSoap(message, again);
    GLngString reread;
    ConvertMessageFromSoap(again, reread);
    if (!(reread == message))
        std::abort();
}

// Every operation gets its own proxy and a stream that starts at the first byte, so a failed read
// in one cannot affect the next.
void Call(const std::string& answer, const std::function<void(QCManagerProxy&)>& call)
{
    // The streams are declared before the proxy and therefore outlive it; the proxy only holds
    // pointers to them.
    std::istringstream in(answer);
    std::ostringstream out;
    QCManagerProxy proxy;
    proxy.is = &in;
    proxy.os = &out;
    proxy.soap_endpoint = "";
    call(proxy);
    // Frees what the runtime allocated while reading. The results are locals of the lambda and are
    // already gone by now.
    proxy.destroy();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this once, before the first input; the conversions below use framework
    // types.
    GBasicFramework::Initialize();
    return 0;
}

// One input is tried as the answer to each operation in turn. A call that fails is a normal
// outcome; only a crash, a hang, a leak or a broken check counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shift binds tighter than the comparison, so inputs above 65536 bytes are skipped.
    if (size > 1 << 16)
        return 0;
    // Built with an explicit size, so zero bytes in the input do not cut it short.
    const std::string answer(reinterpret_cast<const char*>(data), size);

    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::UserListRV r;
             // Results are converted only after SOAP_OK, as a failed call may leave them half
             // filled.
             if (p.GetUserNames(r) == SOAP_OK)
             {
                 GCVASResult<GTable<GCVASUser>> result;
                 ConvertUserListRVFromSoap(r, result);
                 // The conversion may neither drop nor add users, however odd their fields are.
                 if (result.mValue.GetCount() != static_cast<int>(r.mUsers.size()))
                     std::abort();
                 CheckMessage(r.mError);
             }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::UserRV r;
             if (p.AddUser("bob", r) == SOAP_OK)
             {
                 GCVASResult<GCVASUser> result;
                 ConvertUserRVFromSoap(r, result);
                 CheckMessage(r.mError);
             }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             // Only the reading is exercised here, so the status is ignored.
             p.RemoveUser(GCVAServiceSoap::User(), r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             // The converted strings are discarded; the point is that arbitrary bytes get through
             // the conversion.
             if (p.GetGroupIds(r) == SOAP_OK)
                 for (const std::string& id : r.mStringList)
                     (void)StringFromSoap(id);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             if (p.GetGroupName("id", r) == SOAP_OK)
                 (void)StringFromSoap(r.mString);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::GroupInfoRV r;
             if (p.GetGroupInfo("id", r) == SOAP_OK)
             {
                 GTable<GCVASUser> users;
                 // Users and paths inside a group take different conversions, so both are run.
                 ConvertUserListFromSoap(r.mGroupInfo.mIncludeUsers, users);
                 for (const std::string& path : r.mGroupInfo.mDatabasePaths)
                     (void)PathFromSoap(path);
             }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::ReturnValue r;
             if (p.UpdateGroupInfo(GCVAServiceSoap::GroupInfo(), r) == SOAP_OK)
                 CheckMessage(r.mError);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             p.AddGroup(GCVAServiceSoap::GroupInfo(), r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             p.DuplicateGroup("id", r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             p.RemoveGroup("id", r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::LngStringRV r;
             if (p.CheckPath("/a", r) == SOAP_OK)
             {
                 GCVASResult<GLngString> result;
                 ConvertLngStringRVFromSoap(r, result);
                 // This answer carries its message in mLngString, so that field gets the round
                 // trip.
                 CheckMessage(r.mLngString);
             }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::ConnectionInfoListRV r;
             if (p.GetRecentSynchronize(r) == SOAP_OK)
                 for (const GCVAServiceSoap::ConnectionInfo& c : r.mList)
                 {
                     // The date is arbitrary text from the answer. Whatever the conversion makes
                     // of it must be writable again; the two texts are not compared.
                     GDateTime connected;
                     ConvertDateTimeFromSoap(c.mConnected, connected);
                     GCVAServiceSoap::DateTime back;
                     ConvertDateTimeToSoap(connected, back);
                 }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringRV r;
             p.GetSupportInfo(r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::Version r;
             p.GetVersion(r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::HostInfo r;
             p.GetSyncServerHostInfo(r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::Preferences r;
             p.GetPreferences(r);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             int r = 0;
             // The result is a plain integer, with no text to convert.
             p.SetPreferences(GCVAServiceSoap::Preferences(), r);
         });
    return 0;
}
