// Machine and user facts: hardware addresses from a sysfs-like tree,
// preferred languages from the locale variables, os-release and /proc facts.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/BufferTestSupport.h"
#include "support/EnvironmentScope.h"
#include "support/FoundationTest.h"
#include "support/ScratchFolder.h"
#include "support/NativeFiles.h"

namespace
{
using buffer_test::Text;

// The initializer registers the environment before main runs, so its setup precedes the first
// test. googletest takes ownership of the object, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FoundationEnvironment);

// One interface folder as sysfs lays it out.
void AddInterface(const ScratchFolder& net, const std::string& name, bool device, const char* type,
                  const char* address)
{
    std::string folder = net / name;
    mkdir(folder.c_str(), 0700);
    // In sysfs the device entry ties an interface to its hardware; a plain folder is enough to
    // imitate it.
    if (device)
        mkdir((folder + "/device").c_str(), 0700);
    // A null type or address leaves that file out. The newline imitates sysfs, so the reader has
    // to cope with it.
    if (type != nullptr)
        WriteFile(folder + "/type", std::string(type) + "\n");
    if (address != nullptr)
        WriteFile(folder + "/address", std::string(address) + "\n");
}

// The tests fill this by position, and all fields have the same type, so reordering them would
// compile but put values into the wrong variables.
struct LocaleVariables
{
    const char* mLanguage;
    const char* mAll;
    const char* mMessages;
    const char* mLang;
};

// All four locale variables set for one scope.
class ScopedLocale
{
public:
    explicit ScopedLocale(const LocaleVariables& v)
        : mLanguage("LANGUAGE", v.mLanguage), mAll("LC_ALL", v.mAll), mMessages("LC_MESSAGES", v.mMessages),
          mLang("LANG", v.mLang)
    {
    }

private:
    // The settings last as long as this object, so a test must hold it in a named local, not a
    // temporary.
    EnvironmentScope mLanguage, mAll, mMessages, mLang;
};

GTable<GBuffer> Codes(std::initializer_list<const char*> codes)
{
    GTable<GBuffer> table;
    for (const char* code : codes)
        table.Append(GBuffer(code));
    return table;
}

std::string Text(const GString& text)
{
    // The inner call passes bytes, not a GString, so it picks buffer_test::Text from the using
    // declaration and does not recurse.
    return Text(text.GetBytes(GUTF8Encoding::GetInstance()));
}
} // namespace

TEST(PLinuxPlatformTest, Separators)
{
    EXPECT_TRUE(PLinuxPlatform::Initialize());
    EXPECT_EQ(PLinuxPlatform::GetFolderSeparator(), u'/');
    EXPECT_EQ(PLinuxPlatform::GetExtensionSeparator(), u'.');
    EXPECT_EQ(PLinuxPlatform::GetPathSeparator(), u':');
    // Kind 1 is the folder separator, 2 the path list separator and 0 anything else, the extension
    // dot included.
    EXPECT_EQ(PLinuxPlatform::GetSeparatorKind(u'/'), 1);
    EXPECT_EQ(PLinuxPlatform::GetSeparatorKind(u':'), 2);
    EXPECT_EQ(PLinuxPlatform::GetSeparatorKind(u'.'), 0);
}

TEST(PLinuxPlatformTest, HardwareAddressesOfPhysicalEthernetInterfacesByName)
{
    ScratchFolder net;
    AddInterface(net, "lo", false, "772", "00:00:00:00:00:00");
    // Upper-case digits here must come out in lower case in the text form checked below.
    AddInterface(net, "eth1", true, "1", "00:1B:63:84:45:E7");
    AddInterface(net, "docker0", false, "1", "02:42:ac:11:00:01"); // virtual: no device
    AddInterface(net, "enp3s0", true, "1", "00:1b:63:84:45:e6");
    AddInterface(net, "ib0", true, "32", "80:00:00:48:fe:80"); // not Ethernet
    AddInterface(net, "eth2", true, "1", "garbage");

    GTable<GBuffer> addresses;
    // A leftover entry shows that the call replaces the table's content instead of appending to
    // it.
    addresses.Append(GBuffer("stale"));
    ASSERT_TRUE(PLinuxPlatform::GetPrimaryMACAddress(addresses, net.Path().c_str()));
    ASSERT_EQ(addresses.GetCount(), 2);
    // "enp3s0" sorts before "eth1": its address is the primary one.
    EXPECT_EQ(Text(addresses[0]), std::string("\x00\x1b\x63\x84\x45\xe6", 6));
    // The explicit length is needed because the address starts with a zero byte, which would end a
    // plain C string at once.
    EXPECT_EQ(Text(addresses[1]), std::string("\x00\x1b\x63\x84\x45\xe7", 6));

    GTable<GString> texts;
    ASSERT_TRUE(PLinuxPlatform::GetPrimaryMACAddressTexts(texts, net.Path().c_str()));
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_EQ(Text(texts[0]), "00:1b:63:84:45:e6");
    EXPECT_EQ(Text(texts[1]), "00:1b:63:84:45:e7");
    // Six two-digit pairs and five colons make 17 characters, so a byte such as 0x00 must keep
    // both digits.
    for (const GString& text : texts)
        EXPECT_EQ(Text(text).size(), 17u);
}

TEST(PLinuxPlatformTest, NoPhysicalInterfaceGivesEmptyTableAndFalse)
{
    ScratchFolder net;
    AddInterface(net, "lo", false, "772", "00:00:00:00:00:00");
    GTable<GBuffer> addresses;
    addresses.Append(GBuffer("stale"));
    EXPECT_FALSE(PLinuxPlatform::GetPrimaryMACAddress(addresses, net.Path().c_str()));
    EXPECT_TRUE(addresses.IsEmpty());
    GTable<GString> texts;
    texts.Append(GString("stale"));
    // A missing root folder counts as having no interfaces: false, with the table emptied.
    EXPECT_FALSE(PLinuxPlatform::GetPrimaryMACAddressTexts(texts, (net.Path() + "/missing").c_str()));
    EXPECT_TRUE(texts.IsEmpty());
}

TEST(PLinuxPlatformTest, LocaleNamesBecomeLanguageTags)
{
    // Encoding and modifier are dropped and the rest is lower-cased, so sr_RS@latin gives sr-rs.
    // For Chinese the region is turned into a script: CN and SG give hans, while TW, HK and MO
    // give hant. C and POSIX name no language and give an empty tag, with or without an encoding.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de-de"},
        {"en_US", "en-us"},
        {"fr", "fr"},
        {"zh_CN.UTF-8", "zh-hans"},
        {"zh_SG", "zh-hans"},
        {"zh_TW.Big5", "zh-hant"},
        {"zh_HK", "zh-hant"},
        {"zh_MO", "zh-hant"},
        {"sr_RS@latin", "sr-rs"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
    };
    for (const auto& [locale, tag] : cases)
        EXPECT_EQ(Text(PLinuxPlatform::LanguageTagFromLocale(locale)), tag) << locale;
}

TEST(PLinuxPlatformTest, PreferredLanguagesInVariableOrder)
{
    // LANGUAGE is a colon-separated list and supplies two tags. The C in LC_ALL is skipped without
    // hiding the variables after it, so LC_MESSAGES and LANG add the other two.
    ScopedLocale locale({"fr_CA:en_US", "C", "de_DE.UTF-8", "ja_JP.UTF-8"});
    GTable<GBuffer> tags;
    PLinuxPlatform::GetPreferredLanguages(tags);
    ASSERT_EQ(tags.GetCount(), 4);
    EXPECT_EQ(Text(tags[0]), "fr-ca");
    EXPECT_EQ(Text(tags[1]), "en-us");
    EXPECT_EQ(Text(tags[2]), "de-de");
    EXPECT_EQ(Text(tags[3]), "ja-jp");
}

TEST(PLinuxPlatformTest, LanguageCodeChoice)
{
    struct Case
    {
        LocaleVariables mVariables;
        // An initializer_list only refers to its array, which here lives as long as cases; a Case
        // copied out of this function would dangle.
        std::initializer_list<const char*> mAvailable;
        const char* mCode;
    };
    // The user's order beats the order of the available codes: fr-ca matches frFR by language
    // alone, although enUS is listed first. When frFR is missing, the next preference, en-us, is
    // tried. If nothing matches, the answer is enUS even where only deDE is available.
    const Case cases[] = {
        {{"fr_CA:en_US", nullptr, nullptr, nullptr}, {"enUS", "frFR"}, "frFR"},
        {{"fr_CA:en_US", nullptr, nullptr, nullptr}, {"enUS"}, "enUS"},
        {{nullptr, nullptr, nullptr, "zh_TW.UTF-8"}, {"zhCN", "zhTW"}, "zhTW"},
        {{nullptr, nullptr, nullptr, "zh_CN.UTF-8"}, {"zhCN", "zhTW"}, "zhCN"},
        {{nullptr, "zh_HK", nullptr, nullptr}, {"zhCN"}, "zhCN"},        // Traditional missing: any zh
        {{"j:de", nullptr, nullptr, nullptr}, {"jaJP", "deDE"}, "deDE"}, // one letter skipped
        {{nullptr, nullptr, nullptr, nullptr}, {"deDE"}, "enUS"},
        {{nullptr, "C", nullptr, "POSIX"}, {"deDE"}, "enUS"},
        {{nullptr, nullptr, "es_ES", "de_DE"}, {"deDE", "esES"}, "esES"},
    };
    for (const Case& c : cases)
    {
        // Built anew in each round, so one case's variables end before the next case sets its own.
        ScopedLocale locale(c.mVariables);
        GBuffer code("stale");
        PLinuxPlatform::GetPreferredLanguageCode(Codes(c.mAvailable), code);
        EXPECT_EQ(Text(code), c.mCode);
    }
}

TEST(PLinuxPlatformTest, JapaneseTest)
{
    // The method answers a negated question, so false covers Japanese in either letter case. A
    // lone j also counts as Japanese here, although the choice of a language code skips it.
    const std::pair<const char*, bool> cases[] = {
        {"ja_JP.UTF-8", false}, {"JA", false}, {"j", false}, {"en", true}, {"de_DE", true}};
    for (const auto& [lang, notJapanese] : cases)
    {
        ScopedLocale locale({nullptr, nullptr, nullptr, lang});
        EXPECT_EQ(PLinuxPlatform::PreferredLanguageIsNotJapanese(), notJapanese) << lang;
    }
    // With no preferred language at all the answer is false as well, so callers cannot read false
    // as proof of Japanese.
    ScopedLocale none({nullptr, nullptr, nullptr, nullptr});
    EXPECT_FALSE(PLinuxPlatform::PreferredLanguageIsNotJapanese());
    EXPECT_TRUE(PLinuxPlatform::GetFirstPreferredLanguage().IsEmpty());
}

TEST(PLinuxPlatformTest, PrettyNameFromOsRelease)
{
    ScratchFolder folder;
    // Double or single outer quotes are removed, and an escaped quote inside double quotes becomes
    // a plain one. The key must match in full: XPRETTY_NAME is rejected, and NAME does not serve
    // as a substitute.
    const std::pair<const char*, const char*> cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted'\n", "Single quoted"},
        {"PRETTY_NAME=Plain\n", "Plain"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"XPRETTY_NAME=\"not it\"\nNAME=x\n", ""},
    };
    for (const auto& [content, name] : cases)
    {
        WriteFile(folder / "os-release", content);
        EXPECT_EQ(PLinuxPlatform::ReadPrettyName((folder / "os-release").c_str()), name);
    }
    EXPECT_EQ(PLinuxPlatform::ReadPrettyName((folder / "missing").c_str()), "");
    // This reads the real machine, so only the presence of some text can be checked.
    EXPECT_FALSE(PLinuxPlatform::GetOSVersionText().IsEmpty());
}

TEST(PLinuxPlatformTest, MachineFacts)
{
    EXPECT_GT(PLinuxPlatform::GetProcessorCount(), 0);
    EXPECT_GT(PLinuxPlatform::GetPhysicalProcessorCount(), 0);
    // Cores may run several hardware threads, so the physical count can be below the configured
    // processor count but not above it.
    EXPECT_LE(PLinuxPlatform::GetPhysicalProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_FALSE(PLinuxPlatform::GetProcessorBrandUTF8().empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(PLinuxPlatform::GetKernelVersion().rfind("Linux ", 0), 0u);
    EXPECT_FALSE(PLinuxPlatform::GetMachineArchitecture().empty());
    EXPECT_GT(PLinuxPlatform::GetPhysicalMemory(), 1024ull * 1024);

    GString host;
    EXPECT_TRUE(PLinuxPlatform::GetHostName(host));
    // The zeroed buffer and the size reduced by one guarantee a terminator even if the host name
    // is cut short.
    char expected[256] = {};
    gethostname(expected, sizeof expected - 1);
    EXPECT_EQ(Text(host), expected);

    GString user;
    // A process may run under a user id without an account entry, so a false result is accepted
    // and only a reported name is checked.
    if (PLinuxPlatform::GetUserName(user))
    {
        EXPECT_FALSE(user.IsEmpty());
    }

    GBuffer identifier("com.example.test");
    PLinuxPlatform::SetBundleIdentifier(identifier);
    EXPECT_EQ(Text(PLinuxPlatform::GetBundleIdentifier()), "com.example.test");
    // The identifier is kept for the whole process, so storing an empty one also stops it from
    // reaching later tests.
    GBuffer none;
    PLinuxPlatform::SetBundleIdentifier(none);
    EXPECT_EQ(PLinuxPlatform::GetBundleIdentifier().GetLength(), 0);
}
