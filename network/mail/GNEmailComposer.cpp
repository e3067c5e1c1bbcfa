/*
 * Writes MIME mail messages to a stream, with names, subject, body and attachments in Base64.
 * ComposeEmailMessage checks the addresses, writes the common headers, then either one text body
 * or a multipart message: headers, text part, attachment parts and closing boundary, in that
 * order. The part writers also serve WriteMultipartBodyFile, which puts the parts into a file
 * without the message headers. The header block and the delimiter lines share one boundary
 * constant, which ties the parts to their headers.
 */
#include "network/mail/GNEmailComposer.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileOutStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/io/GOutStream.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/errors/GNException.h"
#include "network/kit/common/KitBase64.h"
#include "network/errors/GNMessageIDs.h"

#include <strings.h>

// Its "=" and ":" are why the Content-Type header puts it in quotes. Base64 has no "-", so encoded
// content can never look like a delimiter line.
const char* const kGNEmailBoundary = "----=NEXT_PART_QDSFqpterERGdf:sfdzeftrh";

namespace
{
constexpr const char* kLineEnd = "\r\n";
// 19 groups of 4 characters make 76, which encode 57 bytes.
constexpr int kGroupsPerLine = 19; // 76 characters
constexpr int kReadChunk = 1024;
constexpr unsigned short kHighestLatin1 = 0xFF;

void AppendGroup(GBuffer& out, const unsigned char* bytes, int count)
{
    gnkit::AppendBase64Group(out, bytes, static_cast<size_t>(count));
}

GBuffer Base64(const GBuffer& bytes)
{
    GBuffer out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, with one byte to
    // spare.
    out.Reserve((bytes.GetLength() + 2) / 3 * 4 + 1);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.GetData());
    // The last group may hold only 1 or 2 bytes; the count passed on keeps the encoder within the
    // data.
    for (int i = 0; i < bytes.GetLength(); i += 3)
        AppendGroup(out, data + i, bytes.GetLength() - i < 3 ? bytes.GetLength() - i : 3);
    return out;
}

// Gives bytes, so callers halve the length to count 16-bit units. A character beyond U+FFFF takes
// two units.
GBuffer Utf16Units(const GString& text)
{
    GBuffer units;
    text.GetBytes(units, GEncoding::GetUnicode());
    return units;
}

void WriteText(GOutStream& out, const char* text)
{
    out.Write(GBuffer(text));
}

void WriteLine(GOutStream& out, const GBuffer& line)
{
    GBuffer withEnd(line);
    withEnd += kLineEnd;
    out.Write(withEnd);
}

void WriteLine(GOutStream& out, const char* line)
{
    WriteLine(out, GBuffer(line));
}

GBuffer DelimiterLine(bool closing)
{
    GBuffer line("--");
    line += kGNEmailBoundary;
    // Trailing dashes mark the end of the whole multipart body, not the start of another part.
    if (closing)
        line += "--";
    return line;
}

// "Name: " DQUOTE encoded-name DQUOTE " <" address ">", or "Name: <" address ">".
GBuffer AddressLine(const char* field, const GString& address, const GString& name)
{
    GBuffer line(field);
    if (!name.IsEmpty())
    {
        line += '"';
        line += EncodeBase64Text(name, true);
        line += "\" ";
    }
    line += '<';
    line += ToLatin1Bytes(address);
    line += '>';
    return line;
}

bool IsPDF(const GPathName& path)
{
    const GFileType* type = GFileSystem::GetFileType(path);
    const GBuffer extension = type->GetExtensionRef().GetBytes(GUTF8Encoding::GetInstance());
    // Ignores case, so "PDF" counts as well as "pdf".
    return strcasecmp(extension.GetCString(), "pdf") == 0;
}

// The file's bytes as Base64 lines of 76 characters, read in chunks so that
// the file is never held whole.
void WriteFileBase64(GOutStream& out, const GPathName& path)
{
    GFileInStream in(path);
    GBuffer chunk;
    GBuffer pending;
    GBuffer line;
    int groups = 0;
    auto encode = [&](const unsigned char* bytes, int count)
    {
        AppendGroup(line, bytes, count);
        if (++groups == kGroupsPerLine)
        {
            WriteLine(out, line);
            line.SetLength(0);
            groups = 0;
        }
    };
    for (;;)
    {
        chunk.SetLength(0);
        const int read = in.Read(chunk, kReadChunk);
        if (read <= 0)
            break;
        pending.Append(chunk.GetData(), chunk.GetLength());
        const auto* data = reinterpret_cast<const unsigned char*>(pending.GetData());
        int used = 0;
        // Encodes whole groups only and keeps the rest for the next chunk, since padding may stand
        // only at the very end. With full reads, 1024 bytes leave 1 over, the next 1025 leave 2,
        // and the next 1026 leave none.
        for (; pending.GetLength() - used >= 3; used += 3)
            encode(data + used, 3);
        pending.Erase(0, used);
    }
    // The padded last group ends the text; only the one line end below follows
    // it, even when it fills its line.
    if (pending.GetLength() > 0)
        AppendGroup(line, reinterpret_cast<const unsigned char*>(pending.GetData()), pending.GetLength());
    // The text ends with one line end; a line just completed by full groups
    // gives an empty one.
    WriteLine(out, line);
}

void CheckAddresses(const GString& recipientAddress, const GString& senderAddress)
{
    if (!IsValidEmailAddress(recipientAddress) || !IsValidEmailAddress(senderAddress))
        throw GNException(kGNMsgInvalidArgument);
}
} // namespace

// An empty text stays empty instead of becoming an encoded word with nothing in it. "Hi" gives
// "SGk=", or "=?UTF-8?B?SGk=?=" as an encoded word for a header.
GBuffer EncodeBase64Text(const GString& text, bool encodedWord)
{
    if (text.IsEmpty())
        return GBuffer();
    const GBuffer encoded = Base64(text.GetBytes(GUTF8Encoding::GetInstance()));
    if (!encodedWord)
        return encoded;
    GBuffer word("=?UTF-8?B?");
    word += encoded;
    word += "?=";
    return word;
}

// Replaces 1 to 3 bytes by their 4 characters in place; a buffer of any other length is left
// alone.
void EncodeBase64Group(GBuffer& bytes)
{
    if (bytes.GetLength() < 1 || bytes.GetLength() > 3)
        return;
    GBuffer group;
    AppendGroup(group, reinterpret_cast<const unsigned char*>(bytes.GetData()), bytes.GetLength());
    bytes = group;
}

// Keeps the low byte of each unit, so U+0141 would turn into 0x41, "A". Addresses therefore have
// to pass IsValidEmailAddress first.
GBuffer ToLatin1Bytes(const GString& text)
{
    const GBuffer units = Utf16Units(text);
    const auto* data = reinterpret_cast<const unsigned short*>(units.GetData());
    const int count = units.GetLength() / 2;
    GBuffer bytes;
    bytes.Reserve(count + 1);
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(data[i] & kHighestLatin1);
    return bytes;
}

// Checks characters, not the form of an address: an empty one passes. A line break would end the
// header line and let the rest start another header, and units above 0xFF would lose their high
// byte in ToLatin1Bytes.
bool IsValidEmailAddress(const GString& address)
{
    const GBuffer units = Utf16Units(address);
    const auto* data = reinterpret_cast<const unsigned short*>(units.GetData());
    for (int i = 0; i < units.GetLength() / 2; ++i)
    {
        if (data[i] == '\r' || data[i] == '\n' || data[i] == 0 || data[i] > kHighestLatin1)
            return false;
    }
    return true;
}

bool ComposeEmailMessage(const GString& recipientAddress, const GString& recipientName,
                         const GString& senderAddress, const GString& senderName, const GString& subject,
                         const GString& body, const GTable<GPathName>& attachments, GString& errorText,
                         GOutStream& out)
{
    // Checked before anything is written, so a refused address leaves no
    // partial message behind.
    if (!IsValidEmailAddress(recipientAddress) || !IsValidEmailAddress(senderAddress))
    {
        // Takes the text from an exception that is not thrown, so this caller gets false where
        // WriteEmailHeaders would throw.
        errorText = GNException(kGNMsgInvalidArgument).GetMessageText();
        return false;
    }
    WriteEmailHeaders(out, recipientAddress, recipientName, senderAddress, senderName, subject);
    if (attachments.IsEmpty())
    {
        WriteTextOnlyHeaders(out);
        WriteLine(out, EncodeBase64Text(body, false));
    }
    else
    {
        WriteMultipartHeaders(out);
        WriteTextPart(out, body);
        for (const GPathName& path : attachments)
            WriteAttachmentPart(out, path);
        WriteClosingBoundary(out);
    }
    errorText = GString();
    return true;
}

void WriteEmailHeaders(GOutStream& out, const GString& recipientAddress, const GString& recipientName,
                       const GString& senderAddress, const GString& senderName, const GString& subject)
{
    // Repeats the check for callers that do not come through ComposeEmailMessage.
    CheckAddresses(recipientAddress, senderAddress);
    WriteLine(out, AddressLine("To: ", recipientAddress, recipientName));
    WriteLine(out, AddressLine("From: ", senderAddress, senderName));
    GBuffer subjectLine("Subject: ");
    subjectLine += EncodeBase64Text(subject, true);
    WriteLine(out, subjectLine);
    WriteLine(out, "MIME-Version: 1.0");
}

void WriteTextOnlyHeaders(GOutStream& out)
{
    WriteLine(out, "Content-Type: text/plain; charset=\"UTF-8\"");
    WriteLine(out, "Content-Transfer-Encoding: base64");
    // The empty line ends the headers; whatever is written next is content.
    WriteLineEnd(out);
}

void WriteMultipartHeaders(GOutStream& out)
{
    GBuffer block;
    BuildMultipartHeaderBlock(block);
    // The block starts with the MIME-Version line, already written here.
    const int firstLineEnd = block.Find(GBuffer(kLineEnd));
    // "MIME-Version: 1.0" has 17 characters, so the rest starts at 17 + 2 = 19, past the CR and
    // LF. This relies on that line staying first in the block.
    out.Write(block.Mid(firstLineEnd + 2));
}

void WriteTextPart(GOutStream& out, const GString& body)
{
    WriteLine(out, DelimiterLine(false));
    WriteTextOnlyHeaders(out);
    WriteLine(out, EncodeBase64Text(body, false));
    WriteLineEnd(out);
}

void WriteAttachmentPart(GOutStream& out, const GPathName& path)
{
    WriteLine(out, DelimiterLine(false));
    // Encoded as one word, so quotes or non-ASCII characters in the file name cannot break the
    // header. A PDF carries the name in the disposition only, other files in both headers.
    const GBuffer name = EncodeBase64Text(path.GetName(), true);
    if (IsPDF(path))
    {
        WriteLine(out, "Content-Type: application/pdf");
    }
    else
    {
        GBuffer line("Content-Type: application/octet-stream; name=\"");
        line += name;
        line += '"';
        WriteLine(out, line);
    }
    WriteLine(out, "Content-Transfer-Encoding: base64");
    GBuffer disposition("Content-Disposition: attachment; filename=\"");
    disposition += name;
    disposition += '"';
    WriteLine(out, disposition);
    WriteLineEnd(out);
    WriteFileBase64(out, path);
}

// Has to come last: MIME readers ignore what follows the closing delimiter.
void WriteClosingBoundary(GOutStream& out)
{
    WriteLine(out, DelimiterLine(true));
}

void WriteLineEnd(GOutStream& out)
{
    WriteText(out, kLineEnd);
}

// Appends to block and keeps what it already holds, which is why the reserve counts the present
// length.
void BuildMultipartHeaderBlock(GBuffer& block)
{
    block.Reserve(block.GetLength() + 256);
    block += "MIME-Version: 1.0\r\n";
    block += "Content-Type: multipart/mixed; boundary=\"";
    block += kGNEmailBoundary;
    block += "\"\r\n";
    block += "Content-Transfer-Encoding: 8bit\r\n";
    block += kLineEnd;
    // Stands after the headers but before the first delimiter, where MIME readers skip it; only a
    // reader without MIME support shows it.
    block += "This is a multi-part message in MIME format.\r\n";
    block += kLineEnd;
}

// The file starts with the first delimiter, so it needs headers that name the same boundary, such
// as those from BuildMultipartHeaderBlock.
void WriteMultipartBodyFile(const GPathName& file, const GString& body, const GTable<GPathName>& attachments)
{
    GFileOutStream out(file, true);
    WriteTextPart(out, body);
    for (const GPathName& path : attachments)
        WriteAttachmentPart(out, path);
    WriteClosingBoundary(out);
}
