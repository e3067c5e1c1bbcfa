#pragma once

// The management layer's messages: IDs 5206000-5206026 (5206007 unused),
// registered in English under "enUS".

enum ManagementMessageID
{
    kMsgServerSettingFailed = 5206000,
    kMsgUserAlreadyExists = 5206001,
    kMsgGroupAlreadyExists = 5206002,
    kMsgRemoveUserNotFound = 5206003,
    kMsgRemoveGroupNotFound = 5206004,
    kMsgGroupNotFound = 5206005,
    kMsgCouldNotClearAll = 5206006,
    kMsgNoGroupExportsFile = 5206008,
    kMsgEmptyUserName = 5206009,
    kMsgEmptyGroupName = 5206010,
    kMsgIncludeListEmpty = 5206011,
    kMsgUserInBothLists = 5206012,
    kMsgGroupInBothLists = 5206013,
    kMsgUnsupportedIncludeOptionInFile = 5206014,
    kMsgUnsupportedIncludeOption = 5206015,
    kMsgConfigurationTagNotFound = 5206016,
    kMsgConfigurationGroupCorrupted = 5206017,
    kMsgPathDoesNotExist = 5206018,
    kMsgNoReadAccess = 5206019,
    kMsgNoReadAccessFor = 5206020,
    kMsgInvalidGroup = 5206021,
    kMsgGroupNameOfMissingGroup = 5206022,
    kMsgRemoveMissingGroup = 5206023,
    kMsgPropertiesOfMissingGroup = 5206024,
    kMsgUpdateMissingGroup = 5206025,
    kMsgConnectionFailed = 5206026,
};

// Adds the English table to the string manager; IDs it already has keep
// their text, so a second call changes nothing.
void RegisterManagementMessages();
