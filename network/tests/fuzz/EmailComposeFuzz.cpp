// Composes a message from arbitrary names, subject and addresses (the input
// split at zero bytes). Either the writer refuses the addresses, writing
// nothing, or every header stays one line and every encoded word decodes
// back to the text it was made from.

#include "foundation/io/GMemoryOutStream.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/front/GNFront.h"
#include "network/mail/GNEmailComposer.h"
#include "network/tests/support/MailTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using network_test::DecodeBase64;

namespace
{
std::string Bytes(const GBuffer& buffer)
{
    return std::string(buffer.GetData() != nullptr ? buffer.GetData() : "", buffer.GetLength());
}

// The UTF-8 form the writer encodes: the text as the foundation reads it.
void CheckEncodedWord(const std::string& line, const std::string& prefix, const GString& text)
{
    if (line.compare(0, prefix.size(), prefix) != 0)
        std::abort();
    if (text.IsEmpty())
        return;
    const size_t start = line.find("=?UTF-8?B?");
    const size_t end = line.find("?=", start + 10);
    if (start == std::string::npos || end == std::string::npos)
        std::abort();
    if (DecodeBase64(line.substr(start + 10, end - start - 10)) !=
        ToStdString(text, GUTF8Encoding::GetInstance()))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GNInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<GString> fields;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size && fields.size() < 5; ++i)
    {
        if (i == size || data[i] == 0)
        {
            fields.push_back(GString::FromUTF8(text + start, static_cast<int>(i - start)));
            start = i + 1;
        }
    }
    while (fields.size() < 5)
        fields.emplace_back("");
    const GString& recipient = fields[0];
    const GString& recipientName = fields[1];
    const GString& sender = fields[2];
    const GString& senderName = fields[3];
    const GString& subject = fields[4];

    GBuffer out;
    GMemoryOutStream stream(out);
    GString error;
    GTable<GPathName> none;
    if (!ComposeEmailMessage(recipient, recipientName, sender, senderName, subject, GString("body"), none,
                             error, stream))
    {
        if (out.GetLength() != 0 || error.IsEmpty())
            std::abort();
        return 0;
    }
    // Lines split at CRLF only; no other CR or LF may stand in them.
    const std::string message = Bytes(out);
    std::vector<std::string> lines;
    for (size_t at = 0; at < message.size();)
    {
        const size_t end = message.find("\r\n", at);
        if (end == std::string::npos)
            std::abort();
        lines.push_back(message.substr(at, end - at));
        at = end + 2;
    }
    for (const std::string& line : lines)
    {
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
            std::abort();
    }
    if (lines.size() != 8 || lines[3] != "MIME-Version: 1.0")
        std::abort();
    CheckEncodedWord(lines[0], "To: ", recipientName);
    CheckEncodedWord(lines[1], "From: ", senderName);
    CheckEncodedWord(lines[2], "Subject: ", subject);
    return 0;
}
