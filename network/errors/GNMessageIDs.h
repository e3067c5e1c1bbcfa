#pragma once

// Names of the network and e-mail messages that code raises by ID. The
// numbers are fixed: peers and logs carry them.

enum GNMessageID
{
    kGNMsgGeneralNetworkError = 10111000,
    kGNMsgInternalNetworkError = 10111001,
    kGNMsgKitLoadFailed = 10111146,
    kGNMsgKitOperationMissing = 10111147,
    kGNMsgLdapSearchError = 10111180,

    kGNMsgFirstNetworkMessage = 10111000,
    kGNMsgLastNetworkMessage = 10111238,
    kGNMsgFirstEmailMessage = 99500,
    kGNMsgLastEmailMessage = 99606,
};
