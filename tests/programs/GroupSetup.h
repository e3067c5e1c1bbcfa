#pragma once

// Groups of the running program set up the way an administrator does it:
// through the management service, as the calling user (root in the tests).
// The header names no generated type, so files that use the synchronisation
// declarations can include it.

#include "tests/programs/RunningServer.h"

#include <string>
#include <vector>

namespace e2e
{

struct GroupSetup
{
    std::string mName;
    // The preset folders the group distributes.
    std::vector<std::string> mFolders;
    // Empty: the group includes everybody. Else only these users, each added
    // to the program's users first when it does not know them yet.
    std::vector<std::string> mUsers;
    // Preset-type keys (folder names such as "ActionLists") restricted to
    // the distributed presets.
    std::vector<std::string> mRestrictedTypes;
};

// Adds the group; its id, or "" with the call's or the program's error in
// outError.
std::string AddGroup(const RunningServer& server, const GroupSetup& group, std::string& outError);
// Replaces the group's settings with these; "" or the error.
std::string UpdateGroup(const RunningServer& server, const std::string& id, const GroupSetup& group);
// The id of the group with that name, or "".
std::string FindGroup(const RunningServer& server, const std::string& name);

} // namespace e2e
