#pragma once

// Bodies of raw synchronisation requests as a desktop client sends them,
// and a reader of the element texts in the answers. Raw text keeps the
// tests apart from the generated synchronisation declarations, which
// cannot share a source file with the management proxy's.

#include <string>
#include <utility>
#include <vector>

namespace e2e
{

// A desktop client as it names itself in ClientInfo.
struct ClientIdentity
{
    std::string mUser;
    int mPort = 0;
    std::string mURL = "http://127.0.0.1";
    int mMajor = 1;
    int mMinor = 2;
    std::string mInfo = "Desk";
    std::string mLanguage = "enUS";
};

// "&", "<", ">" and quotes as entities.
std::string EscapeXml(const std::string& text);

std::string RegisterClientBody(const ClientIdentity& client);
std::string UnregisterClientBody(const ClientIdentity& client);
std::string CheckStatusBody(const ClientIdentity& client);
// fileType: the enumeration's text, e.g. "eFileType-VAL"; files: the
// client's (path, hexadecimal digest) pairs.
std::string SubscribeBody(const ClientIdentity& client, const std::string& fileType,
                          const std::vector<std::pair<std::string, std::string>>& files);
// extensions: the kinds asked for, e.g. {"val"}.
std::string ListFilesBody(const std::string& user, const std::vector<std::string>& extensions);
std::string SyncFileBody(const std::string& clientPath, const std::string& serverFileID,
                         const std::string& extension, const std::string& hexDigest);

// The decoded texts of every element with that name, in document order
// ("" for an empty element).
std::vector<std::string> ElementTexts(const std::string& xml, const std::string& name);
// The first one; found false (and "") when there is none.
std::string ElementText(const std::string& xml, const std::string& name, bool* found = nullptr);

} // namespace e2e
