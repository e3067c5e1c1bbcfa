/*
 * Turns a file extension into a readable description using the shared MIME database below
 * mMimeFolder. GetDescription chains the steps: FindType looks the extension up in globs2 to get a
 * MIME type, and GetComment reads the comment from that type's XML file. An empty string means
 * "not found" at each step and passes through to a false result. Nothing is cached, so each lookup
 * reads the files again.
 */
#include "foundation/platform/linux/PLinuxFileTypeImp.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "foundation/text/GUTF8Encoding.h"

namespace
{
std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The few entities a comment may hold.
std::string DecodeEntities(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass, with output never scanned again: "&amp;lt;" becomes "&lt;" and not "<".
    for (size_t i = 0; i < text.size(); ++i)
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& [entity, c] : kEntities)
            {
                size_t length = std::char_traits<char>::length(entity);
                if (text.compare(i, length, entity) == 0)
                {
                    out += c;
                    // The loop adds the last step itself, hence length - 1.
                    i += length - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i];
    }
    return out;
}
} // namespace

PLinuxFileTypeImp::PLinuxFileTypeImp(std::string mimeFolder) : mMimeFolder(std::move(mimeFolder)) {}

std::string PLinuxFileTypeImp::FindType(const std::string& extension) const
{
    if (extension.empty())
        return std::string();
    std::ifstream globs(mMimeFolder + "/globs2");
    std::string line;
    const std::string exact = "*." + extension;
    const std::string folded = Lower(exact);
    std::string caseless;
    // "weight:type:glob[:flags]", highest weights first.
    while (std::getline(globs, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        size_t first = line.find(':');
        // A missing first colon carries over to second, so the single test below covers both.
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        size_t third = line.find(':', second + 1);
        // In "50:text/plain:*.txt" the colons are at 2 and 13, so the type is the 10 characters
        // from 3 and the glob starts at 14.
        std::string type = line.substr(first + 1, second - first - 1);
        std::string glob =
            line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
        bool caseSensitive = third != std::string::npos && line.find("cs", third) != std::string::npos;
        // An exact match wins at once, even over a caseless one from an earlier line.
        if (glob == exact)
            return type;
        // Only the first caseless match is kept, which is the one of highest weight. Globs flagged
        // "cs" can match only exactly.
        if (!caseSensitive && caseless.empty() && Lower(glob) == folded)
            caseless = type;
    }
    return caseless;
}

std::string PLinuxFileTypeImp::GetComment(const std::string& type) const
{
    // The type becomes part of a file path, so one containing ".." is refused to keep it from
    // climbing out of mMimeFolder.
    if (type.empty() || type.find("..") != std::string::npos)
        return std::string();
    std::ifstream in(mMimeFolder + "/" + type + ".xml");
    if (!in)
        return std::string();
    std::ostringstream content;
    content << in.rdbuf();
    const std::string xml = content.str();
    // The comment without a language attribute is the English one.
    for (size_t at = xml.find("<comment"); at != std::string::npos; at = xml.find("<comment", at + 1))
    {
        size_t close = xml.find('>', at);
        if (close == std::string::npos)
            break;
        std::string tag = xml.substr(at, close - at);
        if (tag.find("xml:lang") != std::string::npos)
            continue;
        size_t end = xml.find("</comment>", close);
        if (end == std::string::npos)
            break;
        return DecodeEntities(xml.substr(close + 1, end - close - 1));
    }
    return std::string();
}

bool PLinuxFileTypeImp::GetDescription(const GString& extension, GString& description)
{
    description.Clear();
    GBuffer bytes = extension.GetBytes(GUTF8Encoding::GetInstance());
    std::string text(bytes.GetData() != nullptr ? bytes.GetData() : "",
                     static_cast<size_t>(bytes.GetLength()));
    std::string comment = GetComment(FindType(text));
    if (comment.empty())
        return false;
    description = GString::FromUTF8(comment.data(), static_cast<int>(comment.size()));
    return true;
}
