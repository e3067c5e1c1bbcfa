/*
 * Exercises the string manager, which finds a text by numeric id in tables kept per language. The
 * tests fill the tables through AddBuiltInStrings or through a table's own Add and Set, then read
 * them back through the GetString overloads. The manager is shared by the whole process, so the
 * fixture restarts it before and after a test to keep rows and the current language from leaking
 * into the next one. The last test reads from several threads while the main thread adds rows.
 */
#include "foundation/prefs/GStringManager.h"

#include "foundation/errors/GException.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "support/FoundationTest.h"
#include "support/StringTestSupport.h"
#include "support/StringManagerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using string_test::FromUtf8;
using string_test::Utf8;

// Each test starts from a fresh manager holding only the foundation's table.
class GStringManagerTest : public FoundationTest
{
protected:
    void SetUp() override { string_manager_test::RestartStringManager(); }
    void TearDown() override
    {
        // Order matters: a restarted manager has id 2450 free again, so the foundation messages
        // have to be registered after the restart to be there for whatever runs next.
        string_manager_test::RestartStringManager();
        RegisterFoundationMessages();
    }
};
} // namespace

TEST_F(GStringManagerTest, StartState)
{
    EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");
    const GBuffer utf8 = GStringManager::GetCurrentLanguageUTF8();
    // The length is passed explicitly, so the check does not rely on a terminating zero in the
    // buffer.
    EXPECT_EQ(std::string(utf8.GetData(), 4), "enUS");
    EXPECT_NE(GStringManager::FindTable(GString("enUS")), nullptr);
    EXPECT_NE(GStringManager::FindTable(GString("Neutral")), nullptr);
    EXPECT_EQ(GStringManager::FindTable(GString("deDE")), nullptr);
    EXPECT_FALSE(GStringManager::DiffersFromCurrentLanguage(GString("enUS")));
    EXPECT_TRUE(GStringManager::DiffersFromCurrentLanguage(GString("deDE")));
}

TEST_F(GStringManagerTest, BuiltInRowsAndFirstDefinitionWins)
{
    // An id of -1 means one more than the row before, counting from 0 at the start of the array.
    // The rows therefore get the ids 0, 1, 50, 51 and 2450.
    const GStringTableEntry rows[] = {
        {-1, "zero"}, {-1, "one"}, {50, "fifty"}, {-1, "fifty-one"}, {2450, "Mine"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", rows, 5, false);
    const struct
    {
        int id;
        const char* text;
    } expected[] = {{0, "zero"}, {1, "one"}, {50, "fifty"}, {51, "fifty-one"}, {2, ""}, {49, ""}};
    // Ids 2 and 49 lie in the gap between the two runs and must give empty text, not a
    // neighbour's.
    for (const auto& e : expected)
        EXPECT_EQ(Utf8(GStringManager::GetString(e.id)), e.text) << e.id;

    // The foundation's table registered later keeps the text already there.
    RegisterFoundationMessages();
    // Rows are merged one by one: 2450 is already taken and stays, while 2451 from the same
    // foundation table is still added.
    EXPECT_EQ(Utf8(GStringManager::GetString(2450)), "Mine");
    EXPECT_EQ(Utf8(GStringManager::GetString(2451)), "Out of memory");

    // WinAnsi bytes are read in their encoding.
    const GStringTableEntry euro[] = {{60, "\x80 5"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", euro, 1, false);
    // Byte 0x80 is the euro sign in WinAnsi, U+20AC, which is E2 82 AC in UTF-8.
    EXPECT_EQ(Utf8(GStringManager::GetString(60)), "\xE2\x82\xAC 5");
}

TEST_F(GStringManagerTest, LineEndsAndHexRows)
{
    // CR LF counts as one line end, and a lone CR or a lone LF counts as one too, so three come
    // out, not four.
    const GStringTableEntry plain[] = {{70, "a\r\nb\rc\nd"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", plain, 1, false);
    std::string expected = "a_b_c_d";
    for (char& c : expected)
        if (c == '_')
            c = '\n'; // the platform line end set at start
    EXPECT_EQ(Utf8(GStringManager::GetString(70)), expected);

    // "Hi" backslash "n" "!" as hexadecimal pairs.
    const GStringTableEntry hex[] = {{71, "48695c6e21"}};
    // The last argument says that the texts are hexadecimal. Decoding gives 48 H, 69 i, 5c
    // backslash, 6e n, 21 !, and the backslash and n then turn into a line end.
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", hex, 1, true);
    EXPECT_EQ(Utf8(GStringManager::GetString(71)), "Hi\n!");
}

TEST_F(GStringManagerTest, LookupOrder)
{
    const GStringTableEntry english[] = {{100, "en 100"}, {101, "en 101"}, {103, "en 103"}, {104, "en 104"}};
    const GStringTableEntry german[] = {{101, "de 101"}};
    const GStringTableEntry neutral[] = {{104, "neutral 104"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", english, 4, false);
    GStringManager::AddBuiltInStrings(GBuffer("deDE"), "WinAnsiEncoding", german, 1, false);
    GStringManager::AddBuiltInStrings(GBuffer("Neutral"), "WinAnsiEncoding", neutral, 1, false);
    // The deDE table has to exist by now, since a language without a table is refused. The checks
    // below depend on this switch, hence the ASSERT.
    ASSERT_TRUE(GStringManager::SetCurrentLanguage(GString("deDE")));

    EXPECT_EQ(Utf8(GStringManager::GetString(100)), "en 100"); // current table lacks it
    EXPECT_EQ(Utf8(GStringManager::GetString(101)), "de 101");
    EXPECT_EQ(Utf8(GStringManager::GetString(104)), "neutral 104"); // Neutral wins over both
    const GString& missing = GStringManager::GetString(999);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(&missing, &GStringManager::GetString(998)); // one shared empty text

    // Starting from a filled text shows that a failed lookup empties the result instead of leaving
    // the old value.
    GString out("stale");
    EXPECT_TRUE(GStringManager::GetString(100, out));
    EXPECT_EQ(Utf8(out), "en 100");
    EXPECT_FALSE(GStringManager::GetString(999, out));
    EXPECT_TRUE(out.IsEmpty());

    // The run takes consecutive ids until the first one without a text. 100 comes from enUS and
    // 101 from deDE, 102 is missing, so 103 and 104 are not reached.
    const GTable<GString> run = GStringManager::GetStrings(100);
    ASSERT_EQ(run.GetCount(), 2);
    EXPECT_EQ(Utf8(run[1]), "de 101");

    // One language only, no fallback.
    EXPECT_FALSE(GStringManager::GetString(GString("deDE"), 100, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(GStringManager::GetString(GString("deDE"), 101, out));
    EXPECT_EQ(Utf8(GStringManager::GetString(GString("enUS"), 103)), "en 103");
    EXPECT_TRUE(GStringManager::GetString(GString("frFR"), 100).IsEmpty());

    // The same code in another encoding finds the same table.
    GString wideCode("deDE");
    wideCode.ConvertToUnicode();
    EXPECT_EQ(GStringManager::FindTable(wideCode), GStringManager::FindTable(GString("deDE")));
}

TEST_F(GStringManagerTest, CurrentLanguageAndScopes)
{
    // A refused language leaves the current one as it was.
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("frFR")));
    EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");
    EXPECT_FALSE(GStringManager::SetCurrentLanguage(GString("frFR"))); // tried once, still none
    GStringTable* german = GStringManager::GetOrCreateTable(GString("deDE"));
    EXPECT_EQ(GStringManager::GetOrCreateTable(GString("deDE")), german);
    german->Add(5, FromUtf8("f\xC3\xBCnf"), nullptr);
    german->Add(5, GString("five"), nullptr); // first definition wins
    german->Set(6, GString("six"), nullptr);
    german->Set(6, GString("sechs"), nullptr); // Set replaces
    {
        GStringManager::LanguageScope scope(GString("deDE"));
        EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "deDE");
        EXPECT_EQ(Utf8(GStringManager::GetString(5)), "f\xC3\xBCnf");
        EXPECT_EQ(Utf8(GStringManager::GetString(6)), "sechs");
        {
            // There is no itIT table, so this scope selects enUS rather than keeping the deDE of
            // the scope around it. Leaving it must bring back deDE, not the language from program
            // start.
            GStringManager::LanguageScope none(GString("itIT"));
            EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");
        }
        EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "deDE");
    }
    EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");

    // CopyTo empties its target first: the entry 99 disappears and just ids 5 and 6 remain.
    GHashTable<int, GString> copy;
    copy.Set(99, GString("gone"));
    german->CopyTo(copy);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.FindValue(99), nullptr);
    EXPECT_EQ(german->GetCount(), 2);
}

TEST_F(GStringManagerTest, ConcurrentLookupsWhileTablesGrow)
{
    const GStringTableEntry base[] = {{1, "one"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", base, 1, false);
    std::atomic<bool> stop(false);
    std::atomic<int> wrong(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        // The lambda captures the locals by reference, so the threads must be joined before this
        // function returns.
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    GString out;
                    if (!GStringManager::GetString(GString("enUS"), 1, out) || Utf8(out) != "one")
                        ++wrong;
                    // This overload hands out a reference, so the text must stay valid while the
                    // writer adds rows to the same table.
                    if (Utf8(GStringManager::GetString(1)) != "one")
                        ++wrong;
                    // A language without a table is looked up as well, so that failing lookups
                    // also run beside the writer. The result does not matter.
                    GStringManager::GetString(GString("xxXX"), 1, out);
                }
            });
    }
    for (int i = 0; i < 2000; ++i)
    {
        GStringTableEntry row = {1000 + i, "grown"};
        GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", &row, 1, false);
    }
    // The readers loop until they see this flag, so it has to be set before the joins.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Utf8(GStringManager::GetString(2999)), "grown");
}
