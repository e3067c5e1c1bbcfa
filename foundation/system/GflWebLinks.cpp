/*
 * Turns a topic index or topic text into a web address whose query holds a packed dictionary.
 * GetSubtopicURL adds its detail and calls GetTopicURL, which looks up the topic text and leaves
 * the rest to BuildLink. BuildLink collects the standard parameters, lays the caller's extras over
 * them and packs the result with EncodeParameters. DecodeParameters undoes the packing by running
 * the same stages in reverse. Product data and the current language are read afresh from their
 * singletons for each link, so the application info should be in place before links are built.
 */
#include "foundation/system/GflWebLinks.h"

#include <memory>

#include "foundation/errors/GException.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GFlateDecode.h"
#include "foundation/io/GFlateEncode.h"
#include "foundation/io/GHexDecode.h"
#include "foundation/io/GHexEncode.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/io/StreamUtilities.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
struct Topic
{
    int index;
    const char* text;
};

constexpr Topic kTopics[] = {
    {GflWebLinks::kLatestVersion, "latestversion"},
    {GflWebLinks::kDocumentation, "documentation"},
    {GflWebLinks::kHTMLDocumentation, "htmldocumentation"},
    {GflWebLinks::kProductMovies, "productmovies"},
    {GflWebLinks::kProfileLibrary, "profilelibrary"},
    {GflWebLinks::kActionListLibrary, "actionlistlibrary"},
    {GflWebLinks::kSupport, "support"},
    {GflWebLinks::kKnowledgeBase, "knowledgebase"},
    {GflWebLinks::kReportHelp, "reporthelp"},
    {GflWebLinks::kPWarn, "pwarn"},
    {GflWebLinks::kDashboard, "dashboard"},
    {GflWebLinks::kDashboardQuestions, "dashboardquestions"},
    {GflWebLinks::kChatbot, "velmorachatbot"},
};

// The standard parameters fit this many entries without growing.
constexpr int kStandardParameterCount = 8;

// Passing the length along means the bytes need no terminating zero.
GString Ascii(const GBuffer& bytes)
{
    return GString(bytes.GetData(), bytes.GetLength(), GASCIIEncoding::GetInstance());
}
} // namespace

const char* GflWebLinks::GetBaseAddress()
{
    return "http://www.velmora.com/weblink/weblink.php";
}

// A linear search through the table. Index 14 gives the chatbot text, while 13, which has no
// entry, falls through to "documentation".
const char* GflWebLinks::GetTopicText(int index)
{
    for (const Topic& topic : kTopics)
    {
        if (topic.index == index)
            return topic.text;
    }
    return "documentation";
}

const char* GflWebLinks::GetPlatformName()
{
    return PLinuxPlatform::GetWebLinkPlatformName();
}

// Assigning a new table first drops whatever the caller had in it. The eight keys set below match
// kStandardParameterCount, so change both together.
void GflWebLinks::GetStandardParameters(Parameters& out, const GBuffer& topic)
{
    out = Parameters(kStandardParameterCount);
    SetParameter(out, GBuffer("res"), Ascii(topic));
    // These defaults stand when there is no application info: the keys are still sent, with an
    // empty "pc" and zeros for the numbers.
    GString abbreviation;
    int major = 0;
    int minor = 0;
    int flavor = 0;
    int build = 0;
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
    {
        info->GetAbbreviation(abbreviation);
        major = info->GetMajorVersion();
        minor = info->GetMinorVersionHundredths();
        flavor = info->GetBuildType();
        build = info->GetBuildNumber();
    }
    SetParameter(out, GBuffer("pc"), abbreviation);
    SetParameter(out, GBuffer("platform"), GString(GetPlatformName()));
    SetParameter(out, GBuffer("hi"), GString(major));
    SetParameter(out, GBuffer("lo"), GString(minor));
    SetParameter(out, GBuffer("flavor"), GString(flavor));
    SetParameter(out, GBuffer("buildnumber"), GString(build));
    SetLanguageParameter(out, GStringManager::GetCurrentLanguage());
}

void GflWebLinks::BuildLink(GBuffer& out, const GBuffer& topic, const Parameters& extra)
{
    Parameters standard;
    GetStandardParameters(standard, topic);
    // The order of the two merges decides who wins: the extras come second, so their values
    // replace standard ones under the same key. As this table starts empty, the first merge is a
    // plain copy.
    Parameters all;
    MergeParameters(all, standard);
    MergeParameters(all, extra);
    GBuffer packed;
    EncodeParameters(all, packed);

    out = GBuffer(GetBaseAddress());
    // The 7 is the length of the literal "?param=" and has to change with it.
    out.Append("?param=", 7);
    out.Append(packed.GetData(), packed.GetLength());
}

// The link is put together as bytes and converted once at the end. ASCII is enough, as the packed
// part consists of hexadecimal digits.
void GflWebLinks::GetTopicURL(GString& out, int index, const Parameters& extra)
{
    GBuffer link;
    BuildLink(link, GBuffer(GetTopicText(index)), extra);
    out = Ascii(link);
}

void GflWebLinks::GetSubtopicURL(GString& out, int index, const GString& detail)
{
    // The detail goes under "topic", apart from the topic text, which is stored under "res". With
    // an empty detail the key is left out instead of being sent with an empty value.
    Parameters extra;
    if (!detail.IsEmpty())
        SetParameter(extra, GBuffer("topic"), detail);
    GetTopicURL(out, index, extra);
}

void GflWebLinks::SetParameter(Parameters& parameters, const GBuffer& key, const GString& value)
{
    parameters.Set(key, value);
}

bool GflWebLinks::GetParameter(const Parameters& parameters, const GBuffer& key, GString& out)
{
    if (const GString* value = parameters.FindValue(key))
    {
        out = *value;
        return true;
    }
    // Clearing keeps a value from an earlier lookup from passing for this one.
    out.Clear();
    return false;
}

void GflWebLinks::SetLanguageParameter(Parameters& parameters, const GString& language)
{
    SetParameter(parameters, GBuffer("language"), language);
}

void GflWebLinks::MergeParameters(Parameters& target, const Parameters& source)
{
    if (target.GetCount() == 0)
    {
        target = source;
        return;
    }
    for (const auto& entry : source)
        target.Set(entry.GetKey(), entry.GetValue());
}

void GflWebLinks::ClearParameters(Parameters& parameters)
{
    parameters.RemoveAll();
}

// Text is written to memory first, then pulled through the compressor and the hex encoder by
// CopyStream. Nothing is compressed until that copy runs, so the text has to be complete before
// it.
bool GflWebLinks::EncodeParameters(const Parameters& parameters, GBuffer& out)
{
    // GMemoryOutStream appends to its buffer, so old content would otherwise end up in front of
    // the digits.
    out = GBuffer();
    try
    {
        GBuffer text;
        {
            // The inner block ends the writer's life before the text is read. The flush pushes out
            // what the writer still holds, without which the end of the dictionary could be
            // missing.
            GMemoryOutStream memory(text);
            GText2BinStream writer(memory, GUnicodeEncoding::GetInstance(), true);
            WriteDictionary(parameters, writer);
            writer.Flush();
        }
        GMemoryInStream source(text);
        GFlateEncode deflated(source, 9);
        GHexEncode hex(deflated, false);
        GMemoryOutStream target(out);
        CopyStream(hex, target);
        return true;
    }
    catch (const GException&)
    {
        // The copy may have written some digits before the exception, and a partial packed form
        // must not reach the caller.
        out = GBuffer();
        return false;
    }
}

bool GflWebLinks::DecodeParameters(Parameters& parameters, const GBuffer& packed)
{
    parameters.RemoveAll();
    try
    {
        GMemoryInStream source(packed);
        GHexDecode hex(source);
        GFlateDecode inflated(hex);
        GBufferedInStreamDecorator buffered(inflated, 1024);
        // With no encoding given, the reader finds it from the byte-order mark that
        // EncodeParameters writes.
        GBin2TextStream reader(buffered, nullptr);
        // A text that is no complete dictionary is no packed form either.
        if (ReadDictionary(parameters, reader))
            return true;
    }
    catch (const GException&)
    {
    }
    // Reached after an exception as well as after an incomplete dictionary. ReadDictionary can
    // leave the entries it read before the break, so they are removed here.
    parameters.RemoveAll();
    return false;
}
