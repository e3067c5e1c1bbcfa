/*
 * Checks how a stream's content is classified into numbered kinds from its marks, its length and,
 * for fonts, its table directory. Contents are built as byte strings and wrapped in a memory
 * stream, then given either to the detection that picks one kind or to the test for one given
 * kind. A content may pass several single tests, so the order of preference in the detection
 * matters: an EPS text passes 3 and 4 but is detected as 4. The remaining tests cover the caller's
 * stream position and the kind names, which come from the string manager and need a started
 * foundation.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GStreamSniffer.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GString.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using buffer_test::Bytes;

// The content is a std::string so that it can hold zero bytes; a literal with a zero inside must
// be given with its length or it would be cut there. The buffer is declared before the stream and
// so outlives it.
int Detect(const std::string& content)
{
    GBuffer data = Bytes(content);
    GMemoryInStream memory(data);
    return GStreamSniffer::DetectKind(memory);
}

bool IsOf(const std::string& content, int kind)
{
    GBuffer data = Bytes(content);
    GMemoryInStream memory(data);
    return GStreamSniffer::IsOfKind(memory, kind);
}

std::string BE16(unsigned v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
// High byte first: 0x10000 gives 00 01 00 00.
std::string BE32(unsigned v)
{
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}
// Low byte first: 1000 is 0x3E8 and gives E8 03 00 00.
std::string LE32(unsigned v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// An OpenType-style table directory: version tag, table count, records of
// tag and offset, padded to length bytes.
std::string Directory(const std::string& version, const std::vector<std::string>& tags, size_t length,
                      unsigned offset = 100)
{
    // The header takes 12 bytes and each record 16, so 8 tags fill 140 bytes. Each tag must have
    // exactly four characters, hence the blank in "CFF ", or the records after it would shift.
    std::string s = version + BE16(static_cast<unsigned>(tags.size())) + std::string(6, '\0');
    for (const std::string& tag : tags)
        s += tag + BE32(0) + BE32(offset) + BE32(16);
    // Only pads, never cuts; without the test the unsigned subtraction would wrap for a directory
    // longer than the requested length.
    if (s.size() < length)
        s += std::string(length - s.size(), '\0');
    return s;
}

const std::string kPNG("\x89PNG\r\n\x1a\n", 8);
} // namespace

TEST(StreamSniffer, DetectsEachKind)
{
    // The directory test wants more than 7 tables.
    const std::vector<std::string> common = {"cmap", "head", "hhea", "hmtx", "maxp", "post", "name"};
    // Adds the tags of one font kind to the seven common ones, so a single extra tag such as "CFF
    // " already makes 8 and passes the count.
    auto with = [&](std::vector<std::string> tags)
    {
        tags.insert(tags.end(), common.begin(), common.end());
        return tags;
    };
    // The sizes must agree with the numbers stored inside. The profile declares 128 and has 4 +
    // 124 bytes; the bitmap declares 1000 and has 2 + 4 + 994.
    std::string icc = BE32(128) + std::string(124, 'x');
    std::string bitmap = "??" + LE32(1000) + std::string(994, 'b');
    // The header's second field gives the start of the PostScript text: 4 + 4 + 4992 = 5000.
    std::string epsPreview = std::string("\xC5\xD0\xD3\xC6", 4) + LE32(5000) + std::string(4992, 'p') +
                             "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n";

    struct Case
    {
        const char* name;
        std::string content;
        int kind;
    };
    // Several rows sit on a limit. "%PDF-" at 1019 ends at byte 1024 and is found; one byte later
    // it is not. EPSF counts only on a first line that has an end. The 126-byte profile declares
    // its true length but is still too short.
    const Case cases[] = {
        {"empty", "", 1},
        {"one byte", "A", 0},
        {"pdf", "%PDF-1.7\n", 2},
        {"pdf at 1019", std::string(1019, ' ') + "%PDF-1.4", 2},
        {"pdf at 1020", std::string(1020, ' ') + "%PDF-1.4", 0},
        {"pdf after a PostScript line", "%!PS-Adobe-3.0\n%PDF-1.3", 2},
        {"postscript", "%!PS-Adobe-3.0\n%%Title: x\n", 3},
        {"eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n", 4},
        {"eps with CR", "%!PS-Adobe-2.0 EPSF-2.0\r%%End\r", 4},
        {"EPSF on the second line", "%!PS-Adobe-3.0\n%%EPSF\n", 3},
        {"EPSF without a line end", "%!PS-Adobe-3.0 EPSF-3.0", 3},
        {"eps with preview", epsPreview, 4},
        {"jpg", "\xFF\xD8\xFF\xE0", 5},
        {"jpg too short", "\xFF\xD8\xFF", 0},
        {"gif87", "GIF87a....", 6},
        {"gif89", "GIF89a", 6},
        {"gif other", "GIF88a....", 0},
        {"tiff big-endian", std::string("MM\0*", 4), 7},
        {"tiff little-endian", std::string("II*\0", 4), 7},
        {"bitmap", bitmap, 8},
        {"png", kPNG + "anything", 9},
        {"png signature only", kPNG, 9},
        {"png cut at 7", kPNG.substr(0, 7), 0},
        {"cmap", "%!PS-Adobe-3.0 Resource-CMap\n", 10},
        {"cmap mark before", "Resource-CMap %!PS-Adobe-3.0\n", 3},
        {"mm type1", "%!PS-AdobeFont-1.0: X\n/BlendDesignPositions", 11},
        {"win type1", "\x80\x01....%!PS-AdobeFont-1.0: X\n", 12},
        {"ps type1", "%!FontType1-1.0: X\n", 13},
        {"windows placeholder",
         "%!PS-AdobeFont-1.0\n%This file serves as a place holder in the Windows font registry", 3},
        {"otf cff", Directory("OTTO", with({"CFF "}), 1000), 14},
        {"truetype", Directory(std::string("\0\1\0\0", 4), with({"glyf", "loca"}), 1000), 15},
        {"otf both", Directory("OTTO", with({"CFF ", "glyf", "loca"}), 1000), 16},
        {"truetype with cff", Directory(std::string("\0\1\0\0", 4), with({"glyf", "loca", "CFF "}), 1000),
         16},
        {"otf missing post",
         Directory("OTTO", {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2"}, 1000), 0},
        {"otf of 7 tables", Directory("OTTO", {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "post"}, 1000),
         0},
        {"otf table past the end", Directory("OTTO", with({"CFF "}), 1000, 5000), 0},
        {"ttc", "ttcf" + BE32(0x10000) + BE32(12) + std::string(8, '\0'), 17},
        {"ttc offset past the end", "ttcf" + BE32(0x10000) + BE32(100) + std::string(8, '\0'), 0},
        {"typ1", "typ1" + BE16(1) + std::string(20, '\0'), 18},
        {"typ1 without tables", "typ1" + BE16(0) + std::string(20, '\0'), 0},
        {"truetype mac",
         Directory("true", {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"}, 1000),
         19},
        {"icc", icc, 20},
        {"icc of 126 bytes", BE32(126) + std::string(122, 'x'), 0},
        {"afm", "StartFontMetrics 4.1\n", 21},
        {"xml", "<?xml version=\"1.0\"?>", 22},
        {"xml without blank", "<?xml?>", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Detect(c.content), c.kind) << c.name;
        // Kinds 0 and 1 are results of the detection only; IsOfKind answers false for them, as the
        // next test checks.
        if (c.kind >= 2)
        {
            EXPECT_TRUE(IsOf(c.content, c.kind)) << c.name;
        }
    }
}

TEST(StreamSniffer, IsOfKindAppliesOneTest)
{
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n";
    EXPECT_TRUE(IsOf(eps, 3));
    EXPECT_TRUE(IsOf(eps, 4));
    EXPECT_EQ(Detect(eps), 4);
    EXPECT_FALSE(IsOf(eps, 2));
    // Empty content is detected as kind 1, yet asking for kind 1 is still false, as is asking for
    // a number outside the known kinds.
    for (int kind : {-1, 0, 1, 23, 100})
    {
        EXPECT_FALSE(IsOf("", kind));
        EXPECT_FALSE(IsOf("A", kind));
    }
    // A file of length 1000 whose bytes 2 to 5 hold 1000 is a bitmap whatever
    // its first bytes.
    const std::string bitmap = "%P" + LE32(1000) + std::string(994, 'b');
    EXPECT_TRUE(IsOf(bitmap, 8));
    EXPECT_EQ(Detect(bitmap), 8);
}

TEST(StreamSniffer, LeavesTheCallersStreamWhereItWas)
{
    const std::string pdf = "%PDF-1.7\n" + std::string(10000, 'x');
    GBuffer data = Bytes(pdf);
    GMemoryInStream memory(data);
    // Reading 3000 bytes moves past the 1024-byte buffer and away from the mark at offset 0.
    // Detection therefore has to look at the beginning of the stream again, and the next read must
    // continue at 3000.
    GBufferedInStreamDecorator decorator(memory, 1024);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 3000), 3000);
    EXPECT_EQ(GStreamSniffer::DetectKind(decorator), 2);
    EXPECT_TRUE(GStreamSniffer::IsOfKind(decorator, 2));
    ASSERT_EQ(decorator.Read(out, 5), 5);
    EXPECT_EQ(std::string(out.GetData(), 5), pdf.substr(3000, 5));
}

TEST(StreamSniffer, KindNamesComeFromTheStringManager)
{
    GBasicFramework foundation;
    GStringTable* english = GStringManager::GetOrCreateTable(GString("enUS"));
    ASSERT_NE(english, nullptr);
    // The file kinds register these texts; register them here when they are
    // not there yet (the first text registered under an ID stays).
    english->Add(7203, GString("Portable Document Format (PDF)"), nullptr);
    english->Add(7224, GString("PNG"), nullptr);
    EXPECT_EQ(GStreamSniffer::GetKindName(GStreamSniffer::kPDF), GString("Portable Document Format (PDF)"));
    EXPECT_EQ(GStreamSniffer::GetKindName(GStreamSniffer::kPNG), GString("PNG"));
    // Comparing addresses shows that the string manager's own object is returned, not a copy with
    // equal text. Numbers outside the known kinds, here 23 and -1, share the text under 7100.
    EXPECT_EQ(&GStreamSniffer::GetKindName(9), &GStringManager::GetString(7224));
    EXPECT_EQ(&GStreamSniffer::GetKindName(23), &GStringManager::GetString(7100));
    EXPECT_EQ(&GStreamSniffer::GetKindName(-1), &GStringManager::GetString(7100));
}
