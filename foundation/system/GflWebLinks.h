#pragma once

// Addresses of the maker's web pages (documentation, knowledge base,
// support and other topics). Every address goes to one web script and
// carries, after "?param=", a packed parameter dictionary naming the topic
// and the product, version, build, platform and language that ask.
//
// The packed form is the dictionary text written in UTF-16 with a
// byte-order mark, deflated (zlib format, level 9) and written as lower-case
// hexadecimal digits; DecodeParameters reads it back.
//
// No state but constants; any thread may build addresses. The dictionaries
// are the caller's.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/text/GString.h"

class GflWebLinks
{
public:
    using Parameters = GHashTable<GBuffer, GString>;

    // Topic indexes.
    enum
    {
        kLatestVersion = 1,
        kDocumentation = 2,
        kHTMLDocumentation = 3,
        kProductMovies = 4,
        kProfileLibrary = 5,
        kActionListLibrary = 6,
        kSupport = 7,
        kKnowledgeBase = 8,
        kReportHelp = 9,
        kPWarn = 10,
        kDashboard = 11,
        kDashboardQuestions = 12,
        kChatbot = 14
    };

    // The address of the web script that every link goes to.
    static const char* GetBaseAddress();
    // The topic text of an index; "documentation" for any index not known.
    static const char* GetTopicText(int index);

    // The base address, "?param=" and the packed standard parameters merged
    // with the extra ones (an extra parameter replaces a standard one).
    static void BuildLink(GBuffer& out, const GBuffer& topic, const Parameters& extra);
    static void GetTopicURL(GString& out, int index, const Parameters& extra);
    // The same, with the parameter "topic" set to the detail when that is
    // not empty.
    static void GetSubtopicURL(GString& out, int index, const GString& detail);

    // The standard parameters of a topic: "res", "pc", "platform", "hi",
    // "lo", "flavor", "buildnumber" and "language".
    static void GetStandardParameters(Parameters& out, const GBuffer& topic);

    static void SetParameter(Parameters& parameters, const GBuffer& key, const GString& value);
    // False (and an empty output) when the key is missing.
    static bool GetParameter(const Parameters& parameters, const GBuffer& key, GString& out);
    static void SetLanguageParameter(Parameters& parameters, const GString& language);
    // An empty target becomes a copy of the source (with its buckets);
    // otherwise the source's entries are set in the target.
    static void MergeParameters(Parameters& target, const Parameters& source);
    // Removes every entry, keeping the buckets.
    static void ClearParameters(Parameters& parameters);

    // The packed form; false with an empty output when packing fails.
    static bool EncodeParameters(const Parameters& parameters, GBuffer& out);
    // Clears the dictionary, then reads it from the packed form; false with
    // an empty dictionary when the text is not a packed dictionary.
    static bool DecodeParameters(Parameters& parameters, const GBuffer& packed);

    // The platform name the web script knows this build by.
    static const char* GetPlatformName();
};
