#pragma once

// Turns the exception being handled into the error fields of a
// synchronisation answer. Call only inside a catch block; none of these
// throws. The answer's other fields keep what they hold.

#include "foundation/errors/GLngString.h"
#include "foundation/text/GString.h"

#include "GCVCServiceSoapH.h"

#include <string>

extern const char kUnsupportedSyncException[];

// A GException's message; a standard exception's text as a literal; the
// unsupported-exception text for anything else.
GLngString ClassifySyncException();

// mException: the message in the server's language (English when that
// lacks it); mExceptionID: its text form, empty for a literal text.
void MapSynchronizationError(GCVCServiceSoap::ReturnValue& outAnswer);

// mBool false, mLngError the text form, mTranslatedError the message in the
// client's language (empty when that language lacks it).
void MapSynchronizationError(GCVCServiceSoap::BoolReturnValue& outAnswer, const GString& clientLanguage);

// The message resolved to text, for a fault.
std::string DescribeSyncException();
