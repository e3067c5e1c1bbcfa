#pragma once

#include "foundation/io/GBufferedInStream.h"

#include <cstdint>
#include <memory>
#include <vector>

class GEncoding;
class GString;

// Reads words, lines and double-quoted tokens out of a byte stream in the
// stream's encoding. The encoding is given or detected from a byte-order mark
// (FF FE and FE FF: UTF-16; EF BB BF: UTF-8; none: the system encoding).
// Line ends are CR, LF or CR LF. Quoted tokens use the escapes \t, \n, \",
// \' and \\. The reader looks ahead and puts back what it did not use, so it
// works on a buffered stream that can put back at least 512 bytes: a memory
// stream, or a decorator whose chunks hold 512 bytes or more.
class GBin2TextStream : public GInStream
{
public:
    // A word, line or quoted token longer than this many bytes is an error
    // (40290), so that endless input without a delimiter cannot fill memory.
    static constexpr int kMaxTokenBytes = 16 * 1024 * 1024;

    // A null encoding means: detect it at the stream's current position.
    GBin2TextStream(GBufferedInStream& source, GEncoding* encoding);
    GBin2TextStream(std::unique_ptr<GBufferedInStream> source, GEncoding* encoding);
    GBin2TextStream(const GBin2TextStream&) = delete;
    GBin2TextStream& operator=(const GBin2TextStream&) = delete;
    ~GBin2TextStream() override;

    // A reader cannot be copied: null.
    GInStream* Clone() const override;
    // Raw bytes of the source, unchanged.
    int Read(GBuffer& out, int count) override;
    // Does nothing.
    void Rewind() override;

    virtual int PutBack(int count);
    virtual void SetMark();
    virtual int ReturnToMark();

    // Sets the encoding up again at the current position when it differs
    // (null: detect).
    void SetEncoding(GEncoding* encoding);
    GEncoding* GetEncoding() const { return mEncoding; }

    // Skips blanks and tabs, and CR and LF too with the flag; returns the
    // number of units skipped.
    int SkipWhitespace(bool includeLineEnds);
    int SkipCharacters(const GString& set);

    // Each returns false only when the end of the data came first.
    bool ReadWord(GString& out);
    bool ReadLine(GString& out);
    // Reads up to the first unit of the delimiter set, which stays unread.
    bool ReadUpTo(const GString& delimiters, GString& out);
    // One double-quoted token with escapes; false when the next unit is not
    // a quote (nothing is consumed) or the token is not closed.
    bool ReadQuotedString(GString& out);
    // count units as text; the units read, -1 at the end of data.
    int ReadCharacters(int count, GString& out);

private:
    // Units of a set in their encoded form, for membership tests.
    struct UnitSet
    {
        bool small[256] = {};
        std::vector<std::uint16_t> large;
        // Up to kFewUnits distinct byte units, for scanning a block at a
        // time; count 0 when the set holds more or wider units.
        static constexpr int kFewUnits = 4;
        unsigned char few[kFewUnits] = {};
        // Each of them repeated over a block of 16.
        alignas(16) unsigned char fewBlocks[kFewUnits][16] = {};
        int fewCount = 0;
        bool Contains(unsigned unit) const;
        void Build(const GBuffer& encoded, int unitWidth);
    };

    void SetUpEncoding(GEncoding* encoding);
    // Byte-swaps pairs when the stream runs opposite to the machine's order;
    // returns the whole units of the piece.
    int PrepareUnits(GBuffer& piece, int got);
    unsigned UnitAt(const GBuffer& piece, int index) const;
    void AppendUnit(GBuffer& to, unsigned unit) const;
    // With lineEnd set, a line end found in the piece read last is consumed
    // too (CR LF as one) and lineEnd stays true; otherwise it becomes false.
    bool ReadUpToSet(const UnitSet& set, GString& out, bool* lineEnd = nullptr);
    // The same on the bytes the source holds in memory, when the token ends
    // among them; false, with nothing consumed, otherwise.
    bool ReadUpToSetInPlace(const UnitSet& set, GString& out, bool* lineEnd);
    // The first unit of the piece (unit width 1) that is in the set, or -1;
    // notPlain gets 1 when a unit before it is not printable ASCII or tab.
    static int FindInPiece(const UnitSet& set, const unsigned char* p, int units, unsigned& notPlain);
    int SkipSet(const UnitSet& set);
    // UTF-8 only: whether the first found bytes of the piece are known to be
    // valid because they equal a span of the window that lies between
    // character boundaries. The piece's first used bytes were consumed. On
    // a miss the window becomes the piece, validated as a whole, and is
    // asked again: one validation serves the lines of a whole piece.
    bool IsKnownValid(const unsigned char* piece, int got, int found, int used);
    bool MatchesWindow(const unsigned char* piece, int found, int used);
    // Reads one unit; returns the bytes delivered (a whole unit or less).
    int ReadUnit(unsigned& unit);

    GBuffer mWhiteSpace;
    GBuffer mBlanks;
    GBuffer mLineEnds;
    GBuffer mQuote;
    GBuffer mCR;
    GBuffer mLF;
    GBuffer mPieceBuffer;
    GBuffer mTokenBuffer;
    // Bytes read before that were valid UTF-8 without a zero byte, ending at
    // a character boundary, and where the source stands in them.
    GBuffer mValidWindow;
    int mWindowAt = 0;
    bool mUseWindow = false;
    GBufferedInStream* mSource;
    bool mOwnsSource;
    GEncoding* mEncoding = nullptr;
    bool mSwapBytes = false;
    bool mWideUnits = false;
    int mUnitWidth = 1;

    UnitSet mWhiteSpaceSet;
    UnitSet mBlankSet;
    UnitSet mLineEndSet;
    unsigned mCRUnit = 13;
    unsigned mLFUnit = 10;
    unsigned mQuoteUnit = 34;
    // Set when the encoding takes printable ASCII (tab, 0x20 to 0x7E) as
    // valid text byte by byte; a line of only such bytes then needs no
    // validity test.
    bool mPlainASCIIIsValid = false;
    GBuffer mUnitBuffer;
};
