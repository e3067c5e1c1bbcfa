#pragma once

// Names of the network and e-mail messages that code raises by ID. The
// numbers are fixed: peers and logs carry them.

enum GNMessageID
{
    kGNMsgGeneralNetworkError = 10111000,
    kGNMsgInternalNetworkError = 10111001,
    kGNMsgTimedOut = 10111010,
    kGNMsgCanceled = 10111016,
    kGNMsgInvalidArgument = 10111030,
    kGNMsgKitLoadFailed = 10111146,
    kGNMsgKitOperationMissing = 10111147,
    // LDAP and Active Directory: "%1" the code, "%2" the text.
    kGNMsgLdapSearchError = 10111180,
    kGNMsgLdapServerNameError = 10111182,
    kGNMsgLdapServerPortError = 10111183,
    kGNMsgLdapBindNameError = 10111184,
    kGNMsgLdapPasswordError = 10111185,
    kGNMsgLdapBindError = 10111186,
    kGNMsgCertificateError = 10111198,
    kGNMsgInvalidOAuthData = 10111221,
    kGNMsgNoRecordsFound = 10111222,

    // E-mail: the progress text and the steps a failure names.
    kGNMsgSendingMessage = 99502,
    kGNMsgDetailedDescription = 99509,
    kGNMsgSettingServerStep = 99600,
    kGNMsgSettingPortStep = 99601,
    kGNMsgConnectingStep = 99602,
    kGNMsgSendingStep = 99603,
    kGNMsgInitializingStep = 99604,
    kGNMsgErrorCode = 99605,
    kGNMsgOr = 99606,

    kGNMsgFirstNetworkMessage = 10111000,
    kGNMsgLastNetworkMessage = 10111238,
    kGNMsgFirstEmailMessage = 99500,
    kGNMsgLastEmailMessage = 99606,
};
