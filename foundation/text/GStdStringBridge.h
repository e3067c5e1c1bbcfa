#pragma once

// Moving text between the foundation's string types and std::string, which
// carries bytes only: the functions that involve text take the encoding of
// those bytes as an argument. Conversions that do not complete are not
// reported; they yield whatever bytes the encoding produced.

#include <string>

#include "foundation/core/GBuffer.h"

class GEncoding;
class GPathName;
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
// The path's native bytes: its text in native syntax as UTF-8, with the bytes
// of a name that is not valid UTF-8 kept as they are, so that the round trip
// through ToGPathName gives the same path.
std::string ToStdString(const GPathName& path);
// A path set from native text in UTF-8 (normalised as SetNativePath does).
GPathName ToGPathName(const std::string& bytes);
// UTF-8 for texts that people read (messages, log lines): what cannot be
// converted is written as "\xNN" for a stray byte of a file name and as
// U+FFFD for any other broken character, and the rest of the text stays.
std::string ToReadableUTF8(const GString& text);
