#pragma once

// Message IDs raised by the OAuth 2 client, and the kit error families it
// maps the kit's codes through.

#include "network/errors/GNKitErrorToMessageID.h"
#include "network/errors/GNMessageIDs.h"

constexpr int kGNOAuth2ErrorFamilies = kGNKitFamilyOAuth | kGNKitFamilyHTTP | kGNKitFamilyComponentState |
                                       kGNKitFamilySecureConnection | kGNKitFamilySocket;
