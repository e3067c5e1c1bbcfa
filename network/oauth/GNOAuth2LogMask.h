#pragma once

// Masking of the OAuth log: values of JSON members and form or query
// parameters whose name holds "code", "secret" or "_token", and the rest of
// Authorization, Cookie and Set-Cookie header lines, become "<REDACTED>".

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

// The message bytes masked, read as UTF-8. A message the expressions cannot
// handle is replaced whole, never passed on unmasked.
GString GNMaskOAuth2LogMessage(const GBuffer& message);
