#pragma once

// The texts of the server-detection datagrams: a tag, then key=value pairs,
// each piece ended by ";" (for example "QCVS;Port=41500;").

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/text/GString.h"

inline constexpr char kDetectionReplyTag[] = "QCVS";
inline constexpr char kDetectionRequestTag[] = "QCVM";
inline constexpr char kDetectionFieldSeparator = ';';
inline constexpr char kDetectionKeyValueSeparator = '=';
inline constexpr char kDetectionMajorVersionKey[] = "MajorVersion";
inline constexpr char kDetectionMinorVersionKey[] = "MinorVersion";
inline constexpr char kDetectionPortKey[] = "Port";

// Splits the text at ";" (empty pieces dropped) and, when the first piece is
// exactly the tag, stores every further piece as a pair: the bytes before
// the first "=" as key and the UTF-8 text after it as value; a piece without
// "=", or starting with it, is a key with an empty value. The last
// occurrence of a key wins. False, with the pairs untouched, when the tag
// does not match. Never throws on malformed input.
bool ParseDetectionText(const GBuffer& text, const GBuffer& tag, GHashTable<GBuffer, GString>& pairs);

// "<key>=<value>;" appended to a detection text.
void AppendDetectionField(GBuffer& text, const char* key, int value);
