/*
 * Recognises formats by signatures and structure fields in the first 4096 bytes. DetectKind and
 * IsOfKind work on a clone, collect the header bytes and, where needed, the length in a Sample,
 * and pass it to ApplyTest, which maps a kind to its predicate. DetectKind tries the kinds in a
 * fixed order and the first match wins. IsOfKind runs a single test, so one stream can pass it for
 * several kinds.
 */
#include "foundation/io/GStreamSniffer.h"

#include "foundation/io/StreamUtilities.h"
#include "foundation/io/detail/ReadFully.h"
#include "foundation/errors/GStringSource.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace
{
constexpr int kHeaderSize = 4096;

std::unique_ptr<GInStream> CloneOf(GInStream& stream)
{
    return std::unique_ptr<GInStream>(stream.Clone());
}

void ReadHeader(GInStream& stream, GBuffer& header)
{
    // Starts at the front wherever the clone stood. Afterwards the clone stands behind the header,
    // so later readers must rewind first.
    stream.Rewind();
    GBuffer scratch;
    bool ended = false;
    GStreamDetail::ReadFully(stream, header, kHeaderSize, scratch, ended);
}

// The bytes read and the stream's length; tests never look past the bytes.
struct Sample
{
    // Only a view: the header buffer it points into must outlive the Sample.
    std::string_view bytes;
    // Stays 0 in IsOfKind unless KindNeedsLength names the kind.
    long long length = 0;

    int Size() const { return static_cast<int>(bytes.size()); }
    // The cast keeps bytes from 0x80 up positive. The index is not checked, so the tests compare
    // Size() before they read at fixed offsets.
    unsigned Byte(int i) const { return static_cast<unsigned char>(bytes[static_cast<size_t>(i)]); }
    bool StartsWith(std::string_view prefix) const { return bytes.substr(0, prefix.size()) == prefix; }
    size_t Find(std::string_view what, size_t from = 0) const { return bytes.find(what, from); }
    bool Contains(std::string_view what) const { return Find(what) != std::string_view::npos; }
    std::uint32_t BE32(int at) const
    {
        return (std::uint32_t(Byte(at)) << 24) | (std::uint32_t(Byte(at + 1)) << 16) |
               (std::uint32_t(Byte(at + 2)) << 8) | std::uint32_t(Byte(at + 3));
    }
    std::uint32_t LE32(int at) const
    {
        return std::uint32_t(Byte(at)) | (std::uint32_t(Byte(at + 1)) << 8) |
               (std::uint32_t(Byte(at + 2)) << 16) | (std::uint32_t(Byte(at + 3)) << 24);
    }
    unsigned BE16(int at) const { return (Byte(at) << 8) | Byte(at + 1); }

    // A table of an OpenType or TrueType directory counts as present when
    // its first record lies within the bytes read and points below the
    // length; records past the bytes read count as absent.
    bool HasTable(std::string_view tag) const
    {
        const int count = static_cast<int>(BE16(4));
        for (int i = 0; i < count; ++i)
        {
            // Records of 16 bytes follow a 12-byte header, so record 2 starts at 44. The 4096
            // header bytes hold at most 255 whole records.
            const int record = 12 + 16 * i;
            if (record + 16 > Size())
                return false;
            // The tag is at the start of the record and the table's offset at byte 8. The first
            // record with the tag decides, even if a later one would pass.
            if (bytes.substr(static_cast<size_t>(record), 4) == tag)
                return BE32(record + 8) < length;
        }
        return false;
    }
};

constexpr std::string_view kType1Markers[] = {"%!PS-AdobeFont", "%!FontType1"};
constexpr std::string_view kWindowsPlaceholder =
    "%This file serves as a place holder in the Windows font registry";

bool IsPDF(const Sample& s)
{
    const size_t at = s.Find("%PDF-");
    // Other bytes may come before the marker: a first occurrence at 1019 is accepted, one at 1020
    // is not.
    return at != std::string_view::npos && at < 1020;
}

bool IsCMap(const Sample& s)
{
    const size_t at = s.Find("%!PS-Adobe-");
    // The search goes on behind the 11 characters of the first marker, so the resource name must
    // follow it.
    return at != std::string_view::npos && s.Find("Resource-CMap", at + 11) != std::string_view::npos;
}

bool HasType1Marker(const Sample& s)
{
    for (std::string_view marker : kType1Markers)
        if (s.Contains(marker))
            return true;
    return false;
}

// Such a font can pass IsType1 as well, so DetectKind has to ask for this kind before the two
// plain Type 1 kinds.
bool IsMMType1(const Sample& s)
{
    return HasType1Marker(s) && s.Contains("BlendDesignPositions");
}

bool IsType1(const Sample& s, bool windows)
{
    if (!HasType1Marker(s) || s.Contains(kWindowsPlaceholder) || s.Size() < 1)
        return false;
    // A first byte of 0x80, which opens a PFB segment, means the Windows kind. With any other
    // first byte only the call with windows false succeeds, so no stream is both.
    return (s.Byte(0) == 0x80) == windows;
}

bool IsType1MacSFNT(const Sample& s)
{
    if (s.Size() <= 6 || !s.StartsWith("typ1"))
        return false;
    const unsigned count = s.BE16(4);
    // The count must fit the stream at 16 bytes each: a count of 10 needs a length above 160.
    return count != 0 && 16LL * count < s.length;
}

bool IsTrueTypeCollection(const Sample& s)
{
    return s.Size() > 16 && s.StartsWith("ttcf") && s.BE32(8) < s.length;
}

// Kind 14, 15 or 16, or 0 when the directory test fails.
int OpenTypeKind(const Sample& s)
{
    if (s.Size() < 13)
        return 0;
    const bool cff = s.StartsWith("OTTO");
    // The first two bytes of the version number 00 01 00 00.
    const bool trueType = s.Byte(0) == 0 && s.Byte(1) == 1;
    if (!cff && !trueType)
        return 0;
    const long long count = s.BE16(4);
    // At least eight tables are needed, and their 16-byte records must take up less than the
    // stream's length. This turns away most random data before the tables are looked up.
    if (count <= 7 || 16 * count >= s.length)
        return 0;
    const bool hasCFF = s.HasTable("CFF ");
    const bool hasGlyphs = s.HasTable("glyf") && s.HasTable("loca");
    // The signature decides which outlines are required: "OTTO" needs the CFF table, the other
    // form needs both glyf and loca.
    if (cff ? !hasCFF : !hasGlyphs)
        return 0;
    for (std::string_view tag : {"cmap", "head", "hhea", "hmtx", "maxp", "post"})
        if (!s.HasTable(tag))
            return 0;
    // Outlines of the other sort on top of the required ones give the combined kind under either
    // signature. An "OTTO" font with only glyf but no loca stays kOpenTypeCFF.
    if (cff)
        return hasGlyphs ? GStreamSniffer::kOpenTypeCFFTrueType : GStreamSniffer::kOpenTypeCFF;
    return hasCFF ? GStreamSniffer::kOpenTypeCFFTrueType : GStreamSniffer::kTrueType;
}

bool IsTrueTypeMac(const Sample& s)
{
    if (s.Size() <= 12 || !s.StartsWith("true"))
        return false;
    const long long count = s.BE16(4);
    // The nine tables looked up below cannot all be there with a count of eight or less.
    if (count <= 8 || 16 * count >= s.length)
        return false;
    for (std::string_view tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
        if (!s.HasTable(tag))
            return false;
    return true;
}

bool IsEPS(const Sample& s, GInStream& stream)
{
    // Declared outside the block because text may point into it until the end of the function.
    GBuffer section;
    std::string_view text = s.bytes;
    if (s.Size() >= 9 && s.Byte(0) == 0xC5 && s.Byte(1) == 0xD0 && s.Byte(2) == 0xD3 && s.Byte(3) == 0xC6)
    {
        // EPS with an embedded preview: the PostScript section starts at
        // the offset stored in the binary header.
        const long long offset = s.LE32(4);
        // The header read has moved the clone, while the stored offset counts from the start of
        // the stream.
        stream.Rewind();
        // A Skip that falls short, as with an offset past the end, fails the test.
        if (stream.Skip(offset) != offset)
            return false;
        GBuffer scratch;
        bool ended = false;
        GStreamDetail::ReadFully(stream, section, kHeaderSize, scratch, ended);
        text = std::string_view(section.GetData(), static_cast<size_t>(section.GetLength()));
    }
    const size_t start = text.find("%!PS-Adobe");
    if (start == std::string_view::npos)
        return false;
    // The marker line must end within the bytes at hand; a line that is cut off counts as no
    // match.
    const size_t lineEnd = text.find_first_of("\r\n", start);
    if (lineEnd == std::string_view::npos)
        return false;
    // EPSF has to stand on the marker's own line: "%!PS-Adobe-3.0 EPSF-3.0" passes, an EPSF on the
    // next line does not.
    return text.substr(start, lineEnd - start).find("EPSF") != std::string_view::npos;
}

// Holds for whatever passes IsCMap and for EPS without a binary header, so a true result alone
// does not mean a plain PostScript document.
bool IsPostScript(const Sample& s)
{
    return s.Contains("%!PS-Adobe");
}

bool IsJPG(const Sample& s)
{
    return s.Size() >= 4 && s.Byte(0) == 0xFF && s.Byte(1) == 0xD8 && s.Byte(2) == 0xFF;
}

bool IsGIF(const Sample& s)
{
    return s.StartsWith("GIF87a") || s.StartsWith("GIF89a");
}

bool IsTIFF(const Sample& s)
{
    // The explicit length 4 is needed because the signatures contain a zero byte. Built from the
    // bare literal, the first view would end after "MM".
    return s.Size() >= 4 &&
           (s.StartsWith(std::string_view("MM\0*", 4)) || s.StartsWith(std::string_view("II*\0", 4)));
}

bool IsBitmap(const Sample& s)
{
    // The little-endian file size at offset 2 must equal the real length: a bitmap of 70 bytes
    // stores 46 00 00 00 there.
    return s.Size() >= 6 && s.LE32(2) == s.length;
}

bool IsPNG(const Sample& s)
{
    return s.Size() >= 8 && s.StartsWith("\x89PNG\r\n\x1a\n");
}

bool IsICCProfile(const Sample& s)
{
    // A profile begins with its own size in big-endian order: 3144 bytes are stored as 00 00 0C
    // 48.
    return s.length >= 127 && s.Size() >= 4 && s.BE32(0) == s.length;
}

bool IsFontMetrics(const Sample& s)
{
    return s.Contains("StartFontMetrics");
}

bool IsXML(const Sample& s)
{
    return s.StartsWith("<?xml ");
}

// Spares IsOfKind a skip through the whole stream for the other kinds. A test that reads
// Sample::length must have its kind covered here, or it compares with 0. The range depends on the
// numeric order of the enum.
bool KindNeedsLength(int kind)
{
    return kind == GStreamSniffer::kBitmap ||
           (kind >= GStreamSniffer::kOpenTypeCFF && kind <= GStreamSniffer::kICCProfile);
}

bool ApplyTest(int kind, const Sample& s, GInStream& stream)
{
    switch (kind)
    {
    case GStreamSniffer::kPDF:
        return IsPDF(s);
    case GStreamSniffer::kPostScript:
        return IsPostScript(s);
    case GStreamSniffer::kEPS:
        return IsEPS(s, stream);
    case GStreamSniffer::kJPG:
        return IsJPG(s);
    case GStreamSniffer::kGIF:
        return IsGIF(s);
    case GStreamSniffer::kTIFF:
        return IsTIFF(s);
    case GStreamSniffer::kBitmap:
        return IsBitmap(s);
    case GStreamSniffer::kPNG:
        return IsPNG(s);
    case GStreamSniffer::kCMap:
        return IsCMap(s);
    case GStreamSniffer::kMMType1:
        return IsMMType1(s);
    case GStreamSniffer::kWinType1:
        return IsType1(s, true);
    case GStreamSniffer::kPSType1:
        return IsType1(s, false);
    case GStreamSniffer::kOpenTypeCFF:
    case GStreamSniffer::kTrueType:
    case GStreamSniffer::kOpenTypeCFFTrueType:
        // One function tells these three kinds apart, so its answer is compared with the kind
        // asked for.
        return OpenTypeKind(s) == kind;
    case GStreamSniffer::kTrueTypeCollection:
        return IsTrueTypeCollection(s);
    case GStreamSniffer::kType1MacSFNT:
        return IsType1MacSFNT(s);
    case GStreamSniffer::kTrueTypeMac:
        return IsTrueTypeMac(s);
    case GStreamSniffer::kICCProfile:
        return IsICCProfile(s);
    case GStreamSniffer::kFontMetrics:
        return IsFontMetrics(s);
    case GStreamSniffer::kXML:
        return IsXML(s);
    default:
        return false;
    }
}
} // namespace

int GStreamSniffer::DetectKind(GInStream& stream)
{
    std::unique_ptr<GInStream> clone = CloneOf(stream);
    if (!clone)
        return kNotImplemented;

    Sample s;
    // Measuring comes first so that an empty stream is reported before a header is read.
    // GetStreamLength leaves the clone rewound.
    s.length = GetStreamLength(*clone);
    if (s.length == 0)
        return kEmpty;
    GBuffer header;
    ReadHeader(*clone, header);
    s.bytes = std::string_view(header.GetData(), static_cast<size_t>(header.GetLength()));

    // Fonts before images, EPS before plain PostScript.
    static constexpr int kOrder[] = {kPDF,     kCMap,         kMMType1,           kWinType1,
                                     kPSType1, kType1MacSFNT, kTrueTypeCollection};
    for (int kind : kOrder)
        if (ApplyTest(kind, s, *clone))
            return kind;
    // Called directly because one pass returns whichever of the three kinds fits; going through
    // ApplyTest would repeat the table lookups for each.
    if (const int openType = OpenTypeKind(s); openType != 0)
        return openType;
    static constexpr int kRest[] = {kTrueTypeMac, kEPS, kPostScript, kJPG,         kGIF, kTIFF,
                                    kBitmap,      kPNG, kICCProfile, kFontMetrics, kXML};
    for (int kind : kRest)
        if (ApplyTest(kind, s, *clone))
            return kind;
    return kNotImplemented;
}

bool GStreamSniffer::IsOfKind(GInStream& stream, int kind)
{
    if (kind < kPDF || kind > kXML)
        return false;
    std::unique_ptr<GInStream> clone = CloneOf(stream);
    if (!clone)
        return false;
    GBuffer header;
    ReadHeader(*clone, header);
    // GetStreamLength counts from the current position. Without this rewind a stream of 10000
    // bytes would measure 5904 after a full header read.
    clone->Rewind();
    Sample s;
    s.bytes = std::string_view(header.GetData(), static_cast<size_t>(header.GetLength()));
    if (KindNeedsLength(kind))
        s.length = GetStreamLength(*clone);
    return ApplyTest(kind, s, *clone);
}

const GString& GStreamSniffer::GetKindName(int kind)
{
    static constexpr int kMessageIDs[] = {7201, 7202, 7203, 7204, 7205, 7206, 7207, 7208,
                                          7209, 7224, 7210, 7211, 7212, 7213, 7214, 7215,
                                          7216, 7217, 7218, 7219, 7221, 7222, 7223};
    // The table is indexed by kind and must follow the enum's order, though the message numbers do
    // not run in step: kind 9 gives 7224 and kind 10 gives 7210.
    const int id = kind >= 0 && kind <= kXML ? kMessageIDs[kind] : 7100;
    return GStringSource::GetString(id);
}
