/*
 * Fixes the text form of the detection messages: a tag, then key=value fields, parted by
 * semicolons. The tests first build texts, then parse replies and requests from tables of good and
 * bad input, and at last call ParseDetectionText directly. One test installs a global application
 * record and has to remove it again, as it would otherwise be seen by later tests.
 */
#include "protocol/management/detection/DetectionText.h"
#include "protocol/management/detection/GCVADetectionReply.h"
#include "protocol/management/detection/GCVADetectionRequest.h"

#include "foundation/system/GflApplicationInfo.h"
#include "foundation/tests/support/FoundationTest.h"

#include <string>

namespace
{

class DetectionTextTest : public FoundationTest
{
};

GBuffer Bytes(const std::string& text)
{
    return GBuffer(text.data(), static_cast<int>(text.size()));
}

std::string Text(const GBuffer& bytes)
{
    return std::string(bytes.GetData(), bytes.GetLength());
}

// No text in the tables contains 777, so finding it after a parse proves that the field was not
// written.
constexpr int kUnchanged = 777;

TEST_F(DetectionTextTest, TextsOfRecords)
{
    GCVADetectionRequest request(false);
    EXPECT_EQ("QCVM;MajorVersion=-1;MinorVersion=-1;", Text(request.ToText()));
    request.mMajor = 2;
    request.mMinor = 1;
    EXPECT_EQ("QCVM;MajorVersion=2;MinorVersion=1;", Text(request.ToText()));

    EXPECT_EQ(-1, GCVADetectionReply().mPort);
    EXPECT_EQ("QCVS;Port=41500;", Text(GCVADetectionReply(41500).ToText()));
}

TEST_F(DetectionTextTest, RequestCarriesTheRunningProgramsVersion)
{
    GflApplicationInfo::SetInstance(
        new GflApplicationInfo(GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"),
                               GBuffer("QuarlexCorvane"), GBuffer("com.velmora.quarlexcorvane"),
                               GBuffer("QC"), 2, 150, GflApplicationInfo::kRelease, 0, 1, 0, GString()));
    // The minor version travels in hundredths, as GetVersion reports it.
    GCVADetectionRequest own(true);
    EXPECT_EQ(2, own.mMajor);
    EXPECT_EQ(150, own.mMinor);
    EXPECT_EQ("QCVM;MajorVersion=2;MinorVersion=150;", Text(own.ToText()));
    GCVADetectionRequest without(false);
    EXPECT_EQ(-1, without.mMajor);
    // Ends the global state and also prepares the last case, in which a request asks for the
    // program's version while no record is installed.
    GflApplicationInfo::SetInstance(nullptr);

    GCVADetectionRequest noRecord(true);
    EXPECT_EQ(-1, noRecord.mMajor);
    EXPECT_EQ(-1, noRecord.mMinor);
}

TEST_F(DetectionTextTest, ReplyParsing)
{
    // Empty fields before the tag are skipped, the last semicolon may be absent, and of two Port
    // fields the later wins, here 41501. Tag and key must match in case.
    struct Row
    {
        const char* text;
        bool result;
        // The port expected after the parse, on false as well: -3 is stored and then refused, and
        // text that is no number is stored as 0. With kUnchanged the parse ended before it stored
        // a port.
        int port;
    } rows[] = {
        {"QCVS;Port=41500;", true, 41500},
        {"QCVS;Port=41500", true, 41500},
        {";QCVS;Port=5;", true, 5},
        {"QCVS;Port=41500;Port=41501;", true, 41501},
        {"QCVS;Port=0;", false, 0},
        {"QCVS;Port=-3;", false, -3},
        {"QCVS;Port=abc;", false, 0},
        {"QCVS;Port=;", false, 0},
        {"QCVS;port=41500;", false, kUnchanged},
        {"XQCVS;Port=5;", false, kUnchanged},
        {"qcvs;Port=5;", false, kUnchanged},
        {"QCVM;MajorVersion=2;MinorVersion=1;", false, kUnchanged},
        {"", false, kUnchanged},
        {";;;", false, kUnchanged},
    };
    for (const Row& row : rows)
    {
        GCVADetectionReply reply(kUnchanged);
        EXPECT_EQ(row.result, reply.Parse(Bytes(row.text))) << row.text;
        EXPECT_EQ(row.port, reply.mPort) << row.text;
    }
}

TEST_F(DetectionTextTest, RequestParsing)
{
    // The order of the two keys doesn't matter. An empty minor version reads as 0, which is
    // allowed, so that row is true.
    struct Row
    {
        const char* text;
        bool result;
        int major;
        // Shows that the major version is judged first: with MajorVersion=0 the minor version
        // stays at 777 although the text has 1, while major 2 with minor -1 passes the first check
        // and leaves -1 behind.
        int minor;
    } rows[] = {
        {"QCVM;MajorVersion=2;MinorVersion=1;", true, 2, 1},
        {"QCVM;MinorVersion=1;MajorVersion=2;", true, 2, 1},
        {"QCVM;MajorVersion=2;MinorVersion=;", true, 2, 0},
        {"QCVM;MajorVersion=2;", false, 2, kUnchanged},
        {"QCVM;MajorVersion=0;MinorVersion=1;", false, 0, kUnchanged},
        {"QCVM;MajorVersion=-1;MinorVersion=-1;", false, -1, kUnchanged},
        {"QCVM;MajorVersion=2;MinorVersion=-1;", false, 2, -1},
        {"QCVS;Port=41500;", false, kUnchanged, kUnchanged},
    };
    for (const Row& row : rows)
    {
        // The constructor sets -1 and -1, values that a text can give as well, so both are
        // replaced before the parse.
        GCVADetectionRequest request(false);
        request.mMajor = kUnchanged;
        request.mMinor = kUnchanged;
        EXPECT_EQ(row.result, request.Parse(Bytes(row.text))) << row.text;
        EXPECT_EQ(row.major, request.mMajor) << row.text;
        EXPECT_EQ(row.minor, request.mMinor) << row.text;
    }
}

TEST_F(DetectionTextTest, SharedParserKeepsKeysAndValuesAsGiven)
{
    // The table holds an entry beforehand to show that the parser adds to it: a wrong tag leaves
    // it as it was, and a right one keeps "Kept" beside the new pairs.
    GHashTable<GBuffer, GString> pairs;
    pairs.Set(GBuffer("Kept"), GString("before"));
    EXPECT_FALSE(ParseDetectionText(Bytes("QCVX;a=1;"), GBuffer("QCVS"), pairs));
    EXPECT_EQ(1, pairs.GetCount());

    // The first equals sign after the start of a field parts key from value, so "k=v=w" gives
    // "v=w". In "=x" it stands at the very start, so the whole field becomes a key with an empty
    // value, just like "plain". Blanks are kept on both sides.
    ASSERT_TRUE(
        ParseDetectionText(Bytes("TAG;=x;plain; a b = c ;k=v=w;k2=\xC3\xA9;"), GBuffer("TAG"), pairs));
    EXPECT_EQ(GString(""), *pairs.FindValue(GBuffer("=x")));
    EXPECT_EQ(GString(""), *pairs.FindValue(GBuffer("plain")));
    EXPECT_EQ(GString(" c "), *pairs.FindValue(GBuffer(" a b ")));
    EXPECT_EQ(GString("v=w"), *pairs.FindValue(GBuffer("k")));
    EXPECT_EQ(GString::FromUTF8("\xC3\xA9"), *pairs.FindValue(GBuffer("k2")));
    EXPECT_EQ(GString("before"), *pairs.FindValue(GBuffer("Kept")));

    // Only the tag: true without pairs.
    GHashTable<GBuffer, GString> none;
    EXPECT_TRUE(ParseDetectionText(Bytes("TAG"), GBuffer("TAG"), none));
    EXPECT_EQ(0, none.GetCount());
}

} // namespace
