/*
 * Builds the XML bodies of synchronisation calls as plain strings and reads element texts back out
 * of answers by string search, with no XML parser. Each body function assembles its arguments from
 * escaped leaf elements and wraps them in the operation's element. In the other direction,
 * ElementTexts finds the elements and has their contents decoded, and ElementText picks the first
 * result. The functions share no state, so they can be called in any order.
 */
#include "tests/programs/SyncRequests.h"

#include <cstdlib>

namespace e2e
{

namespace
{

// Only the text is escaped; the name goes into both tags as it stands, so it must already be a
// valid element name.
std::string Element(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + EscapeXml(text) + "</" + name + ">";
}

// The wrapping element is a parameter because the same fields appear as "inInfo" in some calls and
// nested as "mClientInfo" in a subscription.
std::string ClientInfoXml(const std::string& element, const ClientIdentity& client)
{
    return "<" + element + ">" + Element("mUserName", client.mUser) +
           Element("mMajorVersion", std::to_string(client.mMajor)) +
           Element("mMinorVersion", std::to_string(client.mMinor)) + Element("mURL", client.mURL) +
           Element("mPort", std::to_string(client.mPort)) + Element("mAdditionalClientInfo", client.mInfo) +
           Element("mLanguageCode", client.mLanguage) + "</" + element + ">";
}

// The arguments must be finished XML: they are inserted unescaped, since escaping here would turn
// their tags into text. The GCVC prefix has to be declared by whatever encloses the body.
std::string Call(const std::string& operation, const std::string& arguments)
{
    return "<GCVC:" + operation + ">" + arguments + "</GCVC:" + operation + ">";
}

// Decodes in one pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
// Unknown entities are copied unchanged.
void AppendDecoded(const std::string& text, std::string& out)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '&')
        {
            out += text[i];
            continue;
        }
        const size_t end = text.find(';', i);
        if (end == std::string::npos)
        {
            // An ampersand with no semicolon after it starts no entity, so the rest is kept
            // literally.
            out += text.substr(i);
            return;
        }
        const std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (!entity.empty() && entity[0] == '#')
        {
            // For "&#x41;" the entity is "#x41": the digits start at index 2 and base 16 gives 65,
            // "A". The decimal form "&#65;" starts at index 1.
            const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
            const long code = std::strtol(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
            // The answers hold ASCII control characters at most.
            out += static_cast<char>(code);
        }
        else
            out += text.substr(i, end - i + 1);
        // Leaves i on the semicolon; the loop's increment then steps past it.
        i = end;
    }
}

} // namespace

// Works character by character on the input, so the ampersands it inserts are not escaped again.
// Apostrophes pass through unchanged, which element text allows.
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string RegisterClientBody(const ClientIdentity& client)
{
    return Call("RegisterClient", ClientInfoXml("inInfo", client));
}

std::string UnregisterClientBody(const ClientIdentity& client)
{
    return Call("UnregisterClient", ClientInfoXml("inInfo", client));
}

std::string CheckStatusBody(const ClientIdentity& client)
{
    return Call("CheckStatus", ClientInfoXml("inInfo", client));
}

std::string SubscribeBody(const ClientIdentity& client, const std::string& fileType,
                          const std::vector<std::pair<std::string, std::string>>& files)
{
    // The inInfo element opened here is closed only in the return statement, after one mFileInfo
    // per file; with no files it holds just the client and the type.
    std::string arguments =
        "<inInfo>" + ClientInfoXml("mClientInfo", client) + Element("mFileType", fileType);
    for (const auto& [path, digest] : files)
        arguments +=
            "<mFileInfo>" + Element("mFilePath", path) + Element("mHexMD5Hash", digest) + "</mFileInfo>";
    return Call("SubscribeToFileType", arguments + "</inInfo>");
}

std::string ListFilesBody(const std::string& user, const std::vector<std::string>& extensions)
{
    std::string arguments = Element("inUserName", user);
    for (const std::string& extension : extensions)
        arguments += "<inFileTypes>" + Element("mExtension", extension) + "</inFileTypes>";
    return Call("GetListOfFilesToSync", arguments);
}

std::string SyncFileBody(const std::string& clientPath, const std::string& serverFileID,
                         const std::string& extension, const std::string& hexDigest)
{
    return Call("SyncFile", "<inFileInfo>" + Element("mClientFilePath", clientPath) +
                                Element("mServerFileID", serverFileID) + "<mFileType>" +
                                Element("mExtension", extension) + "</mFileType>" +
                                Element("mHexMD5Hash", hexDigest) + "</inFileInfo>");
}

// Suited to elements without children: the content runs to the first matching closing tag, and
// tags inside it would stay in the text. The name must include any prefix used in the XML.
std::vector<std::string> ElementTexts(const std::string& xml, const std::string& name)
{
    std::vector<std::string> texts;
    const std::string open = "<" + name;
    const std::string close = "</" + name + ">";
    size_t at = 0;
    while ((at = xml.find(open, at)) != std::string::npos)
    {
        // Searching for "mURL" also hits "<mURLList>"; the character after the name tells them
        // apart.
        const size_t after = at + open.size();
        // Only this name, not a longer one that starts with it.
        if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ' && xml[after] != '/'))
        {
            at = after;
            continue;
        }
        const size_t tagEnd = xml.find('>', after);
        if (tagEnd == std::string::npos)
            break;
        // An empty-element tag has no closing tag to look for, yet still adds an entry so that
        // positions match the document order.
        if (xml[tagEnd - 1] == '/')
        {
            texts.emplace_back();
            at = tagEnd + 1;
            continue;
        }
        const size_t end = xml.find(close, tagEnd + 1);
        // Text cut off inside an element ends the search; the texts collected so far are still
        // returned.
        if (end == std::string::npos)
            break;
        std::string text;
        AppendDecoded(xml.substr(tagEnd + 1, end - tagEnd - 1), text);
        texts.push_back(std::move(text));
        at = end + close.size();
    }
    return texts;
}

// An empty element and a missing one both give ""; only found tells them apart.
std::string ElementText(const std::string& xml, const std::string& name, bool* found)
{
    const std::vector<std::string> texts = ElementTexts(xml, name);
    if (found != nullptr)
        *found = !texts.empty();
    return texts.empty() ? std::string() : texts.front();
}

} // namespace e2e
