/*
 * Keeps a cached list of the server's users and adds or removes users one synchronous call at a
 * time. The list is fetched when first asked for and again after any attempt to change it.
 * Failures are reported per user without stopping the rest, and one signal at the end carries
 * those that succeeded. A removal first lets the slots of WillRemove refuse it.
 */
#include "admin/tools/GCVATUserTool.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/ToolCalls.h"

#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"

using GCVAServiceSoap::QCManagerProxy;

GCVATUserTool::GCVATUserTool(QObject* parent) : QObject(parent)
{
    RegisterAdminMetaTypes();
}

void GCVATUserTool::LoadUserNames()
{
    if (mLoaded)
        return;
    // Set before the call, so a failed load is not repeated by each query. mUsers then keeps its
    // earlier content until an addition or removal allows another load.
    mLoaded = true;
    GCVASResult<GTable<GCVASUser>> result;
    const QString title = tr("Could not retrieve user names");
    const bool succeeded = CallServer([](QCManagerProxy& p, GCVAServiceSoap::UserListRV& answer)
                                      { return p.GetUserNames(answer); },
                                      result, "Getting user names");
    if (ReportSoapFailure(title, succeeded, result.mError))
        mUsers = result.mValue;
}

GTable<GCVASUser> GCVATUserTool::GetUsers()
{
    LoadUserNames();
    return mUsers;
}

bool GCVATUserTool::HasUser(const QString& name)
{
    LoadUserNames();
    const GString text = QStringToGString(name);
    for (const GCVASUser& user : mUsers)
    {
        if (user.Matches(text))
            return true;
    }
    return false;
}

void GCVATUserTool::AddUser(const QString& name)
{
    AddUsers(QStringList{name});
}

void GCVATUserTool::AddUsers(const QStringList& names)
{
    GTable<GCVASUser> added;
    for (const QString& name : names)
    {
        // Cleared even if the call then fails, so the next query asks the server again.
        mLoaded = false;
        GCVASResult<GCVASUser> result;
        const QString title = tr("Could not add user");
        const std::string utf8 = ToSoap(name);
        const bool succeeded = CallServer([&utf8](QCManagerProxy& p, GCVAServiceSoap::UserRV& answer)
                                          { return p.AddUser(utf8, answer); },
                                          result, "Add user");
        if (ReportSoapFailure(title, succeeded, result.mError))
            added.Append(result.mValue);
    }
    // If the second of three names fails, Added carries the other two; if all fail, nothing is
    // emitted.
    if (!added.IsEmpty())
        emit Added(added);
}

void GCVATUserTool::RemoveUser(const GCVASUser& user)
{
    GTable<GCVASUser> users;
    users.Append(user);
    RemoveUsers(users);
}

void GCVATUserTool::RemoveUsers(const GTable<GCVASUser>& users)
{
    bool cancel = false;
    try
    {
        // The slots answer through the cancel reference, so they must be connected directly; a
        // queued slot could not answer before the test below.
        emit WillRemove(users, cancel);
    }
    catch (...)
    {
        GUserMessage::GetInstance()->Error(
            QStringToGString(tr("Could not remove user")),
            QStringToGString(tr("Unknown exception while checking if users can be removed.")));
        // A check that throws counts as a refusal, so no user is removed without a completed
        // check.
        cancel = true;
    }
    if (cancel)
        return;

    GTable<GCVASUser> removed;
    for (const GCVASUser& user : users)
    {
        // Cleared in each pass, because a slot reacting to the group updates below may reload the
        // list between two removals.
        mLoaded = false;
        GCVASResult<QStringList> result;
        const QString title = tr("Could not remove user");
        GCVAServiceSoap::User soapUser;
        ConvertUserToSoap(user, soapUser);
        const bool succeeded =
            CallServer([&soapUser](QCManagerProxy& p, GCVAServiceSoap::StringListRV& answer)
                       { return p.RemoveUser(soapUser, answer); },
                       result, "Remove user");
        if (ReportSoapFailure(title, succeeded, result.mError))
        {
            removed.Append(user);
            // The ids returned by the server go out as group updates straight after each removal,
            // before Removed is emitted for the users.
            GCVATMainTool::Get()->GetGroupTool()->EmitUpdated(result.mValue);
        }
    }
    if (!removed.IsEmpty())
        emit Removed(removed);
}
