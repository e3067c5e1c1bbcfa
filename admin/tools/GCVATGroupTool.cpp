/*
 * Carries out group administration on the server and tells listeners what changed. An operation
 * converts its arguments to SOAP types, runs one proxy call through CallServer and, where a
 * failure is to be reported, hands the outcome to ReportSoapFailure, which returns true when there
 * was none; Added, Removed and Updated follow on success. Only the list of group ids is cached,
 * and adding, duplicating or removing marks it stale; names and details are asked anew each time.
 * The tool also listens to the user tool's WillRemove, so that it can stop the removal of users
 * that groups still name.
 */
#include "admin/tools/GCVATGroupTool.h"

#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/tools/ToolCalls.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"

#include <algorithm>

using GCVAServiceSoap::QCManagerProxy;

namespace
{
bool HoldsUser(const GTable<GCVASUser>& users, const GCVASUser& user)
{
    for (const GCVASUser& each : users)
    {
        if (each == user)
            return true;
    }
    return false;
}

// The separator stands between texts only, so one user gives just that user's text and an empty
// table an empty string.
QString DisplayTexts(const GTable<GCVASUser>& users, const QString& separator)
{
    QStringList texts;
    for (const GCVASUser& user : users)
        texts.append(GStringToQString(user.GetDisplayText()));
    return texts.join(separator);
}
} // namespace

GCVATGroupTool::GCVATGroupTool(QObject* parent) : QObject(parent)
{
    RegisterAdminMetaTypes();
    // The user tool has to exist by now. Without it no connection is made, and this tool has no
    // say when users are removed.
    if (GCVATMainTool* main = GCVATMainTool::Get(); main != nullptr && main->GetUserTool() != nullptr)
        connect(main->GetUserTool(), &GCVATUserTool::WillRemove, this, &GCVATGroupTool::OnUsersWillRemove);
}

// Fills the id cache unless it is marked as loaded. The mark is set before the outcome is known,
// so a failure is remembered as well: later calls see an empty list and do not ask the server
// again until something clears the mark.
void GCVATGroupTool::LoadGroupIds()
{
    if (mGroupIdsLoaded)
        return;
    mGroupIdsLoaded = true;
    mGroupIdsLoadFailed = false;
    // Emptied before the call, so a failure leaves no ids from an earlier load behind.
    mGroupIds.clear();
    GCVASResult<QStringList> result;
    const QString title = tr("Could not retrieve group names");
    const bool succeeded = CallServer([](QCManagerProxy& p, GCVAServiceSoap::StringListRV& answer)
                                      { return p.GetGroupIds(answer); },
                                      result, "Get group IDs");
    if (ReportSoapFailure(title, succeeded, result.mError))
        mGroupIds = result.mValue;
    else
        mGroupIdsLoadFailed = true;
}

// An empty list can mean that there are no groups or that loading failed; mGroupIdsLoadFailed
// tells the two apart.
QStringList GCVATGroupTool::GetGroupIds()
{
    LoadGroupIds();
    return mGroupIds;
}

// Does not go through ReportSoapFailure: a failed call and an error from the server both give a
// null string, and the caller decides what to show.
QString GCVATGroupTool::GetGroupName(const QString& id)
{
    GCVASResult<QString> result;
    const std::string soapId = ToSoap(id);
    const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::StringRV& answer)
                                      { return p.GetGroupName(soapId, answer); },
                                      result, "Get group name");
    if (!succeeded || !result.mError.IsEmpty())
        return QString();
    return result.mValue;
}

// outInfo is written on success only; after a failure it still holds what the caller had in it.
bool GCVATGroupTool::GetGroupInfo(const QString& id, GCVATClientGroupInfo& outInfo)
{
    GCVASResult<GCVATClientGroupInfo> result;
    const QString title = tr("Could not retrieve group info");
    const std::string soapId = ToSoap(id);
    const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::GroupInfoRV& answer)
                                      { return p.GetGroupInfo(soapId, answer); },
                                      result, "Get group info");
    if (!ReportSoapFailure(title, succeeded, result.mError))
        return false;
    outInfo = result.mValue;
    return true;
}

// Makes one server call per id and joins the names in the order of the ids. If the second of three
// lookups fails, the text is the warning followed by the first and third names. It calls the
// server itself because GetGroupName would not show whether an empty name was a failure.
QString GCVATGroupTool::DescribeGroups(const QStringList& ids)
{
    QStringList names;
    bool failed = false;
    for (const QString& id : ids)
    {
        GCVASResult<QString> result;
        const std::string soapId = ToSoap(id);
        const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::StringRV& answer)
                                          { return p.GetGroupName(soapId, answer); },
                                          result, "Get group name");
        if (succeeded && result.mError.IsEmpty())
            names.append(result.mValue);
        else
            failed = true;
    }
    QString text;
    if (failed)
        text += tr("\nWarning: Errors occurred while fetching group names, this list is incomplete.\n");
    return text + names.join(tr(", "));
}

// Builds the readable summary of one group. A failure is not reported through ReportSoapFailure
// but written into the returned text, so the caller gets something to display in either case.
QString GCVATGroupTool::GetGroupDescription(const QString& id)
{
    GCVASResult<GCVATClientGroupInfo> result;
    const std::string soapId = ToSoap(id);
    const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::GroupInfoRV& answer)
                                      { return p.GetGroupInfo(soapId, answer); },
                                      result, "Get group info");
    if (!succeeded || !result.mError.IsEmpty())
    {
        // A call that failed without an error text from the server leaves the reason empty, and
        // the connection message takes its place.
        QString reason = GStringToQString(result.mError.GetText());
        if (reason.isEmpty())
            reason = tr("Connection with the server could not be established.");
        return tr("\nDescription generation interrupted:\n\n") + reason;
    }
    const GCVATClientGroupInfo& info = result.mValue;
    const QString separator = tr(", ");
    QString text;
    // Option 0 means everybody, and the include lists are then not shown even if they hold
    // entries. With another option, "Nobody" appears only when both lists are empty.
    if (info.GetIncludeOption() == 0)
    {
        text += tr("Includes: Everybody") + "\n\n";
    }
    else
    {
        if (!info.GetIncludeUsers().IsEmpty())
            text += tr("Includes users: ") + DisplayTexts(info.GetIncludeUsers(), separator) + "\n\n";
        if (!info.GetIncludeGroups().isEmpty())
            text += tr("Includes groups: ") + DescribeGroups(info.GetIncludeGroups()) + "\n\n";
        if (info.GetIncludeUsers().IsEmpty() && info.GetIncludeGroups().isEmpty())
            text += tr("Includes: Nobody") + "\n\n";
    }
    // Exclusions are listed whatever the include option is, so a text can read "Includes:
    // Everybody" and still name excluded users.
    if (!info.GetExcludeUsers().IsEmpty())
        text += tr("Excludes users: ") + DisplayTexts(info.GetExcludeUsers(), separator) + "\n\n";
    if (!info.GetExcludeGroups().isEmpty())
        text += tr("Excludes groups: ") + DescribeGroups(info.GetExcludeGroups()) + "\n\n";
    if (info.GetExcludeUsers().IsEmpty() && info.GetExcludeGroups().isEmpty())
        text += tr("Excludes: Nobody") + "\n\n";

    text += tr("Distribution of presets from following locations:\n");
    for (const GPathName& path : info.GetDatabasePaths())
        text += "    " + PathToQString(path) + "\n";
    text += "\n";

    if (!info.GetRestrictedPresetTypes().isEmpty())
    {
        QStringList names;
        for (const QString& key : info.GetRestrictedPresetTypes())
            names.append(GCVATClientGroupInfo::TranslatePreset(key));
        // Sorted after translation, so the order follows the names the reader sees and not the
        // internal keys. QString compares by character code, not by the rules of the language.
        std::sort(names.begin(), names.end());
        text += tr("Forced presets for: ") + names.join(separator) + "\n\n";
    }
    else
    {
        text += tr("No presets are forced\n\n");
    }
    return text;
}

void GCVATGroupTool::AddGroup(const GCVATClientGroupInfo& info)
{
    GCVASResult<QString> result;
    const QString title = tr("Could not add group");
    GCVAServiceSoap::GroupInfo soapInfo;
    ConvertClientGroupInfoToSoap(info, soapInfo);
    const bool succeeded = CallServer([&soapInfo](QCManagerProxy& p, GCVAServiceSoap::StringRV& answer)
                                      { return p.AddGroup(soapInfo, answer); },
                                      result, "Add group");
    if (!ReportSoapFailure(title, succeeded, result.mError))
        return;
    // Marked stale before the signal, so a slot that calls GetGroupIds in response gets a list
    // with the new group.
    mGroupIdsLoaded = false;
    emit Added(QStringList{result.mValue});
}

void GCVATGroupTool::DuplicateGroup(const QString& id)
{
    DuplicateGroups(QStringList{id});
}

// Goes on after a failed id and announces the successful copies in one signal: if the second of
// three fails, Added carries two new ids. If none succeeds, no signal is sent.
void GCVATGroupTool::DuplicateGroups(const QStringList& ids)
{
    QStringList added;
    for (const QString& id : ids)
    {
        // Cleared before the outcome is known, so the ids are read again even after a call that
        // failed.
        mGroupIdsLoaded = false;
        GCVASResult<QString> result;
        const QString title = tr("Could not duplicate group");
        const std::string soapId = ToSoap(id);
        const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::StringRV& answer)
                                          { return p.DuplicateGroup(soapId, answer); },
                                          result, "Duplicate group");
        if (ReportSoapFailure(title, succeeded, result.mError))
            added.append(result.mValue);
    }
    if (!added.isEmpty())
        emit Added(added);
}

void GCVATGroupTool::RemoveGroup(const QString& id)
{
    RemoveGroups(QStringList{id});
}

// Removes the groups one by one and goes on after a failure. Updated is sent during the loop for
// groups the server names in its answer, while Removed comes once at the end with the ids that are
// gone.
void GCVATGroupTool::RemoveGroups(const QStringList& ids)
{
    QStringList removed;
    for (const QString& id : ids)
    {
        // Cleared in each round, because a slot on Updated may have loaded the ids again after the
        // previous removal.
        mGroupIdsLoaded = false;
        GCVASResult<QStringList> result;
        const QString title = tr("Could not remove group");
        const std::string soapId = ToSoap(id);
        const bool succeeded = CallServer([&soapId](QCManagerProxy& p, GCVAServiceSoap::StringListRV& answer)
                                          { return p.RemoveGroup(soapId, answer); },
                                          result, "Remove group");
        if (!ReportSoapFailure(title, succeeded, result.mError))
            continue;
        removed.append(id);
        for (const QString& changed : result.mValue)
            emit Updated(changed);
    }
    if (!removed.isEmpty())
        emit Removed(removed);
}

void GCVATGroupTool::UpdateGroupInfo(const GCVATClientGroupInfo& info)
{
    // This answer carries no value besides the error, so a plain GLngString takes the place of a
    // result.
    GLngString error;
    const QString title = tr("Could not update group info");
    GCVAServiceSoap::GroupInfo soapInfo;
    ConvertClientGroupInfoToSoap(info, soapInfo);
    const bool succeeded = CallServer([&soapInfo](QCManagerProxy& p, GCVAServiceSoap::ReturnValue& answer)
                                      { return p.UpdateGroupInfo(soapInfo, answer); },
                                      error, "Update group info");
    // The id cache stays as it is, since an update changes the content of a group and not the set
    // of ids.
    if (ReportSoapFailure(title, succeeded, error))
        emit Updated(info.GetGroupId());
}

// Only sends the signals, one per id; it neither asks the server nor touches the id cache.
void GCVATGroupTool::EmitUpdated(const QStringList& ids)
{
    for (const QString& id : ids)
        emit Updated(id);
}

// Collects the names of groups that include or exclude at least one of the users. False means that
// the ids or some group could not be read; outGroupNames may then hold a part of the names and
// must not be taken as complete.
bool GCVATGroupTool::FindGroupsOfUsers(const GTable<GCVASUser>& users, QStringList& outGroupNames)
{
    outGroupNames.clear();
    // Asked again after a failure: otherwise every later removal would be
    // cancelled without a word.
    if (mGroupIdsLoadFailed)
        mGroupIdsLoaded = false;
    LoadGroupIds();
    // A copy of its own, so the loop keeps a stable list even if the cache is reloaded while the
    // groups are read.
    const QStringList ids = mGroupIds;
    if (mGroupIdsLoadFailed)
        return false;
    bool allRead = true;
    GCVATClientGroupInfo group;
    for (const QString& id : ids)
    {
        if (!GetGroupInfo(id, group))
        {
            allRead = false;
            // group still holds the previous group's data after a failed read, so it must not be
            // searched. The remaining groups are still tried.
            continue;
        }
        for (const GCVASUser& user : users)
        {
            if (HoldsUser(group.GetIncludeUsers(), user) || HoldsUser(group.GetExcludeUsers(), user))
            {
                outGroupNames.append(group.GetGroupName());
                // One match is enough: a group that holds several of the users is named once.
                break;
            }
        }
    }
    return allRead;
}

// Decides whether a pending removal of users may go ahead. The answer goes back through cancel, so
// the slot has to run before the emit returns, as it does with a direct connection. It can set
// cancel but does not clear it.
void GCVATGroupTool::OnUsersWillRemove(GTable<GCVASUser> users, bool& cancel)
{
    // Another listener has already stopped the removal, so the user is not asked about it.
    if (cancel)
        return;
    QStringList names;
    if (!FindGroupsOfUsers(users, names))
    {
        // Without a complete list it is unknown which groups would lose a user, so the removal is
        // stopped instead of asking with a partial list.
        cancel = true;
        return;
    }
    if (names.isEmpty())
        return;
    std::sort(names.begin(), names.end());
    // The user count picks the singular or plural form of the text; the sorted group names then
    // replace %1.
    const QString text = tr("Removing users will also remove them from the groups they belong to. This user "
                            "belongs / These users belong to %1",
                            nullptr, users.GetCount())
                             .arg(names.join(tr(", ")));
    // Ask returns true for No, so that answer cancels the removal.
    if (GUserMessage::GetInstance()->Ask(QStringToGString(tr("User is still used by groups")),
                                         QStringToGString(text)))
        cancel = true;
}
