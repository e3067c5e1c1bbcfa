#pragma once

// Turns the exception being handled into the error field of a management
// answer: a GException's message in its text form, anything else the
// literal "Unsupported exception while handling server interface". Call only
// inside a catch block. The answer's other fields are left as they are.

#include "GCVAServiceSoapH.h"

#include <string>

extern const char kUnsupportedServerException[];

void MapManagementError(GCVAServiceSoap::ReturnValue& outAnswer);

// The same classification for answers without an error field: the message
// resolved to text (English when the current language lacks it).
std::string DescribeCurrentException();
