/*
 * Turns a GroupSetup into the service's GroupInfo and sends it through a SOAP proxy to the running
 * server's management port. Each public function builds its own Management, which pairs a proxy
 * with its endpoint and resolves user names to stored users before a group is sent. Failures come
 * at two levels: the call itself can fail, which Fail turns into text, or it can succeed and carry
 * the program's own error in mError.
 */
#include "tests/programs/GroupSetup.h"

#include "protocol/management/proxy/QCManagerProxy.h"

using namespace GCVAServiceSoap;

namespace e2e
{

namespace
{

// The runtime's fault text, or its error code, for a call that failed.
std::string DescribeFailure(QCManagerProxy& proxy, int result)
{
    // The fault text can be null, and building a std::string from null is undefined, so the
    // numeric code stands in for it.
    const char* fault = proxy.soap_fault_string();
    return fault != nullptr ? fault : "SOAP error " + std::to_string(result);
}

class Management
{
public:
    explicit Management(const RunningServer& server) : mEndpoint(server.GetManagementEndpoint())
    {
        // The proxy keeps a bare pointer into mEndpoint, so the string must stay unchanged and
        // outlive the proxy's calls. Copying a Management would leave the copy pointing at the
        // first object's string.
        mProxy.soap_endpoint = mEndpoint.c_str();
    }

    QCManagerProxy& operator*() { return mProxy; }

    // The users as the program stores them; the ones it does not know yet
    // are added.
    bool ResolveUsers(const std::vector<std::string>& names, std::vector<User>& outUsers,
                      std::string& outError)
    {
        UserListRV known;
        // The known users are fetched once, and each name is then looked up in that list by
        // display name or logon name; the first match wins.
        if (const int result = mProxy.GetUserNames(known); result != SOAP_OK)
            return Fail(result, outError);
        for (const std::string& name : names)
        {
            bool found = false;
            for (const User& user : known.mUsers)
            {
                if (user.mDisplayName == name || user.mLogonName == name)
                {
                    outUsers.push_back(user);
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
            UserRV added;
            if (const int result = mProxy.AddUser(name, added); result != SOAP_OK)
                return Fail(result, outError);
            // SOAP_OK says only that the call went through; the program's refusal to add the user
            // is reported here. Users resolved before a failure stay in outUsers.
            if (!added.mError.empty())
            {
                outError = added.mError;
                return false;
            }
            outUsers.push_back(added.mUser);
        }
        return true;
    }

    bool Fill(const GroupSetup& setup, GroupInfo& outGroup, std::string& outError)
    {
        outGroup.mGroupName = setup.mName;
        // An empty user list gives option 0, which includes everybody; a list such as {"ann"}
        // gives 1, with ann's stored record in mIncludeUsers.
        outGroup.mIncludeOption = setup.mUsers.empty() ? 0 : 1;
        // ResolveUsers appends, so the list must start empty.
        outGroup.mIncludeUsers.clear();
        outGroup.mDatabasePaths = setup.mFolders;
        outGroup.mRestrictedPresetTypes = setup.mRestrictedTypes;
        return ResolveUsers(setup.mUsers, outGroup.mIncludeUsers, outError);
    }

    // The constant false lets callers report and leave in one statement.
    bool Fail(int result, std::string& outError)
    {
        outError = DescribeFailure(mProxy, result);
        return false;
    }

private:
    std::string mEndpoint;
    QCManagerProxy mProxy;
};

} // namespace

std::string AddGroup(const RunningServer& server, const GroupSetup& group, std::string& outError)
{
    Management management(server);
    GroupInfo info;
    if (!management.Fill(group, info, outError))
        return "";
    StringRV added;
    if (const int result = (*management).AddGroup(info, added); result != SOAP_OK)
    {
        management.Fail(result, outError);
        return "";
    }
    // Assigned on success too, which clears an error text left from an earlier call.
    outError = added.mError;
    return added.mError.empty() ? added.mString : "";
}

std::string UpdateGroup(const RunningServer& server, const std::string& id, const GroupSetup& group)
{
    Management management(server);
    std::string error;
    GroupInfo info;
    if (!management.Fill(group, info, error))
        return error;
    // Fill leaves the id alone, so it is set here to say which group the settings replace.
    info.mGroupId = id;
    ReturnValue updated;
    if (const int result = (*management).UpdateGroupInfo(info, updated); result != SOAP_OK)
    {
        management.Fail(result, error);
        return error;
    }
    return updated.mError;
}

std::string FindGroup(const RunningServer& server, const std::string& name)
{
    Management management(server);
    StringListRV ids;
    // A failed call gives the same "" as a missing group, as there is no error output.
    if ((*management).GetGroupIds(ids) != SOAP_OK)
        return "";
    for (const std::string& id : ids.mStringList)
    {
        StringRV found;
        // The id list carries no names, so each candidate costs one more call. An id whose name
        // cannot be read is passed over, and the first match ends the search.
        if ((*management).GetGroupName(id, found) == SOAP_OK && found.mString == name)
            return id;
    }
    return "";
}

} // namespace e2e
