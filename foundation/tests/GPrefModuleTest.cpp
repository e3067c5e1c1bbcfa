// Preference modules in memory: the operations on sections, transactions,
// the preference file text and the section-list reader's tolerance.

#include <map>
#include <string>
#include <vector>

#include "foundation/prefs/GDictBufferReader.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "support/PrefsTestSupport.h"

using namespace prefstest;

namespace
{
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrefsEnvironment);

using Contents = std::map<std::string, std::map<std::string, std::string>>;

// Hash tables have no fixed order. Copying into sorted maps of UTF-8 strings lets the tests
// compare whole contents with one literal.
Contents ContentsOf(const GPrefModule::SectionList& sections)
{
    Contents result;
    for (const auto& section : sections)
    {
        // Looking the section up by operator[] creates it, so a section without entries still
        // appears in the result.
        auto& entries = result[ToStd(section.GetKey())];
        for (const auto& entry : section.GetValue())
            entries[ToStd(entry.GetKey())] = ToUTF8(entry.GetValue());
    }
    return result;
}

// The module's sections, empty ones included.
Contents ContentsOf(const GPrefModule& module)
{
    // Goes through the module's public calls, first the names and then each section, so it also
    // exercises GetSectionNames and GetSection.
    Contents result;
    GTable<GBuffer> names;
    module.GetSectionNames(names);
    for (const GBuffer& name : names)
    {
        auto& entries = result[ToStd(name)];
        GHashTable<GBuffer, GString> section;
        module.GetSection(name, section);
        for (const auto& entry : section)
            entries[ToStd(entry.GetKey())] = ToUTF8(entry.GetValue());
    }
    return result;
}

// Gives the bytes as they would stand in a file, the mark included if the encoding has one.
// Writing does not alter the module, which is const here.
GBuffer TextOf(const GPrefModule& module, GEncoding* encoding)
{
    GBuffer bytes;
    GMemoryOutStream stream(bytes);
    module.WriteTo(stream, encoding);
    return bytes;
}

// Counts the writes that reach the stream, to see that markers arrive whole.
class RecordingOutStream : public GOutStream
{
public:
    int Write(const GBuffer& data) override
    {
        // One element per call: the boundaries between writes are what the test looks at, so the
        // pieces must not be joined.
        mWrites.push_back(ToStd(data));
        // Reports the whole length as written, so the caller has no reason to send a rest again.
        return data.GetLength();
    }
    std::vector<std::string> mWrites;
};

class GPrefModuleTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // module.
    GPrefMemoryModule mModule;
};
} // namespace

TEST_F(GPrefModuleTest, MissingValuesAreEmptyAndChangeNothing)
{
    EXPECT_TRUE(mModule.Get(GBuffer("S"), GBuffer("k")).IsEmpty());
    EXPECT_FALSE(mModule.Contains(GBuffer("S"), GBuffer("k")));
    mModule.Set(GBuffer("S"), GBuffer("k"), U8("v"));
    // Clears the flag that Set raised, so that a later IsDirty could only come from the lookups.
    mModule.SetDirty(false);
    // Two ways to miss: here the section exists without the key, in the next line the key exists
    // but under another section.
    EXPECT_TRUE(mModule.Get(GBuffer("S"), GBuffer("other")).IsEmpty());
    EXPECT_TRUE(mModule.Get(GBuffer("Other"), GBuffer("k")).IsEmpty());
    EXPECT_FALSE(mModule.IsDirty());

    GHashTable<GBuffer, GString> section;
    // A leftover entry in the output table: GetSection must empty the table even when it finds no
    // section.
    section.Set(GBuffer("stale"), U8("x"));
    mModule.GetSection(GBuffer("Missing"), section);
    EXPECT_EQ(section.GetCount(), 0);
    GTable<GBuffer> keys;
    mModule.GetKeys(GBuffer("Missing"), keys);
    EXPECT_EQ(keys.GetCount(), 0);
}

// Every change marks the module dirty, even one that changes nothing.
TEST_F(GPrefModuleTest, EveryChangeSetsDirty)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(GPrefModule&);
        Contents after;
    };
    // All cases start from S holding k=v. Removing the last key leaves S as an empty section,
    // which differs from removing S: the expected contents are {S: {}} in one case and {} in the
    // other.
    const Case cases[] = {
        {"same value again",
         [](GPrefModule& m) { m.Set(GBuffer("S"), GBuffer("k"), U8("v")); },
         {{"S", {{"k", "v"}}}}},
        {"remove a missing key",
         [](GPrefModule& m) { m.Remove(GBuffer("S"), GBuffer("none")); },
         {{"S", {{"k", "v"}}}}},
        {"remove a key of a missing section",
         [](GPrefModule& m) { m.Remove(GBuffer("T"), GBuffer("k")); },
         {{"S", {{"k", "v"}}}}},
        {"remove a missing section",
         [](GPrefModule& m) { m.RemoveSection(GBuffer("T")); },
         {{"S", {{"k", "v"}}}}},
        {"remove the last key: the section stays",
         [](GPrefModule& m) { m.Remove(GBuffer("S"), GBuffer("k")); },
         {{"S", {}}}},
        {"remove the section", [](GPrefModule& m) { m.RemoveSection(GBuffer("S")); }, {}},
        {"persistent set",
         [](GPrefModule& m) { m.SetPersistent(GBuffer("S"), GBuffer("k"), U8("w")); },
         {{"S", {{"k", "w"}}}}},
    };
    for (const Case& c : cases)
    {
        GPrefMemoryModule module;
        module.Set(GBuffer("S"), GBuffer("k"), U8("v"));
        // For the memory module too, Flush clears the dirty flag, so that each change starts from
        // a clean module.
        module.Flush();
        ASSERT_FALSE(module.IsDirty());
        c.change(module);
        EXPECT_TRUE(module.IsDirty()) << c.name;
        EXPECT_EQ(ContentsOf(module), c.after) << c.name;
    }
}

TEST_F(GPrefModuleTest, TransactionsRollBackUnlessSomeLevelCommits)
{
    struct Case
    {
        const char* name;
        // Levels nest: each 1 opens one, and each 2 or 3 closes the innermost open one.
        std::vector<int> steps; // 1 begin, 2 end(true), 3 end(false), 4 set "new", 5 persistent set
        std::string value;
        bool dirty;
    };
    // One commit at any level keeps the changes. With 1, 1, 4, 2, 3 the inner commit makes the
    // outer rollback leave new in place. With 1, 5, 4, 3 the value goes old, persistent, new and
    // back to persistent: the rollback undoes step 4 but not step 5. In the last case step 3 has
    // no open transaction to close, so the following set is an ordinary change.
    const std::vector<Case> cases = {
        {"rollback", {1, 4, 3}, "old", false},
        {"commit", {1, 4, 2}, "new", true},
        {"inner commit, outer rollback", {1, 1, 4, 2, 3}, "new", true},
        {"inner rollback, outer commit", {1, 1, 4, 3, 2}, "new", true},
        {"both roll back", {1, 1, 4, 3, 3}, "old", false},
        {"persistent value survives a rollback", {1, 5, 3}, "persistent", true},
        {"later change undone, persistent one kept", {1, 5, 4, 3}, "persistent", true},
        {"an unbalanced end changes nothing", {3, 4}, "new", true},
    };
    for (const Case& c : cases)
    {
        GPrefMemoryModule module;
        module.Set(GBuffer("S"), GBuffer("k"), U8("old"));
        // Present in every case to show that a rollback or a persistent set of k leaves its
        // neighbour alone.
        module.Set(GBuffer("S"), GBuffer("other"), U8("kept"));
        // The module is clean when the steps begin. A plain rollback must bring that back, while a
        // persistent change keeps the module dirty even though the rest is undone.
        module.Flush();
        for (int step : c.steps)
        {
            switch (step)
            {
            case 1:
                module.BeginTransaction();
                break;
            case 2:
                module.EndTransaction(true);
                break;
            case 3:
                module.EndTransaction(false);
                break;
            case 4:
                module.Set(GBuffer("S"), GBuffer("k"), U8("new"));
                break;
            case 5:
                module.SetPersistent(GBuffer("S"), GBuffer("k"), U8("persistent"));
                break;
            }
        }
        EXPECT_EQ(ToUTF8(module.Get(GBuffer("S"), GBuffer("k"))), c.value) << c.name;
        EXPECT_EQ(ToUTF8(module.Get(GBuffer("S"), GBuffer("other"))), "kept") << c.name;
        EXPECT_EQ(module.IsDirty(), c.dirty) << c.name;
    }
}

TEST_F(GPrefModuleTest, RollbackRestoresRemovedSectionsAndTheDirtyFlag)
{
    mModule.Set(GBuffer("A"), GBuffer("1"), U8("one"));
    // No Flush has been made, so the module is dirty when the transaction begins.
    mModule.BeginTransaction();
    mModule.RemoveSection(GBuffer("A"));
    mModule.Set(GBuffer("B"), GBuffer("2"), U8("two"));
    mModule.EndTransaction(false);
    EXPECT_EQ(ContentsOf(mModule), (Contents{{"A", {{"1", "one"}}}}));
    // Rollback restores the flag as it was at the beginning, which here means dirty and not clean.
    EXPECT_TRUE(mModule.IsDirty());

    // A new transaction takes a new snapshot.
    mModule.Flush();
    mModule.BeginTransaction();
    mModule.Set(GBuffer("A"), GBuffer("1"), U8("changed"));
    // The committed value becomes the starting point for the next transaction.
    mModule.EndTransaction(true);
    mModule.BeginTransaction();
    mModule.Remove(GBuffer("A"), GBuffer("1"));
    // Must give back changed. A snapshot kept from the earlier transaction would bring back one
    // instead.
    mModule.EndTransaction(false);
    EXPECT_EQ(ContentsOf(mModule), (Contents{{"A", {{"1", "changed"}}}}));
}

TEST_F(GPrefModuleTest, ImportSetsEveryEntryAndKeepsTheOthers)
{
    GPrefMemoryModule source;
    source.Set(GBuffer("A"), GBuffer("1"), U8("from source"));
    source.Set(GBuffer("B"), GBuffer("2"), U8("two"));
    mModule.Set(GBuffer("A"), GBuffer("1"), U8("mine"));
    mModule.Set(GBuffer("A"), GBuffer("3"), U8("only mine"));
    // Clears the flag, so that the dirty state below comes from Import.
    mModule.Flush();
    // Works entry by entry: A/1 is overwritten, A/3 stays although the source's A lacks it, and B
    // is added.
    mModule.Import(source);
    EXPECT_TRUE(mModule.IsDirty());
    EXPECT_EQ(ContentsOf(mModule),
              (Contents{{"A", {{"1", "from source"}, {"3", "only mine"}}}, {"B", {{"2", "two"}}}}));

    // Source and target are the same tables here; reading and setting them at once must neither
    // lose nor change an entry.
    mModule.Import(mModule);
    EXPECT_EQ(ContentsOf(mModule),
              (Contents{{"A", {{"1", "from source"}, {"3", "only mine"}}}, {"B", {{"2", "two"}}}}));
}

TEST_F(GPrefModuleTest, FileTextLayout)
{
    // One section, one entry: the layout is fixed apart from entry order.
    mModule.Set(GBuffer("ServiceConfig"), GBuffer("ManagePort"), U8("41500-41505"));
    EXPECT_EQ(ToStd(TextOf(mModule, GUTF8Encoding::GetInstance())),
              "#BEGINPREFS\n\n\"ServiceConfig\"\n#BEGINDICT\n\"ManagePort\" "
              "\"41500-41505\"\n#ENDDICT\n\n#ENDPREFS\n");
    // Writing the text is not saving the store.
    EXPECT_TRUE(mModule.IsDirty());

    // Empty sections are not written; no entries at all gives the frame.
    GPrefMemoryModule empty;
    empty.Set(GBuffer("Gone"), GBuffer("k"), U8("v"));
    // The emptied section Gone stays in the module, as EveryChangeSetsDirty shows, but it must not
    // reach the text.
    empty.Remove(GBuffer("Gone"), GBuffer("k"));
    EXPECT_EQ(ToStd(TextOf(empty, GUTF8Encoding::GetInstance())), "#BEGINPREFS\n\n#ENDPREFS\n");
    // Encode adds no mark, so the expected bytes put FF FE in front of the encoded text by hand.
    EXPECT_EQ(ToStd(TextOf(empty, GUnicodeEncoding::GetInstance())),
              ToStd(Bytes({0xFF, 0xFE})) +
                  ToStd(Encode("#BEGINPREFS\n\n#ENDPREFS\n", GUnicodeEncoding::GetInstance())));

    // A module that writes other markers swaps whole writes.
    RecordingOutStream recording;
    mModule.WriteTo(recording, GUTF8Encoding::GetInstance());
    // Stops the test before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(recording.mWrites.empty());
    EXPECT_EQ(recording.mWrites.front(), "#BEGINPREFS");
    // The last write is the line end after the marker, so the marker itself is the one before it.
    EXPECT_EQ(recording.mWrites[recording.mWrites.size() - 2], "#ENDPREFS");
}

// Names and values with every escaped character come back equal; a line
// break of any form comes back as the platform line end.
TEST_F(GPrefModuleTest, TextRoundTripsInEveryEncoding)
{
    struct Entry
    {
        const char* section;
        const char* key;
        const char* value;
        // Equal to value except for crlf. There \\r\\n, \\r, \\n and \\n\\r each count as one
        // break, so the four breaks come back as four single \\n and no empty line appears between
        // four and five.
        const char* back;
    };
    // The letter e after \\x9F is written as \\x65, because a hex escape takes in all hex digits
    // that follow and would swallow a plain e.
    const Entry entries[] = {
        {"Plain", "k", "v", "v"},
        {"Quote \" name", "quote", "say \"hi\"", "say \"hi\""},
        {"Back\\slash", "tab\tkey", "a\\b\tc", "a\\b\tc"},
        {"Plain", "crlf", "one\r\ntwo\rthree\nfour\n\rfive", "one\ntwo\nthree\nfour\nfive"},
        {"Plain", "empty", "", ""},
        {"Plain", "unicode", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC", "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC"},
        {"Line\nbreak", "apostrophe", "it's", "it's"},
    };
    Contents expected;
    for (const Entry& e : entries)
    {
        // Several entries share the section Plain and have to end up side by side in it, both in
        // the module and in expected.
        mModule.Set(GBuffer(e.section), GBuffer(e.key), U8(e.value));
        expected[e.section][e.key] = e.back;
    }
    GEncoding* const encodings[] = {GUnicodeEncoding::GetInstance(), GUTF8Encoding::GetInstance()};
    for (GEncoding* encoding : encodings)
    {
        const GBuffer text = TextOf(mModule, encoding);
        GMemoryInStream stream(text);
        GPrefModule::SectionList sections;
        // The encoding is named here, and the UTF-16 text begins with its mark all the same: the
        // reader has to skip it and not take it for part of the begin marker.
        EXPECT_TRUE(GPrefModule::ReadPrefsText(stream, encoding, sections)) << ToStd(encoding->GetName());
        EXPECT_EQ(ContentsOf(sections), expected) << ToStd(encoding->GetName());
    }
    // Detection: UTF-16 by its mark.
    const GBuffer wide = TextOf(mModule, GUnicodeEncoding::GetInstance());
    GMemoryInStream stream(wide);
    GPrefModule::SectionList detected;
    // A null encoding asks the reader to find the encoding from the first bytes.
    EXPECT_TRUE(GPrefModule::ReadPrefsText(stream, nullptr, detected));
    EXPECT_EQ(ContentsOf(detected), expected);
}

// The section list reader: what it keeps and what it reports.
TEST_F(GPrefModuleTest, SectionListToleranceRules)
{
    struct Case
    {
        const char* name;
        const char* text;
        // False for a wrong or absent begin marker and for a stray word where a section name
        // should stand. A broken block or an absent end marker still gives true, so true does not
        // mean that all of the text was read.
        bool result;
        Contents sections;
    };
    // Reading stops at the first damage and keeps the complete blocks before it. In the broken
    // second block a blank line interrupts B after its first entry: that entry is dropped with B,
    // and the intact C is not reached. In the repeated section the second A replaces the first, so
    // 1 and 2 vanish and only 3 remains.
    const std::vector<Case> cases = {
        {"empty input", "", false, {}},
        {"only the begin marker", "#BEGINPREFS", true, {}},
        {"other begin marker", "#BEGINCONFIG\n#ENDPREFS\n", false, {}},
        {"empty list", "#BEGINPREFS\n\n#ENDPREFS\n", true, {}},
        {"two sections",
         "#BEGINPREFS\n\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n\n\"B\"\n#BEGINDICT\n\"2\" "
         "\"two\"\n#ENDDICT\n\n#ENDPREFS\n",
         true,
         {{"A", {{"1", "one"}}}, {"B", {{"2", "two"}}}}},
        {"no blank lines, CR line ends",
         "#BEGINPREFS\r\"A\"\r#BEGINDICT\r\"1\" \"one\"\r#ENDDICT\r#ENDPREFS\r",
         true,
         {{"A", {{"1", "one"}}}}},
        {"empty block", "#BEGINPREFS\n\"A\"\n#BEGINDICT\n#ENDDICT\n#ENDPREFS\n", true, {{"A", {}}}},
        {"broken second block: dropped with the rest",
         "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n\"B\"\n#BEGINDICT\n\"2\" \"two\"\n\n\"3\" "
         "\"x\"\n#ENDDICT\n"
         "\"C\"\n#BEGINDICT\n\"4\" \"four\"\n#ENDDICT\n#ENDPREFS\n",
         true,
         {{"A", {{"1", "one"}}}}},
        {"broken first block", "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\n", true, {}},
        {"section name without a block", "#BEGINPREFS\n\"A\"\n\"B\"\n#ENDPREFS\n", true, {}},
        {"stray word instead of a section name",
         "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" "
         "\"one\"\n#ENDDICT\nstray\n\"B\"\n#BEGINDICT\n#ENDDICT\n#ENDPREFS\n",
         false,
         {{"A", {{"1", "one"}}}}},
        {"missing end marker",
         "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n",
         true,
         {{"A", {{"1", "one"}}}}},
        {"repeated section: the later block wins",
         "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n\"2\" \"two\"\n#ENDDICT\n\"A\"\n#BEGINDICT\n\"3\" "
         "\"three\"\n#ENDDICT\n#ENDPREFS\n",
         true,
         {{"A", {{"3", "three"}}}}},
        {"nothing after the end marker is read",
         "#BEGINPREFS\n#ENDPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n",
         true,
         {}},
        {"unclosed section name", "#BEGINPREFS\n\"A\"\n#BEGINDICT\n#ENDDICT\n\"B", true, {{"A", {}}}},
    };
    for (const Case& c : cases)
    {
        const GBuffer bytes(c.text);
        GMemoryInStream stream(bytes);
        GPrefModule::SectionList sections;
        // Must be gone afterwards in every case, also where the reader returns false: the list is
        // emptied, not added to.
        sections.Set(GBuffer("stale"), GPrefModule::Section());
        EXPECT_EQ(GPrefModule::ReadPrefsText(stream, GUTF8Encoding::GetInstance(), sections), c.result)
            << c.name;
        EXPECT_EQ(ContentsOf(sections), c.sections) << c.name;
    }
}

// Text-key dictionaries under ASCII section names, with markers of the
// caller's choice.
TEST_F(GPrefModuleTest, TextKeyReaderWithOwnMarkers)
{
    // The section names are byte buffers, but the keys inside are text, so a key may hold
    // characters outside ASCII.
    GHashTable<GBuffer, GHashTable<GString, GString>> sections;
    // The reader fills the table it is given here; the test looks for the results in sections, not
    // in the reader.
    GDictBufferReader<GString, GString> reader(sections);
    // The markers have to be set before Read, which compares the text with them.
    reader.SetBeginMarker(GString("#BEGINTRACE"));
    reader.SetEndMarker(GString("#ENDTRACE"));
    const GBuffer bytes =
        Encode("#BEGINTRACE\n\"Main\"\n#BEGINDICT\n\"Kl\xC3\xA4nge\" \"1\"\n#ENDDICT\n#ENDTRACE\n",
               GUnicodeEncoding::GetInstance());
    GMemoryInStream stream(bytes);
    // The encoded bytes carry no mark, so the encoding is passed in and not left to detection.
    ASSERT_TRUE(reader.Read(stream, GUnicodeEncoding::GetInstance()));
    const auto* main = sections.FindValue(GBuffer("Main"));
    // FindValue gives a null pointer for a missing key, so each result is checked before it is
    // used.
    ASSERT_NE(main, nullptr);
    const GString* value = main->FindValue(U8("Kl\xC3\xA4nge"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(ToUTF8(*value), "1");
}

TEST_F(GPrefModuleTest, MemoryModuleKeepsItsTextAndItsStoredCopy)
{
    mModule.Set(GBuffer("A"), GBuffer("1"), U8("one \"quoted\""));
    mModule.Set(GBuffer("B"), GBuffer("2"), U8("two\ttabs"));
    GString text;
    mModule.GetText(text);
    // Guards the two byte reads below against a text that is too short.
    ASSERT_GE(text.GetBuffer().GetLength(), 2);
    // Plain char may be signed, and the byte FF would then compare as -1. The cast keeps it at
    // 255.
    EXPECT_EQ(static_cast<unsigned char>(text.GetBuffer().GetData()[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(text.GetBuffer().GetData()[1]), 0xFE);

    // No encoding is passed: the constructor gets the text with its mark and has to read it from
    // that alone.
    GPrefMemoryModule copy(text);
    EXPECT_EQ(ContentsOf(copy), ContentsOf(mModule));
    EXPECT_FALSE(copy.IsDirty());

    // Read goes back to what was last written (here: the parsed text).
    copy.Set(GBuffer("A"), GBuffer("1"), U8("changed"));
    copy.RemoveSection(GBuffer("B"));
    // Brings back both the changed value and the removed section, and clears the dirty flag.
    copy.Reload();
    EXPECT_EQ(ContentsOf(copy), ContentsOf(mModule));
    EXPECT_FALSE(copy.IsDirty());
    copy.Set(GBuffer("A"), GBuffer("1"), U8("changed"));
    // Flush replaces the stored copy, so the next Reload returns to changed and no longer to the
    // text given at construction.
    copy.Flush();
    copy.Set(GBuffer("A"), GBuffer("1"), U8("after flush"));
    copy.Reload();
    EXPECT_EQ(ToUTF8(copy.Get(GBuffer("A"), GBuffer("1"))), "changed");

    // A text in another encoding and a damaged one.
    GPrefMemoryModule fromUTF8(
        U8("#BEGINPREFS\n\"S\"\n#BEGINDICT\n\"k\" \"\xE2\x82\xAC\"\n#ENDDICT\n\"T\"\n#BEGINDICT\n\"k\""));
    // This text has no mark, and the euro sign still comes back whole. T ends after its key
    // without a value or #ENDDICT, so it is dropped, while the closed section S stays.
    EXPECT_EQ(ContentsOf(fromUTF8), (Contents{{"S", {{"k", "\xE2\x82\xAC"}}}}));
}
