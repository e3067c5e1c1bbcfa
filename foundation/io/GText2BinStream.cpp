/*
 * Turns text into the bytes of one encoding and hands them straight to the target stream. Both
 * constructors run Start, which writes the optional mark ahead of everything else and encodes CR
 * and LF once, so WriteLineEnd only forwards ready bytes. Quoted text is escaped first and then
 * takes the same path as plain text. A target passed by reference must outlive the writer.
 */
#include "foundation/io/GText2BinStream.h"

#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GStringUtilities.h"
#include "foundation/text/GUnicodeEncoding.h"

GText2BinStream::GText2BinStream(GOutStream& target, GEncoding* encoding, bool writeByteOrderMark)
    : mEncoding(encoding), mTarget(&target), mOwnsTarget(false)
{
    Start(writeByteOrderMark);
}

GText2BinStream::GText2BinStream(std::unique_ptr<GOutStream> target, GEncoding* encoding,
                                 bool writeByteOrderMark)
    : mEncoding(encoding), mTarget(target.release()), mOwnsTarget(true)
{
    Start(writeByteOrderMark);
}

GText2BinStream::~GText2BinStream()
{
    if (mOwnsTarget)
        delete mTarget;
}

void GText2BinStream::Start(bool writeByteOrderMark)
{
    // The line end is the platform's (LF here), fixed for the writer's life.
    mWriteCR = GetPlatformLineEndCR() == 1;
    mWriteLF = GetPlatformLineEndLF();

    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Encodings are matched by name, so a different object with the same name gets the mark too. A
    // null encoding gets none.
    if (writeByteOrderMark && mEncoding != nullptr && unicode != nullptr &&
        mEncoding->GetName() == unicode->GetName())
    {
        // UTF-16 is written in the machine's (little-endian) byte order.
        static const char kMark[] = {'\xFF', '\xFE'};
        mTarget->Write(GBuffer(kMark, 2));
    }
    // Kept in encoded form because the bytes depend on the encoding: in UTF-16 a line feed is 0A
    // 00.
    mCR = GString("\r").GetBytes(mEncoding);
    mLF = GString("\n").GetBytes(mEncoding);
}

int GText2BinStream::Write(const GBuffer& data)
{
    return mTarget->Write(data);
}

void GText2BinStream::Flush()
{
    mTarget->Flush();
}

void GText2BinStream::WriteString(const GString& text)
{
    // Text already in the target encoding (or plain ASCII bound for UTF-8)
    // goes over as it is.
    const GEncoding* encoding = text.GetEncoding();
    // For ASCII text bound for UTF-8 the bytes themselves are checked as well as the encoding; if
    // the check fails, the text is converted below.
    if (encoding != nullptr && (encoding == mEncoding ||
                                (mEncoding == GUTF8Encoding::GetInstance() &&
                                 encoding == GASCIIEncoding::GetInstance() && IsASCIIText(text.GetBuffer()))))
    {
        mTarget->Write(text.GetBuffer());
        return;
    }
    // mScratch is reused by each conversion, so two threads must not write text through one writer
    // at the same time.
    text.GetBytes(mScratch, mEncoding);
    mTarget->Write(mScratch);
}

void GText2BinStream::WriteString(const char* text)
{
    WriteString(GString(text));
}

void GText2BinStream::WriteLineEnd()
{
    if (mWriteCR)
        mTarget->Write(mCR);
    if (mWriteLF)
        mTarget->Write(mLF);
}

void GText2BinStream::WriteQuotedString(const GString& text)
{
    // QuoteString changes its argument, so it works on a copy.
    GString quoted(text);
    QuoteString(quoted);
    WriteString(quoted);
}
