// Feeds arbitrary bytes to the management proxy as the answer of
// GetGroupInfo, GetRecentSynchronize and GetGroupIds (the request goes to a
// memory sink, the answer comes from memory), then converts what was read
// into the application's records the way the tools do. No input may crash,
// hang or leak; a group record converted back must hold what was read.

#include "admin/records/AdminConversions.h"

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

void Call(const std::string& answer, const std::function<void(QCManagerProxy&)>& call)
{
    std::istringstream in(answer);
    std::ostringstream out;
    QCManagerProxy proxy;
    proxy.is = &in;
    proxy.os = &out;
    proxy.soap_endpoint = "";
    call(proxy);
    proxy.destroy();
}

// Texts are cut at a zero byte on the way in, so compare what was kept.
std::string Cut(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

void CheckGroup(const GCVAServiceSoap::GroupInfo& read)
{
    GCVATClientGroupInfo group;
    ConvertClientGroupInfoFromSoap(read, group);
    GCVAServiceSoap::GroupInfo back;
    ConvertClientGroupInfoToSoap(group, back);
    if (back.mIncludeOption != read.mIncludeOption ||
        back.mIncludeUsers.size() != read.mIncludeUsers.size() ||
        back.mIncludeGroups.size() != read.mIncludeGroups.size() ||
        back.mExcludeUsers.size() != read.mExcludeUsers.size() ||
        back.mExcludeGroups.size() != read.mExcludeGroups.size() ||
        back.mDatabasePaths.size() != read.mDatabasePaths.size() ||
        back.mRestrictedPresetTypes.size() != read.mRestrictedPresetTypes.size())
        std::abort();
    for (const QString& key : group.GetRestrictedPresetTypes())
        (void)GCVATClientGroupInfo::TranslatePreset(key);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string answer(reinterpret_cast<const char*>(data), size);

    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::GroupInfoRV r;
             if (p.GetGroupInfo("id", r) != SOAP_OK)
                 return;
             GCVASResult<GCVATClientGroupInfo> result;
             ConvertGroupInfoRVFromSoap(r, result);
             CheckGroup(r.mGroupInfo);
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::ConnectionInfoListRV r;
             if (p.GetRecentSynchronize(r) != SOAP_OK)
                 return;
             GCVASResult<QList<GCVATConnectionInfo>> result;
             ConvertConnectionInfoListRVFromSoap(r, result);
             if (result.mValue.size() != static_cast<qsizetype>(r.mList.size()))
                 std::abort();
             for (qsizetype i = 0; i < result.mValue.size(); ++i)
             {
                 if (result.mValue[i].mHasDisconnected != r.mList[static_cast<size_t>(i)].mHasDisconnected)
                     std::abort();
             }
         });
    Call(answer,
         [](QCManagerProxy& p)
         {
             GCVAServiceSoap::StringListRV r;
             if (p.GetGroupIds(r) != SOAP_OK)
                 return;
             GCVASResult<QStringList> result;
             ConvertStringListRVFromSoap(r, result);
             if (result.mValue.size() != static_cast<qsizetype>(r.mStringList.size()))
                 std::abort();
             for (qsizetype i = 0; i < result.mValue.size(); ++i)
             {
                 std::string again;
                 ConvertQStringToSoap(result.mValue[i], again);
                 // Invalid UTF-8 is replaced, so only valid texts must come back as they were.
                 const std::string kept = Cut(r.mStringList[static_cast<size_t>(i)]);
                 if (QString::fromUtf8(kept.c_str()).toUtf8().toStdString() == kept && again != kept)
                     std::abort();
             }
         });
    return 0;
}
