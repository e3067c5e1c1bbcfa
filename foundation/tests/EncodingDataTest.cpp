// The generated built-in tables: their counts and the published values that
// the encodings depend on.

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text/generated/GCodeTableData.h"
#include "foundation/text/generated/GCompatibilityData.h"
#include "foundation/text/generated/GGlyphListData.h"

namespace
{
// Zero marks a code that the encoding lacks, so adding the comparison result counts the filled
// cells of each column. These are counts of codes, not of distinct names: space has two rows with
// a Mac Roman code, 0x20 and 0xCA, and both count toward the 208.
TEST(EncodingDataTest, LatinTableColumnsHaveThePublishedCounts)
{
    int standard = 0, macRoman = 0, winAnsi = 0, pdfDoc = 0;
    for (const GLatinCodeRow& row : gLatinCodeTable)
    {
        standard += row.standardCode != 0;
        macRoman += row.macRomanCode != 0;
        winAnsi += row.winAnsiCode != 0;
        pdfDoc += row.pdfDocCode != 0;
    }
    EXPECT_EQ(kLatinCodeRowCount, 231);
    EXPECT_EQ(standard, 149);
    EXPECT_EQ(macRoman, 208);
    EXPECT_EQ(winAnsi, 218);
    EXPECT_EQ(pdfDoc, 229);
    EXPECT_EQ(kExpertCodeRowCount, 165);
}

TEST(EncodingDataTest, LatinTableIsSortedByNameWithTheTwoNoteRowsLast)
{
    // The bound leaves out the last two rows, which break the order: with 231 rows, the last pair
    // compared is 227 and 228. The strict comparison also rules out a repeated name among the
    // sorted rows.
    for (int i = 1; i < kLatinCodeRowCount - 2; ++i)
        EXPECT_LT(std::strcmp(gLatinCodeTable[i - 1].glyphName, gLatinCodeTable[i].glyphName), 0) << i;

    // The two closing rows give a second code to a name that already has a row in the sorted part.
    // A zero here means that the encoding has no second code, not that it lacks the glyph.
    const GLatinCodeRow& space = gLatinCodeTable[kLatinCodeRowCount - 2];
    EXPECT_STREQ(space.glyphName, "space");
    EXPECT_EQ(space.standardCode, 0);
    EXPECT_EQ(space.macRomanCode, 0xCA);
    EXPECT_EQ(space.winAnsiCode, 0xA0);
    EXPECT_EQ(space.pdfDocCode, 0);
    const GLatinCodeRow& hyphen = gLatinCodeTable[kLatinCodeRowCount - 1];
    EXPECT_STREQ(hyphen.glyphName, "hyphen");
    EXPECT_EQ(hyphen.winAnsiCode, 0xAD);
    EXPECT_EQ(hyphen.standardCode + hyphen.macRomanCode + hyphen.pdfDocCode, 0);
}

TEST(EncodingDataTest, LatinTableSamples)
{
    struct Row
    {
        const char* name;
        int standard, macRoman, winAnsi, pdfDoc;
    };
    const Row expected[] = {
        {"bullet", 0xB7, 0xA5, 0x95, 0x80},      {"quoteright", 0x27, 0xD5, 0x92, 0x90},
        {"quotesingle", 0xA9, 0x27, 0x27, 0x27}, {"Euro", 0, 0, 0x80, 0xA0},
        {"currency", 0xA8, 0xDB, 0xA4, 0xA4},    {"breve", 0xC6, 0xF9, 0, 0x18},
        {"space", 0x20, 0x20, 0x20, 0x20},       {"minus", 0, 0, 0, 0x8A},
    };
    for (const Row& want : expected)
    {
        // The search takes the first row with the name. That matters for space, which occurs
        // twice: the sorted row with 0x20 must be found before the closing row with 0xCA and 0xA0.
        const GLatinCodeRow* found = nullptr;
        for (const GLatinCodeRow& row : gLatinCodeTable)
            if (std::strcmp(row.glyphName, want.name) == 0)
            {
                found = &row;
                break;
            }
        ASSERT_NE(found, nullptr) << want.name;
        EXPECT_EQ(found->standardCode, want.standard) << want.name;
        EXPECT_EQ(found->macRomanCode, want.macRoman) << want.name;
        EXPECT_EQ(found->winAnsiCode, want.winAnsi) << want.name;
        EXPECT_EQ(found->pdfDocCode, want.pdfDoc) << want.name;
    }
    bool aeSmall = false;
    // Name and code have to match in the same row, so a table with both values in different rows
    // would still fail.
    for (const GExpertCodeRow& row : gExpertCodeTable)
        aeSmall |= std::strcmp(row.glyphName, "AEsmall") == 0 && row.macExpertCode == 0xBE;
    EXPECT_TRUE(aeSmall);
}

TEST(EncodingDataTest, GlyphListHasTheAGLThenTheDingbatPairs)
{
    int records = 0;
    // A null name ends the list, so the walk finds the length without the count constant and the
    // two can be checked against each other. The end record also carries code 0.
    while (gGlyphList[records].name != nullptr)
        ++records;
    EXPECT_EQ(records, 4650);
    EXPECT_EQ(kGlyphListCount, 4650);
    EXPECT_EQ(gGlyphList[records].code, 0u);

    ASSERT_EQ(kGlyphListAGLCount, 4276);
    EXPECT_STREQ(gGlyphList[0].name, "A");
    EXPECT_EQ(gGlyphList[0].code, 0x0041u);
    EXPECT_STREQ(gGlyphList[kGlyphListAGLCount - 1].name, "zukatakana");
    EXPECT_EQ(gGlyphList[kGlyphListAGLCount - 1].code, 0x30BAu);

    // Counts entries whose value does not fit in 16 bits; these hold two code units in one number,
    // as the dalethatafpatah test below spells out.
    int packed = 0;
    std::map<unsigned int, int> aglNames;
    for (int i = 0; i < kGlyphListAGLCount; ++i)
    {
        if (i > 0)
        {
            // Strict order within the first part allows a binary search there and excludes equal
            // names. The dingbat part is not held to this order.
            EXPECT_LT(std::strcmp(gGlyphList[i - 1].name, gGlyphList[i].name), 0) << gGlyphList[i].name;
        }
        packed += gGlyphList[i].code > 0xFFFF;
        ++aglNames[gGlyphList[i].code];
    }
    EXPECT_EQ(packed, 76);
    int aglShared = 0;
    // Counts codes that have more than one name, not the names themselves: a code with three names
    // adds one.
    for (const auto& entry : aglNames)
        aglShared += entry.second > 1;
    EXPECT_EQ(aglShared, 408);

    // Each dingbat code comes twice: its character name, then the font's name.
    EXPECT_EQ(records - kGlyphListAGLCount, 2 * 187);
    EXPECT_STREQ(gGlyphList[kGlyphListAGLCount].name, "UPPER BLADE SCISSORS");
    EXPECT_STREQ(gGlyphList[kGlyphListAGLCount + 1].name, "a1");
    EXPECT_EQ(gGlyphList[kGlyphListAGLCount].code, 0x2701u);
    EXPECT_STREQ(gGlyphList[records - 1].name, "a191");
    EXPECT_EQ(gGlyphList[records - 1].code, 0x27BEu);
    // Steps over the pairs, so the index stays on the character name and the next record is the
    // font's name. The 374 records checked above make an even number, which keeps the second index
    // inside the list.
    for (int i = kGlyphListAGLCount; i < records; i += 2)
        EXPECT_EQ(gGlyphList[i].code, gGlyphList[i + 1].code) << gGlyphList[i + 1].name;

    std::set<std::string> names;
    std::map<unsigned int, int> allNames;
    for (int i = 0; i < records; ++i)
    {
        // The insertion reports false for a name seen before, so a name must be unique across both
        // parts and a lookup by name has one answer.
        EXPECT_TRUE(names.insert(gGlyphList[i].name).second) << gGlyphList[i].name;
        ++allNames[gGlyphList[i].code];
    }
    int shared = 0;
    // The total is below 408 + 187 = 595 because a code counts once, however many names the two
    // parts give it.
    for (const auto& entry : allNames)
        shared += entry.second > 1;
    EXPECT_EQ(shared, 588);
}

TEST(EncodingDataTest, TwoCodePointNamesArePackedHighUnitFirst)
{
    bool found = false;
    for (int i = 0; i < kGlyphListAGLCount; ++i)
        if (std::strcmp(gGlyphList[i].name, "dalethatafpatah") == 0)
        {
            found = true;
            // The first unit, 0x05D3, fills the high 16 bits and the second, 0x05B2, the low 16
            // bits.
            EXPECT_EQ(gGlyphList[i].code, 0x05D305B2u);
        }
    EXPECT_TRUE(found);
}

// Scans for the key up to the record with a null mapping and copies the zero-terminated units. An
// unknown key gives an empty vector, which cannot be confused with a stored mapping because the
// test below requires a first unit other than zero.
std::vector<unsigned short> Mapping(unsigned int key)
{
    for (const GCompatibilityPair* p = gCompatibilityPairs; p->mapping != nullptr; ++p)
        if (p->key == key)
        {
            std::vector<unsigned short> units;
            for (const char16_t* u = p->mapping; *u != 0; ++u)
                units.push_back(static_cast<unsigned short>(*u));
            return units;
        }
    return {};
}

TEST(EncodingDataTest, CompatibilityPairs)
{
    int count = 0;
    unsigned int previous = 0;
    for (const GCompatibilityPair* p = gCompatibilityPairs; p->mapping != nullptr; ++p)
    {
        // Starting from zero, this demands strictly ascending keys and also keeps key 0 out of the
        // real entries, so it stays free for the end record.
        EXPECT_GT(p->key, previous);
        EXPECT_NE(p->mapping[0], 0) << std::hex << p->key;
        previous = p->key;
        ++count;
    }
    EXPECT_EQ(count, 675);
    EXPECT_EQ(kCompatibilityPairCount, 675);
    EXPECT_EQ(gCompatibilityPairs[count].key, 0u);

    using Units = std::vector<unsigned short>;
    EXPECT_EQ(Mapping(0x00A8), (Units{0x0020, 0x0308}));
    EXPECT_EQ(Mapping(0x00B5), (Units{0x03BC}));
    EXPECT_EQ(Mapping(0x01C4), (Units{0x0044, 0x017D}));
    EXPECT_EQ(Mapping(0xFB01), (Units{0x0066, 0x0069}));
    EXPECT_EQ(Mapping(0x2026), (Units{0x002E, 0x002E, 0x002E}));
    EXPECT_EQ(Mapping(0x00A0), (Units{0x0020}));
    EXPECT_EQ(Mapping(0x00AD), (Units{0x002D}));
    EXPECT_EQ(Mapping(0x2A0C), (Units{0x222B, 0x222B, 0x222B, 0x222B}));
    EXPECT_TRUE(Mapping(0x0041).empty());
}

TEST(EncodingDataTest, MacRomanUnicodeTable)
{
    EXPECT_EQ(gMacRomanUnicode[0x00], 0);
    for (int b = 1; b < 0x80; ++b)
        EXPECT_EQ(gMacRomanUnicode[b], b);
    // The second space code gives a plain space, in step with the closing space row of the Latin
    // table.
    EXPECT_EQ(gMacRomanUnicode[0xCA], 0x0020);
    EXPECT_EQ(gMacRomanUnicode[0xDB], 0x00A4);
    EXPECT_EQ(gMacRomanUnicode[0x80], 0x00C4);
    EXPECT_EQ(gMacRomanUnicode[0xA5], 0x2022);
    const int none[] = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9,
                        0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0};
    for (int b : none)
        EXPECT_EQ(gMacRomanUnicode[b], 0) << std::hex << b;
    int mapped = 0;
    for (unsigned short u : gMacRomanUnicode)
        mapped += u != 0;
    // Byte 0 and the 15 listed bytes hold zero, which leaves 240 of 256 mapped.
    EXPECT_EQ(mapped, 255 - 15);
}

TEST(EncodingDataTest, WinAnsiUnicodeTable)
{
    for (int b = 0; b < 0x20; ++b)
    {
        // Tab, line feed and carriage return map to themselves; the other bytes below 0x20 have no
        // mapping.
        const bool kept = b == 0x09 || b == 0x0A || b == 0x0D;
        EXPECT_EQ(gWinAnsiUnicode[b], kept ? b : 0) << b;
    }
    // 0x95 is the bullet's own code. The other six bytes give the bullet as well instead of zero,
    // so they do not read as unmapped.
    for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x95})
        EXPECT_EQ(gWinAnsiUnicode[b], 0x2022) << std::hex << b;
    EXPECT_EQ(gWinAnsiUnicode[0x80], 0x20AC);
    EXPECT_EQ(gWinAnsiUnicode[0xA0], 0x0020);
    EXPECT_EQ(gWinAnsiUnicode[0xAD], 0x002D);
    EXPECT_EQ(gWinAnsiUnicode[0x9F], 0x0178);
    for (int b = 0xA1; b < 0x100; ++b)
    {
        // 0xAD is the one exception in this range; it gives the plain hyphen 0x002D, as checked
        // above.
        if (b != 0xAD)
        {
            EXPECT_EQ(gWinAnsiUnicode[b], b);
        }
    }
}

TEST(EncodingDataTest, PDFDocUnicodeTable)
{
    std::set<int> undefined = {0x0B, 0x0C, 0x7F, 0x9F, 0xAD};
    for (int b = 0; b <= 0x08; ++b)
        undefined.insert(b);
    for (int b = 0x0E; b <= 0x17; ++b)
        undefined.insert(b);
    // Comparing two truth values catches both errors: a defined byte without a mapping and an
    // undefined byte with one. The set holds 5 + 9 + 10 = 24 bytes, so 232 must be mapped.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(gPDFDocUnicode[b] == 0, undefined.count(b) == 1) << std::hex << b;
    EXPECT_EQ(gPDFDocUnicode[0x18], 0x02D8);
    EXPECT_EQ(gPDFDocUnicode[0x1F], 0x02DC);
    EXPECT_EQ(gPDFDocUnicode[0x80], 0x2022);
    EXPECT_EQ(gPDFDocUnicode[0x8A], 0x2212);
    EXPECT_EQ(gPDFDocUnicode[0x93], 0xFB01);
    EXPECT_EQ(gPDFDocUnicode[0xA0], 0x20AC);
    EXPECT_EQ(gPDFDocUnicode[0x27], 0x0027);
    EXPECT_EQ(gPDFDocUnicode[0xFF], 0x00FF);
}
} // namespace
