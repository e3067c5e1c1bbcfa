#pragma once

// The layer's writer of Internet mail messages: free functions that turn a
// recipient, a sender, a subject, a plain-text body and attachment files into
// a MIME message, either whole into a stream or split into a header block
// and a body file. Nothing here opens a network connection.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GOutStream;

// The boundary of every multipart message.
extern const char* const kGNEmailBoundary;

// Base64 of the UTF-8 bytes on one line; as an encoded word when asked. An
// empty text gives an empty result (no wrapper).
GBuffer EncodeBase64Text(const GString& text, bool encodedWord);
// Replaces 1 to 3 bytes by their 4 Base64 characters; other lengths stay.
void EncodeBase64Group(GBuffer& bytes);
// One byte per UTF-16 unit: characters up to U+00FF as their ISO 8859-1
// byte. Callers check IsValidEmailAddress first: above U+00FF it is lossy.
GBuffer ToLatin1Bytes(const GString& text);
// False for an address that would add header lines (CR, LF, NUL) or change
// in ToLatin1Bytes (a character above U+00FF).
bool IsValidEmailAddress(const GString& address);

// The whole message into the stream. False with an error text, and nothing
// written, when an address is refused; else true and an empty error text.
// File and path errors of attachments pass out as exceptions.
bool ComposeEmailMessage(const GString& recipientAddress, const GString& recipientName,
                         const GString& senderAddress, const GString& senderName, const GString& subject,
                         const GString& body, const GTable<GPathName>& attachments, GString& errorText,
                         GOutStream& out);

// The pieces of both shapes. WriteEmailHeaders throws GNException 10111030
// for a refused address before writing anything.
void WriteEmailHeaders(GOutStream& out, const GString& recipientAddress, const GString& recipientName,
                       const GString& senderAddress, const GString& senderName, const GString& subject);
void WriteTextOnlyHeaders(GOutStream& out);
void WriteMultipartHeaders(GOutStream& out);
void WriteTextPart(GOutStream& out, const GString& body);
void WriteAttachmentPart(GOutStream& out, const GPathName& path);
void WriteClosingBoundary(GOutStream& out);
void WriteLineEnd(GOutStream& out);

// Split shape: the MIME header block appended to block, and the body file.
void BuildMultipartHeaderBlock(GBuffer& block);
void WriteMultipartBodyFile(const GPathName& file, const GString& body, const GTable<GPathName>& attachments);
