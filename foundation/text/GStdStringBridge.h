#pragma once

// Moving text between the foundation's string types and std::string, which
// carries bytes only: the functions that involve text take the encoding of
// those bytes as an argument. Conversions that do not complete are not
// reported; they yield whatever bytes the encoding produced.

#include <string>

#include "foundation/core/GBuffer.h"

class GEncoding;
class GString;

GBuffer ToGBuffer(const std::string& bytes);
std::string ToStdString(const GBuffer& bytes);
// The bytes in the given encoding, unchanged and untested.
GString ToGString(const std::string& bytes, GEncoding* encoding);
void AssignFromStdString(const std::string& bytes, GEncoding* encoding, GString& out);
// The text converted into the given encoding (status not reported).
std::string ToStdString(const GString& text, GEncoding* encoding);
// The localised text of the ID (GStringManager::GetString) in UTF-8.
std::string GetStdString(int stringID);
