// Preference domains: the module list, the sharing rule, typed access, and
// the start and stop of the layer with the foundation.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GDateTime.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPrefSharedFileModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{
const GBuffer kSection("Section");
const GBuffer kKey("key");

// The text is taken as UTF-8 bytes, so a literal with escaped bytes such as \xC3\xA4 arrives as
// one character.
GString U8(const char* text)
{
    return GString::FromUTF8(text);
}

// Converts back to UTF-8 bytes so that a failed comparison prints readable text and non-ASCII
// values compare byte for byte with the literals given to U8.
std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// A memory module that counts its deletions and can refuse to flush.
class ProbeModule : public GPrefMemoryModule
{
public:
    // The counter is held by pointer and raised in the destructor, so the int must outlive the
    // module, even one that the preference layer deletes during TearDown.
    explicit ProbeModule(int* inDeleted, bool inFailFlush = false)
        : mDeleted(inDeleted), mFailFlush(inFailFlush)
    {
    }
    ~ProbeModule() override { ++*mDeleted; }
    // The attempt is counted before the throw, so mFlushes includes failed flushes. On failure the
    // base class's Write is not reached.
    void Write() override
    {
        ++mFlushes;
        if (mFailFlush)
            throw GSimpleException(40012);
        GPrefMemoryModule::Write();
    }
    int mFlushes = 0;

private:
    int* mDeleted;
    bool mFailFlush;
};

// Returns the domains in the order of the module list itself, so comparing the result checks the
// sorting as well as the membership.
std::vector<int> Domains()
{
    std::vector<int> domains;
    for (const GPrefModuleEntry& entry : GPreferences::GetModules())
        domains.push_back(entry.mDomain);
    return domains;
}

// Each test starts with no module and the preference folders in its own
// temporary folder; modules left registered are dropped before the folder
// goes.
class GPreferencesTest : public TempFolderTest
{
protected:
    // The base SetUp has to come first because Path resolves names inside the temporary folder.
    // InitializeModules later places the files of domains -3 and -2 in folder 35 and the file of
    // domain -4 in folder 33.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GFileSystem::SetSpecialFolder(35, Path("config/Velmora Prefs Folder"));
        GFileSystem::SetSpecialFolder(33, Path("machine/Velmora Prefs Folder"));
    }
    void TearDown() override
    {
        // Stopping the layer flushes its modules, and a file module with unsaved changes still
        // needs the folder to write into.
        DropModules();
        TempFolderTest::TearDown();
    }
    // Stops and starts the preference layer as the foundation does.
    static void DropModules()
    {
        // Terminate reports a failed flush only after all modules are gone, so the exception can
        // be swallowed here without leaving any of them registered. It must not escape, or
        // Initialize would be skipped and the next test would start with a stopped layer.
        try
        {
            GPreferences::Terminate();
        }
        catch (const GException&)
        {
        }
        // Gives the layer its default encoding back, which is null after Terminate, and leaves the
        // module list empty.
        GPreferences::Initialize();
    }
    // The layer owns the module. The returned pointer is only borrowed and dangles once the domain
    // is replaced or removed, or the modules are dropped.
    GPrefModule* AddMemory(int domain)
    {
        GPrefModule* module = new GPrefMemoryModule;
        GPreferences::AddModule(domain, module, true);
        return module;
    }
};
} // namespace

TEST_F(GPreferencesTest, WithoutModulesEveryGetterIsEmpty)
{
    EXPECT_FALSE(GPreferences::Contains(kSection, kKey));
    EXPECT_TRUE(GPreferences::GetString(kSection, kKey).IsEmpty());
    EXPECT_EQ(GPreferences::GetInt(kSection, kKey), 0);
    EXPECT_FALSE(GPreferences::GetBool(kSection, kKey));
    EXPECT_EQ(GPreferences::GetDouble(kSection, kKey), 0.0);
    EXPECT_TRUE(GPreferences::GetPath(kSection, kKey).IsEmpty());
    EXPECT_TRUE(GPreferences::GetScrambledString(kSection, kKey).IsEmpty());
    // This overload reports through its result whether a date was found, so the caller's object
    // needs a known state beforehand.
    GDateTime date(false);
    EXPECT_FALSE(GPreferences::GetDate(kSection, kKey, date));
    EXPECT_FALSE(GPreferences::IsDirty());
    EXPECT_FALSE(GPreferences::IsSharedSection(kSection));

    // Writing to a domain without a module is dropped, not a crash.
    GPreferences::SetString(-3, kSection, kKey, U8("lost"));
    GPreferences::SetSectionShared(-3, kSection, true);
    GPreferences::Remove(-3, kSection, kKey);
    EXPECT_FALSE(GPreferences::Contains(kSection, kKey));
    EXPECT_TRUE(GPreferences::GetFrom(-3, kSection, kKey).IsEmpty());
    // The default encoding belongs to the layer and not to a module, so it is set even while the
    // list is empty.
    EXPECT_TRUE(GPreferences::GetEncoding() == GUnicodeEncoding::GetInstance());
}

TEST_F(GPreferencesTest, ModulesAreConsultedFromTheHighestDomainDown)
{
    // The domains are added out of order on purpose: -4, -2, -3, 7, -5 has to come out as 7, -2,
    // -3, -4, -5, which shows that AddModule sorts by descending domain.
    GPrefModule* system = AddMemory(-4);
    GPrefModule* shared = AddMemory(-2);
    GPrefModule* user = AddMemory(-3);
    AddMemory(7);
    AddMemory(-5);
    EXPECT_EQ(Domains(), (std::vector<int>{7, -2, -3, -4, -5}));

    // At first only -4 holds the key, so the search falls through to it. Once -3 holds it too, the
    // search stops there and the value in -4 is hidden but still stored.
    system->Set(kSection, kKey, U8("system"));
    EXPECT_EQ(Text(GPreferences::GetString(kSection, kKey)), "system");
    user->Set(kSection, kKey, U8("user"));
    EXPECT_EQ(Text(GPreferences::GetString(kSection, kKey)), "user");
    // The shared module answers only for shared sections.
    shared->Set(kSection, kKey, U8("shared"));
    EXPECT_EQ(Text(GPreferences::GetString(kSection, kKey)), "user");
    EXPECT_TRUE(GPreferences::Contains(GBuffer("Section"), kKey));
    // Contains and GetString differ here. Contains also looks into domain -2 for a section that is
    // not shared, while GetString skips that module. A true result from Contains therefore does
    // not promise a non-empty string.
    shared->Set(GBuffer("OnlyShared"), kKey, U8("x"));
    EXPECT_TRUE(GPreferences::Contains(GBuffer("OnlyShared"), kKey));
    EXPECT_TRUE(GPreferences::GetString(GBuffer("OnlyShared"), kKey).IsEmpty());

    // Naming a domain bypasses the search order: -4 still gives "system" although -3 hides that
    // value from GetString.
    EXPECT_EQ(Text(GPreferences::GetFrom(-4, kSection, kKey)), "system");
    EXPECT_TRUE(GPreferences::ContainsIn(-4, kSection, kKey));
    EXPECT_FALSE(GPreferences::ContainsIn(-5, kSection, kKey));
    GTable<GBuffer> names;
    GPreferences::GetSectionNames(-2, names);
    // The two names are "Section" and "OnlyShared", both stored directly in the module of domain
    // -2.
    EXPECT_EQ(names.GetCount(), 2);
}

TEST_F(GPreferencesTest, ReplacingAndRemovingModules)
{
    int deleted = 0;
    GPreferences::AddModule(-3, new GPrefMemoryModule, true);
    GPreferences::AddModule(-4, new ProbeModule(&deleted), true);
    GPreferences::AddModule(-2, new GPrefMemoryModule, true);
    // Registered as not owned, so the test keeps the duty to delete this module and may go on
    // using the pointer after RemoveModule.
    ProbeModule* second = new ProbeModule(&deleted);
    GPreferences::AddModule(-4, second, false);
    EXPECT_EQ(deleted, 1) << "the owned module is deleted when replaced";
    EXPECT_EQ(Domains(), (std::vector<int>{-2, -3, -4}));
    EXPECT_EQ(GPreferences::GetModule(-4), second);

    // The same module again only changes the owned flag.
    GPreferences::AddModule(-4, second, true);
    EXPECT_EQ(deleted, 1);
    // The flag is set back before the removal. With the module still owned, RemoveModule would
    // delete it and the later delete would be a second one.
    GPreferences::AddModule(-4, second, false);
    GPreferences::RemoveModule(-4);
    EXPECT_EQ(deleted, 1) << "a module that is not owned stays";
    EXPECT_EQ(GPreferences::GetModule(-4), nullptr);
    // Removing a domain that has no module changes nothing and does not throw.
    GPreferences::RemoveModule(-4);
    EXPECT_EQ(Domains(), (std::vector<int>{-2, -3}));
    delete second;
    EXPECT_EQ(deleted, 2);
}

// Which module answers and which one a setter writes to, by the sharing
// entries of the modules.
TEST_F(GPreferencesTest, SharingRule)
{
    struct Case
    {
        const char* name;
        const char* userSharing;   // value under PrefSharing/Section, or null
        const char* systemSharing; // likewise
        bool shared;
    };
    // The entry in -3 is looked at before the one in -4, and the first entry found decides. With
    // "false" in -3 and "true" in -4 the search ends at "false". "TRUE" is also an entry, but it
    // differs from the exact text "true" and so means not shared.
    const Case cases[] = {
        {"no entry", nullptr, nullptr, false},
        {"user says true", "true", nullptr, true},
        {"system says true", nullptr, "true", true},
        {"user false wins over system true", "false", "true", false},
        {"only lower-case true counts", "TRUE", nullptr, false},
        {"user true wins over system false", "true", "false", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh modules are made for each case, since DropModules at the end of the loop body
        // deletes them. These three pointers are valid for one pass only.
        GPrefModule* shared = AddMemory(-2);
        GPrefModule* user = AddMemory(-3);
        GPrefModule* system = AddMemory(-4);
        // A null value leaves the entry out altogether, which lets the lookup go on to the next
        // module. Storing "false" would end it.
        if (c.userSharing != nullptr)
            user->Set(GBuffer("PrefSharing"), kSection, U8(c.userSharing));
        if (c.systemSharing != nullptr)
            system->Set(GBuffer("PrefSharing"), kSection, U8(c.systemSharing));
        // The shared module's own sharing entries do not count.
        shared->Set(GBuffer("PrefSharing"), kSection, U8("true"));
        user->Set(kSection, kKey, U8("user"));
        system->Set(kSection, GBuffer("other"), U8("system"));

        EXPECT_EQ(GPreferences::IsSharedSection(kSection), c.shared);
        // The key is stored only in -3. Once the section is shared, only the module of -2 is
        // asked; it has no such key, so the result is empty and not "user".
        EXPECT_EQ(Text(GPreferences::GetString(kSection, kKey)), c.shared ? "" : "user");
        // The unshared getter leaves out the sharing rule and finds the value in -3 in every case.
        EXPECT_EQ(Text(GPreferences::GetUnsharedString(kSection, kKey)), "user");

        // A write to -3 is redirected to -2 when the section is shared. Exactly one of the two
        // modules receives it, and because GetString follows the same rule, the value reads back
        // either way.
        GPreferences::SetString(-3, kSection, GBuffer("written"), U8("by user domain"));
        EXPECT_EQ(shared->Contains(kSection, GBuffer("written")), c.shared);
        EXPECT_EQ(user->Contains(kSection, GBuffer("written")), !c.shared);
        EXPECT_EQ(Text(GPreferences::GetString(kSection, GBuffer("written"))), "by user domain");
        // The redirection applies to -3 only. A write to -4 stays in -4, even for a shared
        // section.
        GPreferences::SetString(-4, kSection, GBuffer("machine"), U8("by system domain"));
        EXPECT_TRUE(system->Contains(kSection, GBuffer("machine")));
        EXPECT_FALSE(shared->Contains(kSection, GBuffer("machine")));

        // The sharing section itself is never shared.
        EXPECT_FALSE(GPreferences::IsSharedSection(GBuffer("PrefSharing")));
        DropModules();
    }
}

TEST_F(GPreferencesTest, MarkingASectionSharedCopiesItsEntries)
{
    GPrefModule* shared = AddMemory(-2);
    GPrefModule* user = AddMemory(-3);
    GPrefModule* system = AddMemory(-4);
    // The three keys cover the cases of the copy: "a" already has a shared value, "b" is in both
    // other modules, and "c" is in -4 alone.
    user->Set(kSection, GBuffer("a"), U8("user a"));
    user->Set(kSection, GBuffer("b"), U8("user b"));
    system->Set(kSection, GBuffer("b"), U8("system b"));
    system->Set(kSection, GBuffer("c"), U8("system c"));
    shared->Set(kSection, GBuffer("a"), U8("shared a"));

    // Besides storing the sharing entry in -3, this fills the module of -2 from the others in
    // search order and skips keys that it already has. So "a" stays "shared a", "b" comes from -3
    // before -4 can supply it, and "c" comes from -4.
    GPreferences::SetSectionShared(-3, kSection, true);
    EXPECT_EQ(Text(user->Get(GBuffer("PrefSharing"), kSection)), "true");
    EXPECT_EQ(Text(shared->Get(kSection, GBuffer("a"))), "shared a") << "a shared value is kept";
    EXPECT_EQ(Text(shared->Get(kSection, GBuffer("b"))), "user b") << "the first module wins";
    EXPECT_EQ(Text(shared->Get(kSection, GBuffer("c"))), "system c");
    EXPECT_TRUE(user->Contains(kSection, GBuffer("a"))) << "the entries stay where they were";
    EXPECT_EQ(Text(GPreferences::GetString(kSection, GBuffer("a"))), "shared a");

    // SetDefault in a shared section goes to the shared module and keeps
    // what is there.
    GPreferences::SetDefault(-3, kSection, GBuffer("a"), U8("default"));
    GPreferences::SetDefault(-3, kSection, GBuffer("d"), U8("default"));
    EXPECT_EQ(Text(shared->Get(kSection, GBuffer("a"))), "shared a");
    EXPECT_EQ(Text(shared->Get(kSection, GBuffer("d"))), "default");
    EXPECT_FALSE(user->Contains(kSection, GBuffer("d")));

    // Removing from a shared section names the shared domain.
    GPreferences::Remove(-3, kSection, GBuffer("a"));
    EXPECT_EQ(Text(GPreferences::GetString(kSection, GBuffer("a"))), "shared a");
    GPreferences::Remove(-2, kSection, GBuffer("a"));
    EXPECT_TRUE(GPreferences::GetString(kSection, GBuffer("a")).IsEmpty());

    // Unsharing stores "false" and the section is read from the others again.
    GPreferences::SetSectionShared(-3, kSection, false);
    EXPECT_FALSE(GPreferences::IsSharedSection(kSection));
    // Key "b" can still be read because marking the section shared had copied the entries and not
    // moved them.
    EXPECT_EQ(Text(GPreferences::GetString(kSection, GBuffer("b"))), "user b");
}

TEST_F(GPreferencesTest, ReloadAllCopiesSharedSectionsFromTheFiles)
{
    // The file has to exist before its module is used. It both declares "Window" shared and holds
    // a value for that section in the module of -3.
    WriteBytes(Native("user.uprefs"),
               "#BEGINPREFS\n\"PrefSharing\"\n#BEGINDICT\n\"Window\" \"true\"\n#ENDDICT\n"
               "\"Window\"\n#BEGINDICT\n\"Left\" \"10\"\n#ENDDICT\n#ENDPREFS\n");
    GPrefModule* shared = AddMemory(-2);
    GPreferences::AddModule(-3, new GPrefFileModule(Path("user.uprefs"), GUTF8Encoding::GetInstance()), true);
    // The sharing entry from the file already sends the lookup to -2, which is still empty, so the
    // 10 stored in -3 is not seen.
    EXPECT_TRUE(GPreferences::GetString(GBuffer("Window"), GBuffer("Left")).IsEmpty());
    // Loading a sharing entry does not copy anything by itself. ReloadAll does the copying, after
    // which -2 holds "10" and the lookup finds it.
    GPreferences::ReloadAll();
    EXPECT_EQ(Text(shared->Get(GBuffer("Window"), GBuffer("Left"))), "10");
    EXPECT_EQ(GPreferences::GetInt(GBuffer("Window"), GBuffer("Left")), 10);
}

TEST_F(GPreferencesTest, TypedValuesAreStoredAsText)
{
    GPrefModule* user = AddMemory(-3);
    struct Case
    {
        const char* key;
        // A plain function pointer is enough because the lambdas capture nothing. They can use
        // kSection since it has namespace scope, and any new case has to keep to that.
        void (*set)(const GBuffer& key);
        const char* stored;
    };
    const Case cases[] = {
        {"int", [](const GBuffer& k) { GPreferences::SetInt(-3, kSection, k, -42); }, "-42"},
        {"true", [](const GBuffer& k) { GPreferences::SetBool(-3, kSection, k, true); }, "true"},
        {"false", [](const GBuffer& k) { GPreferences::SetBool(-3, kSection, k, false); }, "false"},
        {"double", [](const GBuffer& k) { GPreferences::SetDouble(-3, kSection, k, 2.5); }, "2.5"},
        {"path", [](const GBuffer& k) { GPreferences::SetPath(-3, kSection, k, GPathName("/a/./b/../c")); },
         "/a/c"},
        {"ascii", [](const GBuffer& k) { GPreferences::SetString(-3, kSection, k, "plain"); }, "plain"},
        {"date",
         [](const GBuffer& k)
         {
             GDateTime date(false);
             date.SetPDFDate(GBuffer("D:20261217201500Z"));
             GPreferences::SetDate(-3, kSection, k, date);
         },
         "D:20261217201500Z"},
    };
    for (const Case& c : cases)
    {
        c.set(GBuffer(c.key));
        // Reading through the module shows the raw stored text, so the stored form is checked
        // apart from the typed getters that parse it below.
        EXPECT_EQ(Text(user->Get(kSection, GBuffer(c.key))), c.stored) << c.key;
    }
    EXPECT_EQ(GPreferences::GetInt(kSection, GBuffer("int")), -42);
    int number = 0;
    // This overload writes into the caller's variable. It starts at 0 so that a call without
    // effect would be noticed.
    GPreferences::GetInt(kSection, GBuffer("int"), number);
    EXPECT_EQ(number, -42);
    EXPECT_TRUE(GPreferences::GetBool(kSection, GBuffer("true")));
    EXPECT_FALSE(GPreferences::GetBool(kSection, GBuffer("false")));
    EXPECT_EQ(GPreferences::GetDouble(kSection, GBuffer("double")), 2.5);
    EXPECT_TRUE(GPreferences::GetPath(kSection, GBuffer("path")) == GPathName("/a/c"));
    GDateTime date(false);
    ASSERT_TRUE(GPreferences::GetDate(kSection, GBuffer("date"), date));
    EXPECT_EQ(Text(date.GetPDFDate()), "D:20261217201500Z");

    // Only exactly "true" is true.
    for (const char* text : {"TRUE", "1", "yes", " true", ""})
    {
        user->Set(kSection, GBuffer("flag"), U8(text));
        EXPECT_FALSE(GPreferences::GetBool(kSection, GBuffer("flag"))) << text;
    }
    // A value that is no date leaves the date alone, or gives the current
    // time.
    user->Set(kSection, GBuffer("nodate"), U8("yesterday"));
    GDateTime untouched(false);
    EXPECT_FALSE(GPreferences::GetDate(kSection, GBuffer("nodate"), untouched));
    // Compares with a second date built in the same way, which shows that the failed read left the
    // object as it was constructed.
    EXPECT_EQ(Text(untouched.GetPDFDate()), Text(GDateTime(false).GetPDFDate()));
    const GDateTime before(true);
    // The overload that returns a date cannot report failure, so a missing key yields the current
    // time.
    const GDateTime now = GPreferences::GetDate(kSection, GBuffer("missing"));
    // The first 14 characters are "D:" and the digits down to the minute, for example
    // "D:202612172015". Digits of fixed width sort as text in time order, and leaving out the rest
    // keeps seconds and time zone out of the comparison.
    EXPECT_GE(Text(now.GetPDFDate()).substr(0, 14), Text(before.GetPDFDate()).substr(0, 14));

    // Scrambled values are not readable as stored and come back whole.
    GPreferences::SetScrambledString(-3, kSection, GBuffer("secret"), U8("p\xC3\xA4ss word"));
    // Looks for the plain ASCII tail of the value, which would show up if the text were stored
    // unchanged.
    EXPECT_EQ(Text(user->Get(kSection, GBuffer("secret"))).find("ss word"), std::string::npos);
    EXPECT_EQ(Text(GPreferences::GetScrambledString(kSection, GBuffer("secret"))), "p\xC3\xA4ss word");
    GPreferences::SetScrambledInt(-3, kSection, GBuffer("pin"), 4711);
    EXPECT_EQ(GPreferences::GetScrambledInt(kSection, GBuffer("pin")), 4711);
    // Text that was not written by the scrambled setters cannot be turned back. The getters then
    // give an empty string and 0 and do not throw.
    user->Set(kSection, GBuffer("broken"), U8("not scrambled"));
    EXPECT_TRUE(GPreferences::GetScrambledString(kSection, GBuffer("broken")).IsEmpty());
    EXPECT_EQ(GPreferences::GetScrambledInt(kSection, GBuffer("broken")), 0);
}

TEST_F(GPreferencesTest, TransactionsImportAndPersistentValuesAcrossModules)
{
    GPrefModule* user = AddMemory(-3);
    GPrefModule* system = AddMemory(-4);
    GPreferences::SetString(-3, kSection, kKey, U8("before"));
    // Clears the dirty state left by the first write, so that the later checks show only what the
    // transaction did.
    GPreferences::FlushAll();
    EXPECT_FALSE(GPreferences::IsDirty());

    GPreferences::BeginTransaction();
    GPreferences::SetString(-3, kSection, kKey, U8("during"));
    // A persistent write is exempt from the rollback, while the ordinary write before it is not.
    GPreferences::SetStringPersistent(-4, kSection, kKey, U8("kept"));
    EXPECT_TRUE(GPreferences::IsDirty());
    // Passing false discards the transaction. Domain -3 goes back to "before" and is clean again,
    // as it was after the flush. Domain -4 keeps "kept", which has not been flushed, and so
    // remains dirty.
    GPreferences::EndTransaction(false);
    EXPECT_EQ(Text(user->Get(kSection, kKey)), "before");
    EXPECT_EQ(Text(system->Get(kSection, kKey)), "kept");
    EXPECT_FALSE(user->IsDirty());
    EXPECT_TRUE(system->IsDirty());

    GPrefMemoryModule source;
    source.Set(GBuffer("Imported"), kKey, U8("value"));
    GTable<GPrefImportEntry> imports;
    // The entry holds a plain pointer, so the source must live until ImportModules returns.
    imports.Append(GPrefImportEntry{-3, &source});
    // No module is registered for domain 99. The entry is passed over and does not stop the import
    // of the other one.
    imports.Append(GPrefImportEntry{99, &source});
    GPreferences::ImportModules(imports);
    EXPECT_EQ(Text(user->Get(GBuffer("Imported"), kKey)), "value");
    EXPECT_FALSE(system->Contains(GBuffer("Imported"), kKey));
}

TEST_F(GPreferencesTest, StandardModulesLiveInThePreferenceFolders)
{
    // The second argument is a set of bits that selects the modules. 15 creates all four, while 2
    // alone, used at the end of this test, creates only -4.
    GPreferences::InitializeModules(U8("Quarlex Corvane"), 15);
    EXPECT_EQ(Domains(), (std::vector<int>{-2, -3, -4, -5}));
    auto* user = dynamic_cast<GPrefFileModule*>(GPreferences::GetModule(-3));
    auto* shared = dynamic_cast<GPrefSharedFileModule*>(GPreferences::GetModule(-2));
    auto* system = dynamic_cast<GPrefFileModule*>(GPreferences::GetModule(-4));
    // The casts give null for a module of another type, so these have to be fatal checks before
    // the pointers are used.
    ASSERT_NE(user, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(dynamic_cast<GPrefMemoryModule*>(GPreferences::GetModule(-5)), nullptr);
    EXPECT_TRUE(user->GetPath() == Path("config/Velmora Prefs Folder/Quarlex Corvane.uprefs"));
    // The given name goes into the file names of -3 and -4. The file of -2 does not carry it and
    // lies beside that of -3.
    EXPECT_TRUE(shared->GetPath() == Path("config/Velmora Prefs Folder/Velmora.uprefs"));
    EXPECT_TRUE(system->GetPath() == Path("machine/Velmora Prefs Folder/Quarlex Corvane.sprefs"));
    EXPECT_TRUE(user->GetEncoding() == GUnicodeEncoding::GetInstance());

    // A different default encoding reaches every module and the files
    // written from then on.
    GPreferences::SetEncoding(GUTF8Encoding::GetInstance());
    EXPECT_TRUE(system->GetEncoding() == GUTF8Encoding::GetInstance());
    EXPECT_TRUE(user->GetEncoding() == GUTF8Encoding::GetInstance());
    GPreferences::SetString(-4, GBuffer("ServiceConfig"), GBuffer("ManagePort"), U8("41500-41505"));
    GPreferences::SetString(-3, kSection, kKey, U8("user"));
    GPreferences::FlushAll();
    EXPECT_EQ(ReadFile(Native("machine/Velmora Prefs Folder/Quarlex Corvane.sprefs")),
              "#BEGINPREFS\n\n\"ServiceConfig\"\n#BEGINDICT\n\"ManagePort\" "
              "\"41500-41505\"\n#ENDDICT\n\n#ENDPREFS\n");
    EXPECT_TRUE(Exists(Native("config/Velmora Prefs Folder/Quarlex Corvane.uprefs")));
    EXPECT_FALSE(Exists(Native("config/Velmora Prefs Folder/Velmora.uprefs"))) << "nothing changed there";

    // Only the flags asked for.
    DropModules();
    GPreferences::InitializeModules(U8("Server"), 2);
    EXPECT_EQ(Domains(), (std::vector<int>{-4}));
}

// Terminate flushes and deletes every module, whatever fails on the way,
// and reports the first failure afterwards.
TEST_F(GPreferencesTest, TerminateFlushesAndDeletesEveryModuleEvenWhenOneFails)
{
    int deleted = 0;
    ProbeModule* failing = new ProbeModule(&deleted, true);
    ProbeModule* after = new ProbeModule(&deleted);
    // Lives on the stack and is therefore registered as not owned. Its own destructor raises the
    // counter only at the end of the test, after the check for 2.
    ProbeModule notOwned(&deleted);
    GPreferences::AddModule(-3, new GPrefFileModule(Path("user.uprefs"), GUTF8Encoding::GetInstance()), true);
    // Domain -2 comes first in the list order, ahead of the modules whose writing is checked
    // afterwards.
    GPreferences::AddModule(-2, failing, true);
    GPreferences::AddModule(-4, after, true);
    GPreferences::AddModule(-5, &notOwned, false);
    GPreferences::SetString(-3, kSection, kKey, U8("saved"));
    GPreferences::SetString(-4, kSection, kKey, U8("saved"));
    GPreferences::SetString(-5, kSection, kKey, U8("saved"));

    int message = 0;
    try
    {
        GPreferences::Terminate();
    }
    catch (const GException& e)
    {
        message = e.GetMessageID();
    }
    EXPECT_EQ(message, 40012);
    EXPECT_EQ(deleted, 2) << "both owned probes are gone";
    // A module that is not owned is still flushed once. It is only spared the deletion, so it can
    // be inspected here.
    EXPECT_EQ(notOwned.mFlushes, 1);
    EXPECT_FALSE(notOwned.IsDirty());
    EXPECT_TRUE(GPreferences::GetModules().IsEmpty());
    EXPECT_EQ(GPreferences::GetEncoding(), nullptr);
    // A second module on the same path reads the file back, which proves that the value reached
    // the disk and not just the deleted module.
    GPrefFileModule back(Path("user.uprefs"), GUTF8Encoding::GetInstance());
    EXPECT_EQ(Text(back.Get(kSection, kKey)), "saved");
    // Starts the layer again, since TearDown goes on to stop and restart it like after any other
    // test.
    GPreferences::Initialize();
}

// The foundation's last stop writes the modules; a failing one keeps no
// later stop step from running.
TEST_F(GPreferencesTest, FoundationStopWritesTheModulesAndIgnoresAFailure)
{
    // Static because the hook is a lambda without captures and could not reach an ordinary local
    // variable. It is cleared at the start, since its content survives a repeated run.
    static std::vector<std::string> steps;
    steps.clear();
    int deleted = 0;
    // The framework counts its starts. Only with a count of 1 does the single Terminate below
    // really stop it and run the steps.
    ASSERT_EQ(GBasicFramework::GetStartCount(), 1);
    GPreferences::AddModule(-2, new ProbeModule(&deleted, true), true);
    GPreferences::AddModule(-3, new GPrefFileModule(Path("user.uprefs"), GUTF8Encoding::GetInstance()), true);
    GPreferences::SetString(-3, kSection, kKey, U8("written at stop"));
    gBasicFrameworkStopStepHookForTesting = [](const char* step) { steps.push_back(step); };
    GBasicFramework::Terminate();
    // Removed right after the stop so that later stops, such as the one at the end of the program,
    // do not go on adding steps.
    gBasicFrameworkStopStepHookForTesting = nullptr;
    GBasicFramework::Initialize();
    EXPECT_EQ(deleted, 1);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "platform encoding") << "every stop step ran";
    const auto at = std::find(steps.begin(), steps.end(), std::string("preference layer"));
    ASSERT_NE(at, steps.end());
    // The step that follows the preference layer was reached, so the exception from the failing
    // module did not end the sequence. The test for the end keeps the iterator from being read
    // past the last step.
    EXPECT_EQ(at + 1 != steps.end() ? *(at + 1) : std::string(), "idle-time manager");
    // The file of -3 was written although the flush of -2 threw during the same stop.
    EXPECT_EQ(ReadFile(Native("user.uprefs")),
              "#BEGINPREFS\n\n\"Section\"\n#BEGINDICT\n\"key\" \"written at stop\"\n#ENDDICT\n\n#ENDPREFS\n");

    // The new start has the layer running again, without modules.
    EXPECT_TRUE(GPreferences::GetModules().IsEmpty());
    EXPECT_TRUE(GPreferences::GetEncoding() == GUnicodeEncoding::GetInstance());
    // The folders are set again after the restart, as in SetUp, so that TearDown works with the
    // same folders as in the other tests.
    GFileSystem::SetSpecialFolder(35, Path("config/Velmora Prefs Folder"));
    GFileSystem::SetSpecialFolder(33, Path("machine/Velmora Prefs Folder"));
}
