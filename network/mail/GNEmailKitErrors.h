#pragma once

// The texts of the e-mail sender's failures.

#include "foundation/text/GString.h"

// The description of a kit code, from the network message table; 280-284
// give two descriptions joined by " or "; unknown codes give the internal
// network error with the code.
GString GNDescribeEmailKitError(int kitCode);
// step message + description + " (error code: N)", and, when the server's
// reply explains it, a line feed and the detailed description.
GString GNEmailErrorText(int stepMessage, int kitCode, const GString& lastReply);
