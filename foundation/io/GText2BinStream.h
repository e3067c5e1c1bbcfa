#pragma once

#include "foundation/io/GOutStream.h"

#include <memory>

class GEncoding;
class GString;

// Writes text into a byte stream in a chosen encoding: plain texts, quoted
// tokens with escapes, and the platform line end. A UTF-16 writer asked for
// a byte-order mark starts with FF FE. Nothing is buffered here.
class GText2BinStream : public GOutStream
{
public:
    GText2BinStream(GOutStream& target, GEncoding* encoding, bool writeByteOrderMark);
    GText2BinStream(std::unique_ptr<GOutStream> target, GEncoding* encoding, bool writeByteOrderMark);
    ~GText2BinStream() override;

    // Raw bytes, unchanged.
    int Write(const GBuffer& data) override;
    void Flush() override;

    void WriteString(const GString& text);
    // A zero-terminated ASCII text.
    void WriteString(const char* text);
    void WriteLineEnd();
    // The text between double quotes, with tab, line ends, quote and
    // backslash escaped.
    void WriteQuotedString(const GString& text);

    GEncoding* GetEncoding() const { return mEncoding; }

private:
    void Start(bool writeByteOrderMark);

    GEncoding* mEncoding;
    GOutStream* mTarget;
    bool mOwnsTarget;
    bool mWriteCR = false;
    bool mWriteLF = true;
    GBuffer mCR;
    GBuffer mLF;
    GBuffer mScratch;
};
