/*
 * Holds the English texts of the management layer's messages and hands them to the string manager
 * in a single call. Code that reports a failure refers to a message by its ID, so
 * RegisterManagementMessages has to run before these built-in texts can be looked up. The table is
 * constant and lives as long as the program.
 */
#include "protocol/management/conversions/ManagementMessages.h"

#include "foundation/core/GBuffer.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/errors/GStringTableEntry.h"

namespace
{

// Each entry carries its own ID, and the position in the table means nothing: 5206007 is skipped,
// so kMsgNoGroupExportsFile (5206008) sits at index 7, not 8. A %1 marks where the first argument
// goes, so a changed text must keep it for the callers that pass one.
const GStringTableEntry kManagementMessages[] = {
    {kMsgServerSettingFailed, "Server setting failed."},
    {kMsgUserAlreadyExists, "Could not add user %1. User already exists."},
    {kMsgGroupAlreadyExists, "Could not add group %1. Group already exists."},
    {kMsgRemoveUserNotFound, "Could not remove user %1. User name not found."},
    {kMsgRemoveGroupNotFound, "Could not remove group %1. Group name not found."},
    {kMsgGroupNotFound, "Could not find group %1."},
    {kMsgCouldNotClearAll,
     "Could not clear all users and groups. Please remove them from configuration file manually."},
    {kMsgNoGroupExportsFile, "Could not sync %1.\nNo group exports this file."},
    {kMsgEmptyUserName, "Empty user name."},
    {kMsgEmptyGroupName, "Empty group name."},
    {kMsgIncludeListEmpty,
     "Include option has been selected but no user or group name(s) found in the include list."},
    {kMsgUserInBothLists, "%1 user found in both include and exclude list."},
    {kMsgGroupInBothLists, "%1 group found in both include and exclude list."},
    {kMsgUnsupportedIncludeOptionInFile, "Unsupported include option in server configuration file."},
    {kMsgUnsupportedIncludeOption, "Unsupported include option enum."},
    {kMsgConfigurationTagNotFound, "Corrupted server configuration file. %1 tag is not found."},
    {kMsgConfigurationGroupCorrupted, "Corrupted server configuration file. %1 group has corrupted data."},
    {kMsgPathDoesNotExist, "Path does not exist."},
    {kMsgNoReadAccess, "No read access."},
    {kMsgNoReadAccessFor, "No read access for %1."},
    {kMsgInvalidGroup, "Invalid group"},
    {kMsgGroupNameOfMissingGroup, "Could not retrieve the group name because it does not exist."},
    {kMsgRemoveMissingGroup, "Could not remove the group because it does not exist."},
    {kMsgPropertiesOfMissingGroup, "Could not retrieve the group properties because it does not exist."},
    {kMsgUpdateMissingGroup, "Could not update the group properties because it does not exist."},
    {kMsgConnectionFailed, "The connection with Quarlex Corvane Service could not be established."},
};

} // namespace

void RegisterManagementMessages()
{
    // The count comes from the array's size, so a new entry is registered without a change here.
    // The encoding name applies to the whole table, which means new texts must be written in
    // characters of that encoding.
    GStringManager::AddBuiltInStrings(
        GBuffer("enUS"), "WinAnsiEncoding", kManagementMessages,
        static_cast<int>(sizeof(kManagementMessages) / sizeof(kManagementMessages[0])), false);
}
