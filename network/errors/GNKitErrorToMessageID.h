#pragma once

// Turns an error code of the component kit into a network message ID. The
// mask selects the code families that apply to the calling component; they
// are tried in the order of the bits below, highest first.

enum GNKitErrorFamily
{
    kGNKitFamilySocket = 1,
    kGNKitFamilySecureConnection = 2,
    kGNKitFamilyComponentState = 4,
    kGNKitFamilyHTTP = 8,
    kGNKitFamilyOAuth = 16,
    kGNKitFamilyUDP = 32,
    kGNKitFamilyDNS = 64,
};

// 10111000, the general network error, when no selected family knows the code.
int GNKitErrorToMessageID(int kitErrorCode, int familyMask);
