#pragma once

// Stateless functions on GString that the rest of the system shares. Unless
// said otherwise they work on the UTF-16 form of their texts, count in UTF-16
// units and leave a text they change or return in UTF-16.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class GEncoding;

// A text to find and the text to put in its place (ReplaceStrings).
struct GReplacementPair
{
    GString mFind;
    GString mReplace;
};

void SplitString(const GString& text, const GString& separator, GTable<GString>& parts, bool keepEmpty);
GString JoinStrings(const GTable<GString>& parts, const GString& separator);
void ReplaceStrings(GString& text, const GTable<GReplacementPair>& pairs);

// White space: codes 8, 9, 10, 11, 13 and 32 (form feed is not).
bool IsWhiteSpace(char c);
bool IsWhiteSpace(unsigned short unit);
void TrimLeadingWhiteSpace(GString& text);
void TrimTrailingWhiteSpace(GString& text);

void EscapeString(GString& text);
void UnescapeString(GString& text);
// EscapeString, then a double quote before and after.
void QuoteString(GString& text);
void ReplaceLineEnds(GString& text);

bool EqualsIgnoreCase(const GString& a, const GString& b);
bool IsEmailAddress(const GString& text);
// -1, 0 or 1 in the order of the user's locale (ICU collation).
int CompareLocalized(const GString& a, const GString& b, bool caseSensitive);
bool MatchText(const GString& pattern, const GString& text, bool ignoreCase, bool partial, bool invert,
               bool regularExpression);
// Less-than with digit runs at the same place compared by value: file9 < file10.
bool NaturalLess(const GString& a, const GString& b);
// The next copy name: "Report" -> "Report (2)" -> "Report (3)". maxLength 0
// means no limit; a limit shorter than the suffix throws 40290.
void MakeUniqueName(GString& name, int maxLength);

bool DecodeText(const GBuffer& bytes, GString& text, const GTable<GEncoding*>& candidates);
bool EncodeText(const GString& text, GBuffer& bytes, const GTable<GEncoding*>& candidates);
GBuffer ToBytes(const GString& text, GEncoding* encoding);
