/*
 * Wraps Boost.Regex for the program's byte strings and encoded texts. Each call copies the subject
 * into a std::string, compiles the pattern afresh and runs one match, search or replace. GString
 * subjects are converted to UTF-8 first and their groups come back as UTF-8 texts, while GBuffer
 * subjects are matched as raw bytes. Library errors leave as a GSimpleException, except in
 * IsValid, which turns them into false.
 */
#include "foundation/text/GRegExp.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <boost/regex.hpp>

#include "foundation/core/GTable.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"

namespace
{
GEncoding* UTF8()
{
    return GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
}

// The text up to its first zero byte.
std::string CText(const GBuffer& text)
{
    const char* s = text.GetCString();
    return std::string(s, std::strlen(s));
}

std::string AllBytes(const GBuffer& text)
{
    // Keeps embedded zero bytes, unlike CText. Null data is replaced by an empty literal because
    // std::string may not be built from a null pointer.
    return std::string(text.GetData() == nullptr ? "" : text.GetData(),
                       static_cast<size_t>(text.GetLength()));
}

std::string UTF8Bytes(const GString& text)
{
    GBuffer bytes;
    text.GetBytes(bytes, UTF8());
    return AllBytes(bytes);
}

boost::regex Compile(const char* pattern, bool caseSensitive)
{
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive)
        flags |= boost::regex::icase;
    // A null pattern is treated as an empty one. The pattern is read as a C string, so it ends at
    // its first zero byte.
    return boost::regex(pattern == nullptr ? "" : pattern, flags);
}

[[noreturn]] void ThrowInvalid()
{
    throw GSimpleException(GMessageID::kInvalidRegularExpression);
}

// Runs a Boost operation; any error the library raises becomes 40300.
template <typename Op> auto Run(Op op) -> decltype(op())
{
    // The pattern must be compiled inside op, because Boost reports bad syntax from the
    // constructor. Its error for a match that grows too complex is also a runtime_error and ends
    // up here too. Other exceptions, such as a failed allocation, pass through.
    try
    {
        return op();
    }
    catch (const std::runtime_error&)
    {
        ThrowInvalid();
    }
}

// Appends the whole match and every sub-expression; one that took no part
// gives an empty entry.
template <typename Entry>
void FillGroups(const std::string& subject, const boost::smatch& m, GTable<Entry>& groups,
                GEncoding* encoding)
{
    // Entry 0 is the whole match and entry i is sub-expression i, so positions stay fixed even
    // when a group is unused: (a)|(b) on "b" gives "b", "", "b".
    for (size_t i = 0; i < m.size(); ++i)
    {
        const char* start = subject.data();
        int length = 0;
        if (m[i].matched)
        {
            // The match holds iterators into subject, so this must be the very string that was
            // matched, unchanged since.
            start += m[i].first - subject.begin();
            length = static_cast<int>(m[i].second - m[i].first);
        }
        if constexpr (std::is_same_v<Entry, GString>)
            groups.Append(GString(start, length, encoding));
        else
            groups.Append(GBuffer(start, length));
    }
}

// Shared body of the GString overloads. Matching works on UTF-8 bytes, not characters, so a dot
// takes one byte and a two-byte letter needs two of them.
bool StringGroups(const GString& text, const char* pattern, bool caseSensitive, GTable<GString>& groups,
                  bool search)
{
    // Cleared before anything can fail, so no match and an invalid pattern both leave the table
    // empty.
    groups.RemoveAll();
    std::string subject = UTF8Bytes(text);
    boost::smatch m;
    bool found = Run(
        [&]
        {
            boost::regex re = Compile(pattern, caseSensitive);
            return search ? boost::regex_search(subject, m, re) : boost::regex_match(subject, m, re);
        });
    if (found)
        FillGroups(subject, m, groups, UTF8());
    return found;
}
} // namespace

// The pattern must cover the whole text: "b" does not match "abc" here, though Search finds it.
bool GRegExp::Match(const GBuffer& text, const GBuffer& pattern)
{
    std::string subject = CText(text);
    return Run([&] { return boost::regex_match(subject, Compile(pattern.GetCString(), true)); });
}

bool GRegExp::MatchPartial(const GBuffer& text, const GBuffer& pattern)
{
    std::string subject = CText(text);
    return Run(
        [&]
        {
            boost::smatch m;
            // Also true when the text ends before the pattern is satisfied but could still be
            // continued: "12" passes [0-9]{4}, "12x" does not. The result does not tell a full
            // match from a partial one.
            return boost::regex_match(subject, m, Compile(pattern.GetCString(), true), boost::match_partial);
        });
}

bool GRegExp::Search(const GBuffer& text, const GBuffer& pattern)
{
    std::string subject = CText(text);
    return Run([&] { return boost::regex_search(subject, Compile(pattern.GetCString(), true)); });
}

// Replaces every match, and the format may refer to groups, as in $1. Text and format are both cut
// at their first zero byte.
GBuffer GRegExp::Replace(const GBuffer& text, const GBuffer& pattern, const GBuffer& format)
{
    std::string subject = CText(text);
    std::string fmt = CText(format);
    std::string result = Run(
        [&]
        {
            // Empty matches are skipped, so x* leaves "abc" unchanged instead of inserting the
            // format between its letters.
            return boost::regex_replace(subject, Compile(pattern.GetCString(), true), fmt,
                                        boost::match_not_null | boost::format_default);
        });
    return GBuffer(result.data(), static_cast<int>(result.size()));
}

bool GRegExp::MatchGroups(const GString& text, const char* pattern, GTable<GString>& groups)
{
    return StringGroups(text, pattern, true, groups, false);
}

bool GRegExp::MatchGroups(const GString& text, const GBuffer& pattern, GTable<GString>& groups)
{
    return StringGroups(text, pattern.GetCString(), true, groups, false);
}

bool GRegExp::MatchGroups(const GString& text, const char* pattern, bool caseSensitive,
                          GTable<GString>& groups)
{
    return StringGroups(text, pattern, caseSensitive, groups, false);
}

bool GRegExp::MatchGroups(const GString& text, const GBuffer& pattern, bool caseSensitive,
                          GTable<GString>& groups)
{
    return StringGroups(text, pattern.GetCString(), caseSensitive, groups, false);
}

// Reports only the first occurrence; later ones are not collected.
bool GRegExp::SearchGroups(const GString& text, const char* pattern, GTable<GString>& groups)
{
    return StringGroups(text, pattern, true, groups, true);
}

bool GRegExp::SearchGroups(const GString& text, const GBuffer& pattern, GTable<GString>& groups)
{
    return StringGroups(text, pattern.GetCString(), true, groups, true);
}

bool GRegExp::SearchGroups(const GString& text, const char* pattern, bool caseSensitive,
                           GTable<GString>& groups)
{
    return StringGroups(text, pattern, caseSensitive, groups, true);
}

bool GRegExp::SearchGroups(const GString& text, const GBuffer& pattern, bool caseSensitive,
                           GTable<GString>& groups)
{
    return StringGroups(text, pattern.GetCString(), caseSensitive, groups, true);
}

bool GRegExp::SearchGroups(const GBuffer& text, const char* pattern, bool caseSensitive,
                           GTable<GBuffer>& groups)
{
    groups.RemoveAll();
    // Zero bytes stay part of the subject here, so binary data can be searched past them, which
    // the two-buffer Search cannot do.
    std::string subject = AllBytes(text);
    boost::smatch m;
    bool found = Run([&] { return boost::regex_search(subject, m, Compile(pattern, caseSensitive)); });
    if (found)
        FillGroups(subject, m, groups, nullptr);
    return found;
}

bool GRegExp::IsValid(const GBuffer& pattern)
{
    try
    {
        // Compiling is the whole test and the expression is thrown away. A valid pattern can still
        // raise an error later if matching it proves too complex.
        Compile(pattern.GetCString(), true);
        return true;
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}
