#pragma once

// Regular expressions (Boost.Regex, Perl syntax) on GBuffer and GString texts.
// Patterns and formats are 8-bit zero-terminated texts. GBuffer texts are
// matched as bytes up to their first zero byte (the GBuffer form of
// SearchGroups uses every byte). GString texts are matched as their UTF-8
// bytes, so "." and character classes see bytes; captured groups come back
// as UTF-8 texts. Group tables hold the whole match first, then every marked
// sub-expression (empty when it took no part).
//
// A malformed pattern, or a match beyond the library's complexity or memory
// limits, throws GSimpleException 40300 ("Invalid regular expression").
// Patterns are compiled on every call; nothing is shared between threads.

#include "foundation/core/GBuffer.h"

class GString;
template <typename T> class GTable;

class GRegExp
{
public:
    // The whole text matches.
    static bool Match(const GBuffer& text, const GBuffer& pattern);
    // The whole text matches, or is the beginning of a text that could.
    static bool MatchPartial(const GBuffer& text, const GBuffer& pattern);
    // Some part of the text matches.
    static bool Search(const GBuffer& text, const GBuffer& pattern);
    // Every non-empty match replaced by the Perl-style format ("$&", "$1".."$9",
    // "$`", "$'"); unmatched text copied.
    static GBuffer Replace(const GBuffer& text, const GBuffer& pattern, const GBuffer& format);

    static bool MatchGroups(const GString& text, const char* pattern, GTable<GString>& groups);
    static bool MatchGroups(const GString& text, const GBuffer& pattern, GTable<GString>& groups);
    static bool MatchGroups(const GString& text, const char* pattern, bool caseSensitive,
                            GTable<GString>& groups);
    static bool MatchGroups(const GString& text, const GBuffer& pattern, bool caseSensitive,
                            GTable<GString>& groups);

    static bool SearchGroups(const GString& text, const char* pattern, GTable<GString>& groups);
    static bool SearchGroups(const GString& text, const GBuffer& pattern, GTable<GString>& groups);
    static bool SearchGroups(const GString& text, const char* pattern, bool caseSensitive,
                             GTable<GString>& groups);
    static bool SearchGroups(const GString& text, const GBuffer& pattern, bool caseSensitive,
                             GTable<GString>& groups);
    static bool SearchGroups(const GBuffer& text, const char* pattern, bool caseSensitive,
                             GTable<GBuffer>& groups);

    // Whether the pattern compiles; never throws.
    static bool IsValid(const GBuffer& pattern);
};
