/*
 * Checks how code below the string manager gets its texts: the static functions of GStringSource
 * pass the request to an installed instance, or give empty results when there is none. A small
 * map-backed source stands in for the manager, and GStreamSniffer serves as a client that asks for
 * a text by id.
 */
#include "foundation/errors/GStringSource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/io/GStreamSniffer.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/BuiltInEncodings.h"

// The lower layers find texts only through the installed source; this
// program never starts the string manager, so nothing installs one for it.
namespace
{
std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// Keeps one map for all languages but answers language lookups just for deDE, which it also
// reports as current. AddTable ignores the language, the encoding and the hex flag, and takes ids
// as given, so -1 has no special meaning here.
class TableSource : public GStringSource
{
public:
    const GString& FindString(int id) override
    {
        const auto found = mTexts.find(id);
        // Both branches are lvalues of the same type, so the result refers to a member and not to
        // a temporary.
        return found != mTexts.end() ? found->second : mEmpty;
    }
    bool FindString(const GString& language, int id, GString& out) override
    {
        if (Text(language) != "deDE" || mTexts.count(id) == 0)
            return false;
        // The count check above keeps operator[] from inserting an empty entry for an unknown id.
        out = mTexts[id];
        return true;
    }
    GBuffer CopyCurrentLanguageUTF8() override { return GBuffer("deDE"); }
    void AddTable(const GBuffer&, const char*, const GStringTableEntry* rows, int rowCount, bool) override
    {
        for (int i = 0; i < rowCount; ++i)
            mTexts[rows[i].mID] = GString(rows[i].mText);
    }

    std::map<int, GString> mTexts;
    GString mEmpty;
};

class GStringSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { encoding_test::InstallBuiltInEncodings(); }
    static void TearDownTestSuite() { encoding_test::RemoveBuiltInEncodings(); }
    // The installed source is a local of the test body, so its pointer must not outlive the test.
    void TearDown() override { GStringSource::SetInstance(nullptr); }
};
} // namespace

TEST_F(GStringSourceTest, WithoutASourceThereAreNoTexts)
{
    ASSERT_EQ(GStringSource::GetInstance(), nullptr);
    const GStringTableEntry rows[] = {{7201, "Unknown"}};
    // With no source installed the rows go nowhere, and the lookup of the same id below finds
    // nothing.
    GStringSource::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", rows, 1, false);

    EXPECT_TRUE(GStringSource::GetString(7201).IsEmpty());
    GString out("stale");
    EXPECT_FALSE(GStringSource::GetString(GString("enUS"), 7201, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(GStringSource::GetCurrentLanguageUTF8().GetLength(), 0);
    EXPECT_TRUE(GStreamSniffer::GetKindName(GStreamSniffer::kPDF).IsEmpty());
}

TEST_F(GStringSourceTest, LowerLayersResolveThroughTheInstalledSource)
{
    TableSource source;
    GStringSource::SetInstance(&source);
    const GStringTableEntry rows[] = {{7203, "PDF document"}, {40010, "Not found"}};
    GStringSource::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", rows, 2, false);

    EXPECT_EQ(Text(GStreamSniffer::GetKindName(GStreamSniffer::kPDF)), "PDF document");
    EXPECT_EQ(Text(GStringSource::GetString(40010)), "Not found");
    // The row was registered as enUS, yet deDE finds it because TableSource drops the language.
    EXPECT_EQ(Text(GStringSource::GetString(GString("deDE"), 40010)), "Not found");
    GString out("stale");
    EXPECT_FALSE(GStringSource::GetString(GString("frFR"), 40010, out));
    EXPECT_EQ(ToStdString(GStringSource::GetCurrentLanguageUTF8()), "deDE");
}
